/*
 * Shows shop book lists in an owner-drawn list and fetches cover pictures. TSpisProd holds the
 * parsed BookList plus one QListWidget row per book. The row text is only a placeholder:
 * SpisProdDraw takes each row's height from itemHeight and paints the cover, the title bands and
 * three labelled rows from the record. Covers come from a CoverLoader, and each arrival repaints
 * the list viewport. ShowBookList wraps a payload in a modal window. N57Click fetches the cart and
 * shows it there, unless the request fails or the list is empty.
 */
#include "shop/Srclistprod.h"

#include "app/Main.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

// Empty until the book card code assigns it; N1Click then does nothing.
std::function<void(TSpisProd& list, int32_t index)> ShowBookCard;

namespace {

// Colour values as 0x00BBGGRR.
QColor colourValue(uint32_t v) {
    // The low byte is red, the next green and the third blue; 0x0000FF gives pure red. Blue is not
    // masked, so values must keep the top byte zero.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int(v >> 16));
}

const QColor kTitleColour = colourValue(0x754F14);
const QColor kTitleBand = colourValue(0xFBE6C9);
const QColor kGreen(0, 128, 0);

} // namespace

// Each line k gets a band from T+5+20k that is 25 pixels high, followed by a 3-pixel white strip.
// Bands are 20 apart, so each band covers the lower edge and strip of the one before it. For two
// lines at T=0 the bands start at 5 and 25, and 25 is returned. An empty list returns T+5.
int drawTitleBands(QPainter& p, const QStringList& lines, const QFont& font, int L, int T,
                   int R) {
    p.setFont(font);
    const QFontMetrics tm(font);
    int top = T + 5;
    for (int k = 0; k < lines.size(); ++k) {
        top = T + 5 + 20 * k;
        p.fillRect(QRect(QPoint(L + 100, top), QPoint(R - 1, top + 24)), kTitleBand);
        p.setPen(kTitleColour);
        p.drawText(QPoint(L + 105, top + tm.ascent()), lines[k]);
        p.fillRect(QRect(L + 100, top + 25, R - L - 100, 3), Qt::white);
    }
    return top;
}

// Lines are cut where QTextLayout breaks them, then trimmed. A width below 1 is raised to 1, and
// an empty title yields one empty line, so callers always count at least one line.
QStringList wrapTitle(const QString& title, const QFont& font, int width) {
    QStringList lines;
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(width, 1));
        lines << title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty()) lines << QString();
    return lines;
}

// Covers are limited to 96 pixels wide; the item height less its top edge gives the height limit.
void drawCover(QPainter& p, const QImage* cover, int L, int T, int B) {
    constexpr int kWidth = 96; // the title bands begin 100 pixels right of the item's edge
    const int height = std::max(B - T, 1);
    if (!cover || cover->isNull()) {
        // The place of a cover of the usual 90 x 124, as it would be drawn.
        QSize place(90, 124);
        // For a 105-pixel item, 90x124 scaled into 96x105 with the aspect kept gives 76x105. The
        // placeholder is then drawn at an inset of 4, as 76x97.
        if (place.height() > height) place = place.scaled(kWidth, height, Qt::KeepAspectRatio);
        const QRect r(L + 4, T + 4, std::min(place.width(), kWidth - 8),
                      std::max(place.height() - 8, 1));
        p.fillRect(r, QColor(0xE4, 0xE4, 0xE4));
        p.setPen(QColor(0xB8, 0xB8, 0xB8));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    // A picture that already fits is drawn at its own size from the top-left; only larger ones are
    // scaled down smoothly.
    if (cover->width() <= kWidth && cover->height() <= height) {
        p.drawImage(QPoint(L, T), *cover);
        return;
    }
    const QSize fit = cover->size().scaled(kWidth, height, Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint(L, T), fit),
                cover->scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

int32_t FetchCover(const std::string& name, std::string& bytes) {
    bytes.clear();
    // The cache folder is made in the current folder on every call; mkpath succeeds when it
    // already exists.
    QDir().mkpath(QStringLiteral("imgtmp"));
    // The name comes from the shop: a name that would lead out of the cache folder is fetched
    // but never cached.
    const std::string cached =
        name.empty() ? std::string() : confinedPath("imgtmp", "imgtmp\\" + name);
    // A cached file is returned without asking the shop. An empty name, or one that confinedPath
    // rejects, skips the cache both ways.
    if (!cached.empty() && readFile(cached, bytes)) return int32_t(bytes.size());
    std::optional<std::string> payload;
    const int32_t n =
        ShopRequest(shopUrl("biblio/loadimg.php?filename=" + shopEncode(name)), payload);
    // Only a positive length is written to the cache; bytes still take any payload, so the caller
    // must test the returned length.
    if (n > 0 && !cached.empty()) writeFileAtomic(cached, *payload);
    if (payload) bytes = std::move(*payload);
    return n;
}

// ---- drawing ----------------------------------------------------------------------------------

SpisProdDraw::SpisProdDraw(TSpisProd* owner) : QStyledItemDelegate(owner), m_owner(owner) {}

// Items are as wide as the viewport, and their height follows how many lines the title wraps to.
QSize SpisProdDraw::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return QSize(m_owner->List->viewport()->width(),
                 m_owner->itemHeight(m_owner->Books.field(index.row(), FieldTitle)));
}

void SpisProdDraw::paint(QPainter* p, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const int i = index.row();
    TSpisProd& w = *m_owner;
    // The item is drawn one pixel in from its rect. R and B are one past the last pixel, so QPoint
    // corners use R-1 and B-1.
    const QRect r = option.rect.adjusted(1, 1, -1, -1);
    const int L = r.left(), T = r.top(), R = r.right() + 1, B = r.bottom() + 1;
    const QColor menu = w.palette().color(QPalette::Window);
    p->save();
    p->fillRect(option.rect, menu);
    drawCover(*p, w.cover(i), L, T, B);
    // A white strip fills the 4 pixels above the first title band, right of the cover place.
    p->fillRect(QRect(QPoint(L + 100, T), QPoint(R - 1, T + 4)), Qt::white);

    const QFont title = w.titleFont();
    const int clientWidth = w.List->viewport()->width();
    // The text starts 105 pixels in, so titles wrap at the viewport width less 105.
    const QStringList lines =
        wrapTitle(toQString(w.Books.field(i, FieldTitle)), title, clientWidth - 105);
    const int top = drawTitleBands(*p, lines, title, L, T, R);

    struct Row {
        const char* label;
        BookField field;
    };
    const Row rows[] = {{"Автор: ", FieldAuthor},
                        {"Разработчик: ", FieldDeveloper},
                        {"Дата разработки: ", FieldDate}};
    const QFont bold = w.rowFont(true), plain = w.rowFont(false);
    // The rows start 35 below the last band and are 20 apart. With T=0 and one title line, the
    // bands start at 5 and the rows at 40, 60 and 80.
    int y = top + 35;
    for (const Row& row : rows) {
        const QString label = QString::fromUtf8(row.label);
        p->setFont(bold);
        p->setPen(kGreen);
        const QFontMetrics bm(bold);
        p->drawText(QPoint(L + 105, y + bm.ascent()), label);
        p->setFont(plain);
        p->setPen(Qt::black);
        // The value follows the bold label on the same baseline, placed by the label's bold width.
        p->drawText(QPoint(L + 105 + bm.horizontalAdvance(label), y + bm.ascent()),
                    toQString(w.Books.field(i, row.field)));
        y += 20;
    }

    // The frame: green bars around the selected item, menu-coloured ones around the others.
    const bool selected = option.state & QStyle::State_Selected;
    const QColor bar = selected ? kGreen : menu;
    p->fillRect(QRect(QPoint(L, T), QPoint(L + (selected ? 3 : 2) - 1, B - 1)), bar);
    p->fillRect(QRect(QPoint(R - 3, T), QPoint(R - 1, B - 1)), bar);
    const int right = selected ? R + 4 : R;
    p->fillRect(QRect(QPoint(L, T), QPoint(right - 1, T + 2)), bar);
    p->fillRect(QRect(QPoint(L, B - 3), QPoint(right - 1, B - 1)), bar);
    p->restore();
}

// ---- TSpisProd --------------------------------------------------------------------------------

TSpisProd::TSpisProd(QWidget* owner, std::string payload)
    : QDialog(owner), Books(std::move(payload)) {
    setObjectName(QStringLiteral("SpisProd"));
    setHelpContext(*this, 130);
    setWindowTitle(QStringLiteral("Список доступных книг"));
    setSizeGripEnabled(true);
    resize(720, 560);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    QFont listFont(QStringLiteral("Arial"));
    List->setFont(listFont);
    List->setItemDelegate(new SpisProdDraw(this));
    // Items are tall and unequal in height, so the list scrolls by pixels rather than by items.
    List->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // items are as wide as the list
    List->setUniformItemSizes(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(List);

    N1 = new QAction(QStringLiteral("Подробнее о книге"), this);
    // The action belongs to the list, so its Enter shortcuts and its context menu entry act while
    // the list's window is active; Escape is on the dialog itself.
    N1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    N4 = new QAction(QStringLiteral("Закрыть"), this);
    N4->setShortcut(QKeySequence(Qt::Key_Escape));
    List->addAction(N1);
    List->setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(N4);
    connect(N1, &QAction::triggered, this, &TSpisProd::N1Click);
    connect(N4, &QAction::triggered, this, &QDialog::reject);
    connect(List, &QListWidget::itemDoubleClicked, this, &TSpisProd::N1Click);

    m_covers = new CoverLoader(this);
    // Any arrival repaints the whole viewport, so a cover that comes in appears on every visible
    // item that uses it.
    connect(m_covers, &CoverLoader::arrived, List->viewport(), qOverload<>(&QWidget::update));

    // One placeholder row per book; the delegate draws each row from Books by its row number, so
    // the two must stay in the same order.
    for (int32_t i = 0; i < Books.count(); ++i)
        List->addItem(QStringLiteral("-"));
    if (Books.count() > 0) List->setCurrentRow(0);
}

QFont TSpisProd::titleFont() const {
    QFont f = List->font();
    f.setPointSize(16);
    f.setBold(true);
    return f;
}

QFont TSpisProd::rowFont(bool bold) const {
    QFont f = List->font();
    f.setPointSize(12);
    f.setBold(bold);
    return f;
}

int TSpisProd::itemHeight(const std::string& title) const {
    const int lines =
        int(wrapTitle(toQString(title), titleFont(), List->viewport()->width() - 135).size());
    // One line gives 20 + 84 = 104, raised to 105; two lines give 124. The wrap width here is the
    // viewport less 135.
    return std::max(20 * lines + 84, 105);
}

const QImage* TSpisProd::cover(int32_t record) {
    return m_covers->cover(Books.field(record, FieldCover));
}

void TSpisProd::N1Click() {
    // A current row that is out of range or not selected does nothing, so Enter after a
    // deselection opens no card.
    const int i = List->currentRow();
    if (i < 0 || i >= Books.count() || !List->currentItem() || !List->currentItem()->isSelected())
        return;
    if (ShowBookCard) ShowBookCard(*this, i);
}

void ShowBookList(std::string payload, const char* captionUtf8) {
    // The window is parented to the main form and shown modally; it owns the payload until exec
    // returns.
    TSpisProd list(Form1, std::move(payload));
    list.setWindowTitle(QString::fromUtf8(captionUtf8));
    list.exec();
}

// Goes online only after OnlineEntryCheck passes, then requests the cart with the stored e-mail
// and password.
void N57Click() {
    if (!OnlineEntryCheck()) return;
    const ShopSettings& s = Shop().settings;
    std::optional<std::string> payload;
    ShopRequest(
        shopUrl("biblio/korzina.php?em=" + shopEncode(s.email) + "&ps=" + shopEncode(s.password)),
        payload);
    // With no payload the failure is reported as a connection error; any payload that lists no
    // books is reported as an empty cart.
    if (!payload) {
        messageBox(w1251("Ошибка соединения"), w1251("Корзина"), MsgIcon::Stop);
        return;
    }
    if (bookListCount(*payload) <= 0) {
        messageBox(w1251("Корзина пуста"), w1251("Список книг"), MsgIcon::Stop);
        return;
    }
    ShowBookList(std::move(*payload), "Корзина. Список доступных книг");
}
