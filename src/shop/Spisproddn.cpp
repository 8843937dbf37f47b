/*
 * Lists the books installed from the shop: TSpisProdDn loads books.dat into Books, builds two
 * orders of record indexes, byDate (file order reversed) and byTitle, and fills the list with
 * placeholder items that SpisProdDnDraw paints. Every list position goes through recordAt, which
 * picks the order by sortMode, both for painting and for ListMeasureItem's row heights. Загрузить
 * stores the book's id in chosenId and accepts; Удалить removes a book and rebuilds the list; the
 * sort actions switch sortMode and refill. N56Click runs the window and opens the chosen book's
 * folder in the reader.
 */
#include "shop/Spisproddn.h"

#include "app/Main.h"
#include "appearance/Appearance.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shop/Srclistprod.h"
#include "shop/install.h"

#include <QAction>
#include <QActionGroup>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

const QColor kGreen(0, 128, 0);

// Titles compare as unsigned Windows-1251 bytes, the first 256 of them.
bool titleBefore(const std::string& a, const std::string& b) {
    // The length compared includes the shorter title's terminating null, so a prefix sorts first:
    // "AB" against "ABC" gives n 3 and compares "AB\0" with "ABC"; memcmp compares bytes as
    // unsigned char, never more than 256.
    const size_t n = std::min<size_t>(256, std::max(a.size(), b.size()));
    return std::memcmp(a.c_str(), b.c_str(), std::min(n, std::min(a.size(), b.size()) + 1)) < 0;
}

} // namespace

SpisProdDnDraw::SpisProdDnDraw(TSpisProdDn* owner) : QStyledItemDelegate(owner), m_owner(owner) {}

QSize SpisProdDnDraw::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // Every row is as wide as the viewport; its height comes from the owner's measure for that
    // row.
    return QSize(m_owner->List->viewport()->width(), m_owner->ListMeasureItem(index.row()));
}

void SpisProdDnDraw::paint(QPainter* p, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    TSpisProdDn& w = *m_owner;
    // A row with no record behind it is left unpainted.
    const int32_t rec = w.recordAt(index.row());
    if (rec < 0 || rec >= w.Books.count()) return;
    const BookEntry e = w.Books.record(rec);
    const QRect r = option.rect.adjusted(1, 1, -1, -1);
    const int L = r.left(), T = r.top(), R = r.right() + 1, B = r.bottom() + 1;
    const QColor menu = w.palette().color(QPalette::Window);
    p->save();
    p->fillRect(option.rect, menu);
    QImage cover;
    if (!e.cover.empty())
        cover.loadFromData(reinterpret_cast<const uchar*>(e.cover.data()), int(e.cover.size()));
    // The cover image stays null when the record has no cover bytes or they do not load; drawCover
    // gets it either way.
    drawCover(*p, &cover, L, T, B);
    p->fillRect(QRect(QPoint(L + 100, T), QPoint(R - 1, T + 4)), Qt::white);

    const QFont title = w.titleFont();
    const QStringList lines =
        wrapTitle(toQString(e.title), title, w.List->viewport()->width() - 105);
    const int top = drawTitleBands(*p, lines, title, L, T, R);
    QFont bold = w.List->font(), plain = w.List->font();
    bold.setPointSize(12);
    bold.setBold(true);
    plain.setPointSize(12);
    // A variant whose name says "демо" in any case is a demonstration copy: bold red.
    const bool demo = lowerCp1251(e.variant).find(w1251("демо")) != std::string::npos;
    QFont variantFont = demo ? bold : plain;
    const struct {
        const char* label;
        const std::string& value;
        const QFont& font;
        QColor colour;
    } rows[] = {{"Автор: ", e.author, plain, Qt::black},
                {"Разработчик: ", e.developer, plain, Qt::black},
                {"Поставка: ", e.variant, variantFont, demo ? QColor(Qt::red) : QColor(Qt::black)}};
    // The three rows start 35 pixels below the value drawTitleBands returns and are 20 apart; each
    // value starts where its bold green label ends.
    int y = top + 35;
    const QFontMetrics bm(bold);
    for (const auto& row : rows) {
        const QString label = QString::fromUtf8(row.label);
        p->setFont(bold);
        p->setPen(kGreen);
        p->drawText(QPoint(L + 105, y + bm.ascent()), label);
        p->setFont(row.font);
        p->setPen(row.colour);
        p->drawText(QPoint(L + 105 + bm.horizontalAdvance(label), y + bm.ascent()),
                    toQString(row.value));
        y += 20;
    }
    // The frame is the background colour, or green with a three-pixel left side when the row is
    // selected.
    const bool selected = option.state & QStyle::State_Selected;
    const QColor bar = selected ? kGreen : menu;
    p->fillRect(QRect(QPoint(L, T), QPoint(L + (selected ? 3 : 2) - 1, B - 1)), bar);
    p->fillRect(QRect(QPoint(R - 3, T), QPoint(R - 1, B - 1)), bar);
    p->fillRect(QRect(QPoint(L, T), QPoint(R - 1, T + 2)), bar);
    p->fillRect(QRect(QPoint(L, B - 3), QPoint(R - 1, B - 1)), bar);
    p->restore();
}

// The list holds one placeholder item per record and the delegate does all drawing; N4 is hidden
// but added to the dialog so Escape still closes it, and the sort actions are exclusive, by date
// checked to match sortMode 0.
TSpisProdDn::TSpisProdDn(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("SpisProdDn"));
    setHelpContext(*this, 130);
    setWindowTitle(QStringLiteral("Список доступных книг"));
    setSizeGripEnabled(true);
    resize(720, 560);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setFont(QFont(QStringLiteral("MS Sans Serif")));
    List->setItemDelegate(new SpisProdDnDraw(this));
    List->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(List);

    N1 = new QAction(QStringLiteral("Загрузить"), this);
    N1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    N4 = new QAction(QStringLiteral("Закрыть"), this);
    N4->setShortcut(QKeySequence(Qt::Key_Escape));
    N4->setVisible(false);
    N2 = new QAction(QStringLiteral("Удалить"), this);
    N2->setShortcut(QKeySequence(Qt::Key_Delete));
    auto* sortMenu = new QMenu(QStringLiteral("Сортировать"), this);
    N6 = sortMenu->addAction(QStringLiteral("По алфавиту"));
    N7 = sortMenu->addAction(QStringLiteral("По дате покупки"));
    auto* group = new QActionGroup(this);
    for (QAction* a : {N6, N7}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    N7->setChecked(true);
    List->addAction(N1);
    List->addAction(N2);
    List->addAction(sortMenu->menuAction());
    List->setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(N4);
    connect(N1, &QAction::triggered, this, &TSpisProdDn::N1Click);
    connect(N2, &QAction::triggered, this, &TSpisProdDn::N2Click);
    connect(N4, &QAction::triggered, this, &QDialog::reject);
    connect(N6, &QAction::triggered, this, &TSpisProdDn::N6Click);
    connect(N7, &QAction::triggered, this, &TSpisProdDn::N7Click);
    connect(List, &QListWidget::itemDoubleClicked, this, &TSpisProdDn::N1Click);

    readList();
    fillItems(0);
}

// byDate reverses file order: with 3 records it is {2, 1, 0}; stable_sort keeps equal titles in
// file order.
void TSpisProdDn::readList() {
    Books.load(booksDatPath());
    const int32_t n = Books.count();
    byDate.clear();
    byTitle.clear();
    std::vector<std::string> titles;
    for (int32_t i = 0; i < n; ++i) {
        byDate.push_back(n - 1 - i);
        byTitle.push_back(i);
        titles.push_back(Books.record(i).title);
    }
    std::stable_sort(byTitle.begin(), byTitle.end(), [&](int32_t a, int32_t b) {
        return titleBefore(titles[size_t(a)], titles[size_t(b)]);
    });
}

// The selection is clamped into range: after deleting the last of 5 books at position 4,
// fillItems(4) selects position 3.
void TSpisProdDn::fillItems(int32_t select) {
    List->clear();
    for (int32_t i = 0; i < Books.count(); ++i)
        List->addItem(QStringLiteral("-"));
    if (Books.count() > 0) List->setCurrentRow(std::clamp(select, 0, Books.count() - 1));
}

int32_t TSpisProdDn::recordAt(int32_t position) const {
    if (position < 0 || position >= Books.count()) return -1;
    if (sortMode == 0) return byDate[size_t(position)];
    if (sortMode == 1) return byTitle[size_t(position)];
    // sortMode -1 maps a position to the record of the same index.
    return position;
}

QFont TSpisProdDn::titleFont() const {
    QFont f = List->font();
    f.setPointSize(16);
    f.setBold(true);
    return f;
}

// Height is 20 pixels per wrapped title line plus 100, never under 105: a one-line title gives
// 120; a position without a record counts as an empty title.
int TSpisProdDn::ListMeasureItem(int32_t position) const {
    const int32_t rec = recordAt(position);
    const std::string title = rec >= 0 ? Books.record(rec).title : std::string();
    const int lines =
        int(wrapTitle(toQString(title), titleFont(), List->viewport()->width() - 135).size());
    return std::max(20 * lines + 100, 105);
}

void TSpisProdDn::N1Click() {
    const int32_t rec = recordAt(List->currentRow());
    // Nothing happens unless the current row has a record and its item is selected.
    if (rec < 0 || !List->currentItem() || !List->currentItem()->isSelected()) return;
    chosenId = Books.id(rec);
    accept();
}

void TSpisProdDn::N2Click() {
    const int32_t position = List->currentRow();
    const int32_t rec = recordAt(position);
    if (rec < 0 || !List->currentItem() || !List->currentItem()->isSelected()) return;
    const BookEntry e = Books.record(rec);
    // Its files go with the record; those of the book being read cannot go from under it.
    std::error_code ec;
    // The error_code keeps equivalent from throwing; on an error it returns false and removal goes
    // on.
    if (Form1 && std::filesystem::equivalent(nativePath(Form1->EbookIni),
                                             nativePath(bookFolder(e.id) + "\\ebook.ini"), ec)) {
        messageBox(w1251("Книга \"") + e.title +
                       w1251("\" сейчас открыта. Откройте другую книгу и удалите эту еще раз."),
                   w1251("Удаление книги"), MsgIcon::Stop);
        return;
    }
    if (messageBox(w1251("Вам действительно больше не нужна книга \"") + e.title + "\"?",
                   w1251("Удаление книги"), MsgIcon::Question, MsgButtons::YesNo) != IDYES)
        return;
    // While the book is removed and the list re-read, recordAt maps positions straight to records
    // instead of through orders being rebuilt; the user's sort mode is back before the refill.
    const int32_t saved = sortMode;
    sortMode = -1;
    if (removeInstalledBook(e.id) != RemoveError::None)
        messageBox(w1251("Не могу открыть файл \"") + booksDatPath() + "\"", w1251("Ошибка"),
                   MsgIcon::Stop);
    readList();
    sortMode = saved;
    // Refilling at the old position keeps the cursor where the deleted book was.
    fillItems(position);
    List->viewport()->update();
}

// Switching the sort starts again from the top of the list.
void TSpisProdDn::N6Click() {
    sortMode = 1;
    N6->setChecked(true);
    fillItems(0);
}

void TSpisProdDn::N7Click() {
    sortMode = 0;
    N7->setChecked(true);
    fillItems(0);
}

void N56Click() {
    TSpisProdDn window(Form1);
    window.setWindowTitle(QStringLiteral("Список загруженных книг"));
    // Nothing opens when the window is closed without a choice.
    if (window.exec() != QDialog::Accepted) return;
    const std::string folder = bookFolder(window.chosenId);
    saveAppearance(); // the look stays the user's when another book opens
    Form1->OpenBook(folder);
}
