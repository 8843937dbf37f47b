/*
 * Runs the term search dialog: it loads the book's glossary and lists every entry with a check box
 * in VidList. Each tick change copies the term into Rezult (m_chosen holds the VidList row for
 * each Rezult row), then recomputes the per-document levels in m_selection, the match count in
 * Info and whether Button1 is enabled. Keys typed in VidList build an upper-case prefix in the
 * hidden Quick edit, which moves to the first matching term and is painted by VidListDraw; a 10 ms
 * timer ends the prefix when the current row changes any other way. On OK the levels become 0/1
 * flags in the caller's vector, and TermSearchCommand turns them into 1-based document numbers
 * with the chosen terms as highlight literals.
 */
#include "search/Findvid.h"

#include "app/Main.h"
#include "platform/text.h"
#include "search/Fndrez.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The position of "И" in Comp.
constexpr int kAll = 0; // Comp: "И"

std::string quickText(const QLineEdit& quick) {
    // The prefix in the form compared against glossary entry text with starts_with.
    return upperCp1251(fromQString(quick.text()));
}

} // namespace

// Draws the current item of VidList, while a type-ahead text is kept, with its leading space and
// the matched prefix marked in yellow; every other item as usual.
class VidListDraw : public QStyledItemDelegate {
  public:
    explicit VidListDraw(TFindVid& dialog) : QStyledItemDelegate(&dialog), m_dialog(dialog) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString prefix = m_dialog.Quick->text();
        if (prefix.isEmpty() || index.row() != m_dialog.VidList->currentRow()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The text is cleared so that drawControl paints only the background, the selection and
        // the check box; the text is then drawn in two pieces.
        opt.text.clear();
        const QWidget* view = opt.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);

        const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view)
                               .adjusted(3, 0, -3, 0); // the style's text margin
        // The extra 1 covers the leading space: prefix "АБ" on " АБВГ" gives head 3, so " АБ" is
        // marked and "ВГ" is drawn normally; min guards a text shorter than that.
        const qsizetype head = std::min(text.size(), prefix.size() + 1);
        const bool selected = opt.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(opt.font);
        // Yellow as a marker under dark type: yellow type on the blue selection cannot be read.
        const int advance = opt.fontMetrics.horizontalAdvance(text.left(head));
        const int lineHeight = opt.fontMetrics.height();
        // The marker is one line high, centred vertically in the text rect, and as wide as the
        // marked head.
        painter->fillRect(
            QRect(rect.left(), rect.top() + (rect.height() - lineHeight) / 2, advance, lineHeight),
            QColor(Qt::yellow));
        painter->setPen(QColor(Qt::black));
        painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft, text.left(head));
        // The rest takes the colour the item would have in its current selection state.
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(rect.adjusted(advance, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          text.mid(head));
        painter->restore();
    }

  private:
    TFindVid& m_dialog;
};

TFindVid::TFindVid(QWidget* owner, size_t selectionSize, std::vector<uint8_t>& output,
                   const std::string& basePath, const QString& caption)
    : QDialog(owner), m_output(output), m_selection(selectionSize, 0) {
    setObjectName(QStringLiteral("FindVid"));
    setWindowTitle(caption);
    resize(620, 460);
    auto* column = new QVBoxLayout(this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Gloss = new QWidget(PageControl1);
    Gloss->setObjectName(QStringLiteral("Gloss"));
    PageControl1->addTab(Gloss, QStringLiteral("Словарь"));
    auto* page = new QHBoxLayout(Gloss);

    VidList = new QListWidget(Gloss);
    VidList->setObjectName(QStringLiteral("VidList"));
    VidList->setItemDelegate(new VidListDraw(*this));
    VidList->setUniformItemSizes(true);
    page->addWidget(VidList, 3);

    auto* side = new QVBoxLayout;
    Label1 = new QLabel(QStringLiteral("Условие"), Gloss);
    Comp = new QComboBox(Gloss);
    Comp->setObjectName(QStringLiteral("Comp"));
    Comp->addItems({QStringLiteral("И"), QStringLiteral("ИЛИ")});
    Label1->setBuddy(Comp);
    Label3 = new QLabel(Gloss);
    Label3->setObjectName(QStringLiteral("Label3"));
    Rezult = new QListWidget(Gloss);
    Rezult->setObjectName(QStringLiteral("Rezult"));
    Rezult->setContextMenuPolicy(Qt::ActionsContextMenu);
    N1 = new QAction(QStringLiteral("Выбрать"), Rezult);
    N1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    N1->setShortcutContext(Qt::WidgetShortcut);
    N1->setVisible(false);
    Del1 = new QAction(QStringLiteral("Удалить"), Rezult);
    Del1->setShortcut(QKeySequence(Qt::Key_Delete));
    Del1->setShortcutContext(Qt::WidgetShortcut);
    Rezult->addAction(N1);
    Rezult->addAction(Del1);
    side->addWidget(Label1);
    side->addWidget(Comp);
    side->addWidget(Label3);
    side->addWidget(Rezult, 1);
    page->addLayout(side, 2);
    column->addWidget(PageControl1, 1);

    Quick = new QLineEdit(this);
    Quick->setObjectName(QStringLiteral("Quick"));
    Quick->hide();

    Info = new QLabel(this);
    Info->setObjectName(QStringLiteral("Info"));
    Info->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Info->setAlignment(Qt::AlignCenter);
    column->addWidget(Info);

    Ann = new QCheckBox(QStringLiteral("Показывать аннотацию в результатах поиска"), this);
    Ann->setObjectName(QStringLiteral("Ann"));
    column->addWidget(Ann);

    auto* buttons = new QHBoxLayout;
    Button3 = new QPushButton(QStringLiteral("Очистить список"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("Выбрать"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    buttons->addWidget(Button3);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    column->addLayout(buttons);

    // An unreadable dictionary leaves the list empty; the dialog has no message of its own.
    loadGlossary(basePath, "gloss", m_gloss);
    // One tick per entry; VidList rows are added in glossary order, so a row number is a
    // dictionary position.
    m_ticked.assign(m_gloss.entries.size(), false);
    VidList->setUpdatesEnabled(false);
    for (const GlossEntry& e : m_gloss.entries) {
        // The leading space is part of the text that Rezult copies; chosenTerms strips it again.
        auto* item = new QListWidgetItem(QChar(' ') + toQString(e.text));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        VidList->addItem(item);
    }
    VidList->setUpdatesEnabled(true);

    Comp->setCurrentIndex(1);
    Ann->setChecked(Form1 && Form1->ShowExResult);
    computeSelection();

    // Connected after the list is filled, so building the items fires no VidListItemChanged.
    connect(VidList, &QListWidget::itemChanged, this, &TFindVid::VidListItemChanged);
    connect(VidList, &QListWidget::itemDoubleClicked, this, &TFindVid::VidListDblClick);
    VidList->installEventFilter(this);
    // Keys arrive at the list, but mouse double clicks arrive at its viewport, so each needs its
    // own filter.
    VidList->viewport()->installEventFilter(this);
    connect(Comp, &QComboBox::currentIndexChanged, this, [this] { computeSelection(); });
    connect(N1, &QAction::triggered, this, &TFindVid::Button1Click);
    connect(Del1, &QAction::triggered, this, &TFindVid::Del1Click);
    connect(Button1, &QPushButton::clicked, this, &TFindVid::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &TFindVid::Button3Click);

    Timer1 = new QTimer(this);
    // The timer polls every 10 ms for the type-ahead check and the button state.
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &TFindVid::Timer1Timer);
    Timer1->start();

    PageControl1->setCurrentWidget(Gloss);
    VidList->setFocus();
}

std::vector<std::string> TFindVid::chosenTerms() const {
    std::vector<std::string> terms;
    for (int i = 0; i < Rezult->count(); ++i)
        terms.push_back(fromQString(Rezult->item(i)->text().mid(1)));
    return terms;
}

void TFindVid::computeSelection() {
    // A document reaches level + 1 only when it was at the level, that is in the list of every
    // term before it ("И"); with "ИЛИ" the level stays 0 and any list will do.
    int32_t level = 0;
    // Example with "И": A lists documents 2 and 5, B lists 5 and 7. After A, documents 2 and 5 are
    // at 1 and level is 1. B raises 5 to 2; 7 (at 0) stays. m_level is 2 and one document is
    // found. With "ИЛИ" all three reach 1 and count. A document listed twice under one term stays
    // at level + 1.
    std::fill(m_selection.begin(), m_selection.end(), 0);
    const bool all = Comp->currentIndex() == kAll;
    const size_t size = m_selection.size();
    for (size_t t = 0; t < m_ticked.size(); ++t) {
        if (!m_ticked[t]) continue;
        for (const int32_t d : m_gloss.documentsOf(t)) {
            if (d < 0 || size_t(d) >= size) continue; // names no document of this book
            if (m_selection[size_t(d)] >= level) m_selection[size_t(d)] = level + 1;
        }
        if (all) ++level;
    }
    // Without ticks, or with "ИЛИ", the threshold is 1; with no ticks nothing reaches it, so
    // Button1 is disabled.
    m_level = level == 0 ? 1 : level;
    m_found = int(std::count_if(m_selection.begin(), m_selection.end(),
                                [this](int32_t v) { return v >= m_level; }));
    Info->setText(QStringLiteral("Найдено статей - %1").arg(m_found));
    QPalette palette = Info->palette();
    palette.setColor(QPalette::WindowText, m_found == 0 ? QColor(Qt::red) : QColor(0, 128, 0));
    Info->setPalette(palette);
    showState();
}

void TFindVid::showState() {
    Button1->setEnabled(m_found != 0);
    Label3->setText(QStringLiteral("Выбраны: %1").arg(Rezult->count()));
}

void TFindVid::clearQuick() {
    if (Quick->text().isEmpty()) return;
    Quick->clear();
    VidList->viewport()->update();
}

void TFindVid::VidListItemChanged(QListWidgetItem* item) {
    const int row = VidList->row(item);
    if (row < 0 || size_t(row) >= m_ticked.size()) return;
    const bool on = item->checkState() == Qt::Checked;
    // itemChanged fires for any change to the item's data; only a real tick change goes on.
    if (on == m_ticked[size_t(row)]) return; // not a change of the tick
    m_ticked[size_t(row)] = on;
    // During Button3Click only m_ticked follows; Rezult and m_chosen are cleared together
    // afterwards and recomputed once.
    if (m_clearing) return;
    if (on) {
        Rezult->addItem(item->text());
        // m_chosen stays parallel to Rezult, so Rezult row i belongs to VidList row m_chosen[i].
        m_chosen.push_back(row);
        Rezult->setCurrentRow(Rezult->count() - 1);
    } else {
        const auto at = std::find(m_chosen.begin(), m_chosen.end(), row);
        if (at != m_chosen.end()) {
            // The Rezult item at the same position as the m_chosen entry is the one removed.
            delete Rezult->takeItem(int(at - m_chosen.begin()));
            m_chosen.erase(at);
        }
    }
    clearQuick();
    computeSelection();
}

void TFindVid::VidListDblClick(QListWidgetItem* item) {
    // On the check box its first click has toggled the tick already (the view swallows the
    // second), so a double click toggles once wherever it is.
    if (!item || m_doubleOnCheck) return;
    // m_doubleOnCheck was set by eventFilter when the viewport saw the double click, before the
    // view reported it here.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool TFindVid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == VidList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A handled key is consumed, so the list's own keyboard search does not move the row as
        // well.
        if (VidListKey(key->key(), key->text())) return true;
    }
    if (watched == VidList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        m_doubleOnCheck = false;
        if (QListWidgetItem* item = VidList->itemAt(at)) {
            // A view option shaped like the item's is enough for the style to report where its
            // check indicator lies.
            QStyleOptionViewItem opt;
            opt.initFrom(VidList);
            opt.rect = VidList->visualItemRect(item);
            opt.features =
                QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
            opt.text = item->text();
            m_doubleOnCheck =
                VidList->style()
                    ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, VidList)
                    .contains(at);
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TFindVid::VidListKey(int key, const QString& text) {
    if (key == Qt::Key_Backspace) {
        QString q = Quick->text();
        q.chop(1);
        Quick->setText(q);
    } else if (!text.isEmpty() && text.at(0) > QChar(' ') && text.at(0) != QChar(0x7f)) {
        Quick->setText(Quick->text() + text.toUpper());
    } else {
        return false; // moves, the space that ticks, Enter
    }
    // A character that no term continues with is dropped again.
    while (!Quick->text().isEmpty()) {
        const std::string prefix = quickText(*Quick);
        const auto at =
            std::find_if(m_gloss.entries.begin(), m_gloss.entries.end(),
                         [&](const GlossEntry& e) { return e.text.starts_with(prefix); });
        if (at != m_gloss.entries.end()) {
            // Recording the row means Timer1Timer does not take this move for one made by other
            // means.
            m_lastIndex = int(at - m_gloss.entries.begin());
            VidList->setCurrentRow(m_lastIndex);
            break;
        }
        QString q = Quick->text();
        q.chop(1);
        Quick->setText(q);
    }
    VidList->viewport()->update();
    return true;
}

void TFindVid::Del1Click() {
    const int pos = Rezult->currentRow();
    if (pos < 0 || size_t(pos) >= m_chosen.size()) return;
    if (QListWidgetItem* item = VidList->item(m_chosen[size_t(pos)]))
        item->setCheckState(Qt::Unchecked); // removes it from Rezult
    // The current row stays at the same position, or moves to the last row when the removed one
    // was last.
    if (Rezult->count() > 0) Rezult->setCurrentRow(std::min(pos, Rezult->count() - 1));
}

void TFindVid::Button3Click() {
    m_clearing = true;
    for (size_t t = 0; t < m_ticked.size(); ++t)
        if (m_ticked[t]) VidList->item(int(t))->setCheckState(Qt::Unchecked);
    m_clearing = false;
    Rezult->clear();
    m_chosen.clear();
    Quick->clear();
    VidList->setFocus();
    VidList->viewport()->update();
    computeSelection();
}

void TFindVid::Timer1Timer() {
    // Any other move to another item ends the type-ahead.
    const int current = VidList->currentRow();
    if (current != m_lastIndex) {
        m_lastIndex = current;
        clearQuick();
    }
    // Run on every tick, so Label3 and Button1 keep up with any change.
    showState();
}

void TFindVid::Button1Click() {
    // N1's Enter shortcut can fire while the button is disabled; without this check a search with
    // no match would be accepted.
    if (!Button1->isEnabled()) return;
    if (Form1) Form1->ShowExResult = Ann->isChecked();
    m_output.assign(m_selection.size(), 0);
    for (size_t i = 0; i < m_selection.size(); ++i)
        m_output[i] = m_selection[i] >= m_level ? 1 : 0;
    accept();
}

// ---- the command -------------------------------------------------------------------------

void TermSearchCommand() {
    if (!Form1) return;
    TForm1& form = *Form1;
    const size_t size = bookDocumentCount(form);
    std::vector<uint8_t> output(size, 0);
    TFindVid dialog(&form, size, output, form.BasePath(), QStringLiteral("Поиск по терминам"));
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<int32_t> documents;
    for (size_t i = 0; i < output.size(); ++i)
        if (output[i]) documents.push_back(int32_t(i + 1));
    HighlightInputs hits;
    hits.literals = dialog.chosenTerms();
    ShowResults(documents, hits);
}
