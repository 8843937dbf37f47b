/*
 * Shows the shop's rubric tree in a dialog and opens a rubric's book list from it. Double-clicking
 * a leaf rubric, or pressing Enter on it, builds the where and having clauses for that one rubric.
 * It then asks the shop for the matching books and shows them with ShowBookList, or reports the
 * rubric as empty. ONLINE1Click checks online entry first, then runs the dialog modally.
 */
#include "shop/Srcrubs.h"

#include "app/Main.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/Srclistprod.h"
#include "shop/Srctreekat.h"
#include "shop/booklist.h"
#include "shop/filter.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TRubs::TRubs(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Rubs"));
    setHelpContext(*this, 150);
    setWindowTitle(QStringLiteral("Доступные разделы"));
    setSizeGripEnabled(true);
    resize(460, 520);
    TreeKat1 = new TTreeKat(this);
    BitBtn1 = new QPushButton(QStringLiteral("Отобрать"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TreeKat1);
    layout->addLayout(buttons);

    N1 = new QAction(QStringLiteral("Загрузить список книг"), this);
    N1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // As a widget shortcut, Enter triggers the action only while the tree itself has focus, so the
    // buttons keep Enter otherwise.
    N1->setShortcutContext(Qt::WidgetShortcut);
    TreeKat1->ListRubr->addAction(N1);
    TreeKat1->ListRubr->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(N1, &QAction::triggered, this, &TRubs::ListRubrDblClick);
    connect(TreeKat1->ListRubr, &QTreeWidget::itemDoubleClicked, this, &TRubs::ListRubrDblClick);
    // "Отобрать" only closes the dialog as accepted; ONLINE1Click does not read the result.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TRubs::ListRubrDblClick() {
    // Only a selected leaf counts; with nothing selected, or a branch selected, nothing happens.
    const RubricRecord* rubric = TreeKat1->selectedLeaf();
    if (!rubric) return;
    const FilterClauses c = rubricClauses(rubric->id);
    std::optional<std::string> payload;
    const int32_t n = ShopRequest(shopUrl("biblio/getdisks.php?dop=1&wh=" + shopEncode(c.where) +
                                          "&hv=" + shopEncode(c.having)),
                                  payload);
    // Both a failed request and a list with no books end in the same "empty rubric" message.
    if (n > 0 && bookListCount(*payload) > 0) {
        ShowBookList(std::move(*payload), "Каталог. Список доступных книг");
        return;
    }
    messageBox(w1251("Рубрика пуста"), w1251("Список книг"), MsgIcon::Stop);
}

void ONLINE1Click() {
    if (!OnlineEntryCheck()) return;
    TRubs rubs(Form1);
    rubs.exec();
}
