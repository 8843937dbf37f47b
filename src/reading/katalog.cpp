/*
 * Fills and keeps up the contents tree widget. KatalogFiller makes one item per BookContents entry
 * and keeps the items in m_items by absolute index, which is also stored in kEntryIndexRole so an
 * item leads back to its entry. Each item's icon comes from the contents' iconIndex and the item's
 * expanded state. The expand and collapse signals, and each bulk operation, renew the icons. Only
 * the address of the contents is kept, so they must stay alive while icons are updated.
 * KatalogDelegate paints marked rows in the colours set on it and shows the full caption of a
 * clipped row as a tooltip.
 */
#include "reading/katalog.h"

#include "platform/text.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

KatalogFiller::KatalogFiller(QTreeWidget* tree) : m_tree(tree) {
    // One line per entry: the view need not measure every row of a large book.
    tree->setUniformRowHeights(true);
    // The connections last as long as the tree and the lambdas hold this, so the filler must live
    // as long as the tree.
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree,
                     [this](QTreeWidgetItem* item) { updateIcon(item); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree,
                     [this](QTreeWidgetItem* item) { updateIcon(item); });
}

void KatalogFiller::clear() {
    // The tree deletes its items here, so m_items is emptied so that it keeps no deleted items.
    // m_contents is reset so that updateIcon does nothing until the next load.
    m_tree->clear();
    m_items.clear();
    m_contents = nullptr;
}

void KatalogFiller::load(const BookContents& contents) {
    clear();
    m_contents = &contents;
    const int n = contents.count();
    m_items.reserve(static_cast<std::size_t>(n));
    // One list of children per entry, indexed by the parent's index. Each parent must therefore
    // lie in [0, n).
    std::vector<QList<QTreeWidgetItem*>> children(static_cast<std::size_t>(n));
    QList<QTreeWidgetItem*> top;
    for (int i = 0; i < n; ++i) {
        const TreeEntry& e = contents.entries[static_cast<std::size_t>(i)];
        auto* item = new QTreeWidgetItem(QStringList{toQString(e.caption)});
        item->setData(0, kEntryIndexRole, i);
        m_items.push_back(item);
        if (e.parent < 0)
            top.append(item);
        else
            children[static_cast<std::size_t>(e.parent)].append(item);
    }
    // Children are attached before the parents go into the tree: one insertion per level.
    for (int i = n - 1; i >= 0; --i)
        if (!children[static_cast<std::size_t>(i)].isEmpty())
            m_items[static_cast<std::size_t>(i)]->addChildren(
                children[static_cast<std::size_t>(i)]);
    m_tree->addTopLevelItems(top);
    if (n > 0 && m_items[0]->childCount() > 0) m_items[0]->setExpanded(true);
    // Runs after entry 0 is expanded, so that entry 0 gets its expanded icon as well.
    refreshIcons();
}

QTreeWidgetItem* KatalogFiller::item(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size()) return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

int KatalogFiller::indexOf(const QTreeWidgetItem* item) {
    if (!item) return -1;
    bool ok = false;
    // Items not made by load lack the role; toInt then fails and -1 results.
    const int index = item->data(0, kEntryIndexRole).toInt(&ok);
    return ok ? index : -1;
}

void KatalogFiller::setIcons(const std::array<QIcon, 7>& icons) {
    m_icons = icons;
    refreshIcons();
}

void KatalogFiller::setShowIcons(bool show) {
    m_showIcons = show;
    refreshIcons();
}

void KatalogFiller::updateIcon(QTreeWidgetItem* item) {
    if (!m_contents) return;
    const int index = indexOf(item);
    if (index < 0) return;
    // The iconIndex result picks one of the 7 slots. With icons off, the icon is cleared.
    item->setIcon(
        0, m_showIcons
               ? m_icons[static_cast<std::size_t>(m_contents->iconIndex(index, item->isExpanded()))]
               : QIcon());
}

void KatalogFiller::refreshIcons() {
    for (QTreeWidgetItem* item : m_items)
        updateIcon(item);
}

void KatalogFiller::expandAll() {
    // Painting is held back while every item expands. The current item is set again after the
    // selection is cleared, so the same entry stays selected. Icons are renewed in one pass before
    // painting resumes.
    m_tree->setUpdatesEnabled(false);
    QTreeWidgetItem* selected = m_tree->currentItem();
    m_tree->clearSelection();
    m_tree->expandAll();
    if (selected) m_tree->setCurrentItem(selected);
    refreshIcons();
    m_tree->setUpdatesEnabled(true);
}

void KatalogFiller::collapseAll() {
    m_tree->collapseAll();
    refreshIcons();
}

void KatalogFiller::select(int index) {
    QTreeWidgetItem* it = item(index);
    if (!it) {
        m_tree->clearSelection();
        return;
    }
    m_tree->setCurrentItem(it);
    m_tree->scrollToItem(it);
}

namespace {

class DoubleClickFilter : public QObject {
  public:
    DoubleClickFilter(QObject* parent, std::function<void()> open)
        : QObject(parent), m_open(std::move(open)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_open();
        // Returning false lets the event go on, so the tree still reacts to the double click.
        return false; // the tree handles the click as usual
    }

  private:
    std::function<void()> m_open;
};

} // namespace

void KatalogFiller::onDoubleClick(std::function<void()> open) {
    // Mouse events reach the viewport rather than the tree itself. The filter is a child of the
    // tree, so it is deleted with it. Each call adds one more filter, so every callback given is
    // called.
    m_tree->viewport()->installEventFilter(new DoubleClickFilter(m_tree, std::move(open)));
}

namespace {

QColor fromColourValue(uint32_t v) {
    // Low byte red, then green, then blue: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

} // namespace

void KatalogDelegate::setSelectionColours(uint32_t text, uint32_t background) {
    m_text = text;
    m_background = background;
}

void KatalogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    const bool marked = opt.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    // Colour values with the high bit set are system-colour codes: those keep the usual look.
    if (marked && static_cast<int32_t>(m_background) > 0) {
        opt.palette.setColor(QPalette::Highlight, fromColourValue(m_background));
        opt.palette.setColor(QPalette::Base, fromColourValue(m_background));
    }
    if (marked && static_cast<int32_t>(m_text) > 0) {
        opt.palette.setColor(QPalette::HighlightedText, fromColourValue(m_text));
        opt.palette.setColor(QPalette::Text, fromColourValue(m_text));
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

bool KatalogDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Other help events, and positions without an item, get the usual handling.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget ? opt.widget : view;
    const QRect room = widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // Text margins as the style draws them: the text is elided when it needs more room.
    const int margin = widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget) + 1;
    // A text 180 pixels wide with a margin of 3 needs 186 pixels; in a 180-pixel room it gets the
    // tooltip.
    if (opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin > room.width()) {
        QToolTip::showText(event->globalPos(), opt.text, view->viewport(), opt.rect);
    } else {
        QToolTip::hideText();
    }
    // The event counts as handled, so the base class adds no tooltip of its own.
    return true;
}
