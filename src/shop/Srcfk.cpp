/*
 * Builds the book search dialog TFiltrKnig and runs the search it defines. Selection maps a rubric
 * id to its 1-based row in Otbor, 0 meaning not chosen: double-clicking a catalogue leaf adds it,
 * double-clicking a chosen row removes it and renumbers the rest. The series and publisher lists
 * are fetched from the shop when the dialog is built, their ids kept row by row in m_serIds and
 * m_izdIds. Искать gathers everything through filtr into Clauses and accepts; ONLINE2Click then
 * asks the shop for the matching books and shows them.
 */
#include "shop/Srcfk.h"

#include "app/Main.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/Srclistprod.h"
#include "shop/Srctreekat.h"
#include "shop/booklist.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QLabel* caption(const char* utf8, QWidget* parent) {
    return new QLabel(QString::fromUtf8(utf8), parent);
}

} // namespace

TFiltrKnig::TFiltrKnig(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FiltrKnig"));
    setHelpContext(*this, 160);
    setWindowTitle(QStringLiteral("Поиск книг"));
    Kats = new TTreeKat(this);
    Otbor = new QListWidget(this);
    Otbor->setObjectName(QStringLiteral("Otbor"));
    Sers = new QListWidget(this);
    Sers->setObjectName(QStringLiteral("Sers"));
    Izds = new QListWidget(this);
    Izds->setObjectName(QStringLiteral("Izds"));
    Nazv = new QLineEdit(this);
    Autor = new QLineEdit(this);
    Info = new QLineEdit(this);
    Razr = new QLineEdit(this);
    BitBtn1 = new QPushButton(QStringLiteral("Искать"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(caption("Разделы каталога:", this), 0, 0);
    grid->addWidget(caption("Отобраные подразделы каталога:", this), 0, 1);
    grid->addWidget(Kats, 1, 0);
    grid->addWidget(Otbor, 1, 1);
    grid->addWidget(caption("Серии:", this), 2, 0);
    grid->addWidget(caption("Издатели:", this), 2, 1);
    grid->addWidget(Sers, 3, 0);
    grid->addWidget(Izds, 3, 1);
    auto* texts = new QGridLayout;
    texts->addWidget(caption("Контекст названия:", this), 0, 0);
    texts->addWidget(Nazv, 0, 1);
    texts->addWidget(caption("Контекст автора:", this), 1, 0);
    texts->addWidget(Autor, 1, 1);
    texts->addWidget(caption("Контекст информации:", this), 2, 0);
    texts->addWidget(Info, 2, 1);
    texts->addWidget(caption("Контекст разработчика:", this), 3, 0);
    texts->addWidget(Razr, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(texts);
    layout->addLayout(buttons);
    resize(640, 600);

    connect(Kats->ListRubr, &QTreeWidget::itemDoubleClicked, this, &TFiltrKnig::ListRubrDblClick);
    connect(Otbor, &QListWidget::itemDoubleClicked, this, &TFiltrKnig::OtborDblClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFiltrKnig::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Each call sends a shop request while the dialog is built, so the dialog appears only after
    // both answers.
    loadGloss(Izds, 0, m_izdIds);
    loadGloss(Sers, 1, m_serIds);
}

// The ids stay parallel to the items, item i having ids[i]; a failed request or an empty answer
// leaves both empty.
void TFiltrKnig::loadGloss(QListWidget* list, int tip, std::vector<int32_t>& ids) {
    std::optional<std::string> payload;
    const int32_t n =
        ShopRequest(shopUrl("biblio/getglos.php?tip=" + std::to_string(tip)), payload);
    list->clear();
    ids.clear();
    if (n <= 0) return;
    for (const GlossEntry& e : parseGlossList(*payload)) {
        auto* item = new QListWidgetItem(toQString(e.name), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        ids.push_back(e.id);
    }
    if (list->count() > 0) list->setCurrentRow(0);
}

void TFiltrKnig::ListRubrDblClick() {
    const RubricRecord* rubric = Kats->selectedLeaf();
    // Ids beyond the selection map cannot be chosen.
    if (!rubric || rubric->id < 0 || rubric->id >= int32_t(Selection.size())) return;
    // The entry stores the rubric's 1-based row in Otbor; a rubric already chosen is not added
    // twice.
    uint16_t& entry = Selection[size_t(rubric->id)];
    if (entry != 0) return;
    Otbor->addItem(Kats->ListRubr->currentItem()->text(0));
    // The new row is the last, so its number is the item count after adding.
    entry = uint16_t(Otbor->count());
}

void TFiltrKnig::OtborDblClick() {
    const int p = Otbor->currentRow();
    if (p < 0) return;
    // Renumbering keeps rows and entries in step: with rows 1, 2, 3 chosen and p 1, entry 2
    // becomes 0 and entry 3 becomes 2.
    for (uint16_t& entry : Selection) {
        if (entry == p + 1)
            entry = 0;
        else if (entry > p + 1)
            --entry;
    }
    delete Otbor->takeItem(p);
}

TFiltr TFiltrKnig::filtr() const {
    TFiltr f;
    // Rubrics come out in id order, not in the order they were chosen.
    for (size_t id = 0; id < Selection.size(); ++id)
        if (Selection[id] != 0) f.rubrics.push_back(int32_t(id));
    const auto ticked = [](const QListWidget* list, const std::vector<int32_t>& ids) {
        std::vector<int16_t> out;
        // Rows beyond the id list are skipped, and ids are narrowed to 16 bits.
        for (int i = 0; i < list->count() && size_t(i) < ids.size(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) out.push_back(int16_t(ids[size_t(i)]));
        return out;
    };
    f.series = ticked(Sers, m_serIds);
    f.publishers = ticked(Izds, m_izdIds);
    f.title = fromQString(Nazv->text());
    f.info = fromQString(Info->text());
    f.author = fromQString(Autor->text());
    f.developer = fromQString(Razr->text());
    return f;
}

void TFiltrKnig::BitBtn1Click() {
    // Clauses is set only here, so it holds a search only when the dialog was accepted through
    // Искать.
    Clauses = buildFilterClauses(filtr());
    accept();
}

void ONLINE2Click() {
    if (!OnlineEntryCheck()) return;
    TFiltrKnig filter(Form1);
    if (filter.exec() != QDialog::Accepted) return;
    const FilterClauses& c = filter.Clauses;
    std::optional<std::string> payload;
    const int32_t n =
        ShopRequest(shopUrl("biblio/getdisks.php?dop=" + std::to_string(c.dop) +
                            "&wh=" + shopEncode(c.where) + "&hv=" + shopEncode(c.having)),
                    payload);
    // A failure has already been reported by ShopRequest.
    if (n < 0) return;
    // A missing marker (empty payload) and an answer with no books both end with the same
    // not-found message.
    if (!payload || bookListCount(*payload) <= 0) {
        messageBox(w1251("По запросу книг не найдено"), w1251("Список книг"), MsgIcon::Stop);
        return;
    }
    ShowBookList(std::move(*payload), "Поиск. Список доступных книг");
}
