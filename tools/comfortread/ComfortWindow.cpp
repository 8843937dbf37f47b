/*
 * Shows the book's plain text one page at a time in a centred column. The constructor splits the
 * text into paragraphs at line breaks. paragraph lays each one out on demand with QTextLayout and
 * caches its lines; lineAt and step move between those lines, and pageEnd measures how many fit
 * below m_top. Painting, the page moves and pageText all walk the same lines from m_top to
 * pageEnd, so they agree on what a page holds. m_top, a byte offset, is the only reading position,
 * and keep writes it with the type size after page moves, type changes and on close.
 */
#include "ComfortWindow.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTextOption>
#include <QWheelEvent>
#include <algorithm>

namespace {

const QColor kPaper(0xf6, 0xf0, 0xe1);
const QColor kInk(0x2b, 0x26, 0x1e);
const QColor kFaint(0xa8, 0x9f, 0x8c);

} // namespace

ComfortWindow::ComfortWindow(const ComfortArgs& args, QWidget* parent)
    : QWidget(parent), m_userFolder(args.userFolder) {
    setWindowTitle(QStringLiteral("Комфортное чтение"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    std::string bytes;
    // The size limit keeps every offset within int, the type used by m_paraStart and Line.
    m_loaded = readFile(args.bookText, bytes) && bytes.size() < size_t(INT32_MAX);
    if (!m_loaded) return;
    m_text =
        toQString(bytes); // one character per byte: offsets in the text are offsets in the file
    // Each '\n' ends a paragraph, a '\r' before it is left out of the length, and a final line
    // break adds no empty paragraph; e.g. "ab\r\ncd\n" gives starts 0 and 4, both of length 2.
    // Empty text still yields one empty paragraph at 0.
    for (int at = 0; at <= int(bytes.size());) {
        int end = int(bytes.find('\n', size_t(at)));
        if (end < 0) end = int(bytes.size());
        int length = end - at;
        if (length > 0 && bytes[size_t(end - 1)] == '\r') --length;
        if (end == int(bytes.size()) && length == 0 && at > 0) break; // no empty last line
        m_paraStart.push_back(at);
        m_paraLength.push_back(length);
        at = end + 1;
    }
    const KeptPlace kept = readKeptPlace(m_userFolder);
    // A kept size of 0 gives the default; any other kept size is clamped to
    // kMinTypeSize..kMaxTypeSize.
    m_typeSize =
        kept.typeSize ? std::clamp(kept.typeSize, kMinTypeSize, kMaxTypeSize) : kDefaultTypeSize;
    m_font = QFont(QStringLiteral("Liberation Serif"));
    m_font.setPointSize(m_typeSize);
    const auto token = tokenOffset(args.token, (long long)bytes.size());
    // A token takes precedence over the kept place, and a kept position past the end is cut to the
    // text length.
    m_top = token ? *token : std::min<long long>(kept.position, (long long)bytes.size());
    // The page begins with the line that holds this place once the window has its size.
    if (token) keep();
}

ComfortWindow::~ComfortWindow() = default;

QRect ComfortWindow::column() const {
    // A comfortable line holds some sixty-five characters; the rest of the width stays paper.
    const QFontMetricsF metrics(m_font);
    // E.g. an 800-pixel-high window gives a margin of 57 (800 / 14); with an average character
    // width of 10, the column is 650 wide unless the window is narrower than 650 + 2 × 57.
    const int margin = std::max(24, height() / 14);
    const int best = int(metrics.averageCharWidth() * 65);
    const int w = std::max(100, std::min(width() - 2 * margin, best));
    // The space below the column is twice the larger of the margin and a line height, which leaves
    // room for the percentage that paintEvent draws under col.bottom().
    const int bottom = std::max(margin, int(metrics.height()));
    return QRect((width() - w) / 2, margin, w, std::max(50, height() - margin - bottom * 2));
}

ComfortWindow::Paragraph& ComfortWindow::paragraph(int i) {
    auto it = m_layouts.find(i);
    if (it != m_layouts.end()) return it->second;
    // Dropping the whole cache past 4000 entries bounds memory, but it invalidates every reference
    // returned earlier; each use here therefore calls paragraph() again instead of holding one
    // across calls.
    if (m_layouts.size() > 4000) m_layouts.clear(); // far-away pages are laid out again
    Paragraph& p = m_layouts[i];
    const int start = m_paraStart[size_t(i)];
    p.layout = std::make_unique<QTextLayout>(m_text.mid(start, m_paraLength[size_t(i)]), m_font);
    QTextOption option(Qt::AlignLeft); // no hyphenation: justified large type leaves wide gaps
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.layout->setTextOption(option);
    const qreal width = column().width();
    const qreal spacing = QFontMetricsF(m_font).lineSpacing();
    p.layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = p.layout->createLine(); line.isValid(); line = p.layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // Each Line stores its offset in the whole text (paragraph start plus offset within the
        // paragraph), so page positions are byte offsets in the file.
        p.lines.push_back({start + line.textStart(), line.height()});
    }
    p.layout->endLayout();
    // An empty paragraph yields no layout lines, so it gets one line of plain spacing; this keeps
    // blank lines visible and gives lineAt a line to land on.
    if (p.lines.empty()) p.lines.push_back({start, spacing});
    p.lines.back().height += spacing * 0.35; // a little air after each paragraph
    return p;
}

ComfortWindow::At ComfortWindow::lineAt(long long offset) {
    // upper_bound finds the first paragraph starting after offset, and the one before it holds
    // offset; e.g. starts 0, 4, 9 with offset 6 give paragraph 1, then its last line starting at
    // or before 6.
    auto it = std::upper_bound(m_paraStart.begin(), m_paraStart.end(), offset);
    const int para = std::max(0, int(it - m_paraStart.begin()) - 1);
    const Paragraph& p = paragraph(para);
    int line = 0;
    while (line + 1 < int(p.lines.size()) && p.lines[size_t(line + 1)].start <= offset)
        ++line;
    return {para, line};
}

bool ComfortWindow::step(At& at, int direction) {
    if (direction > 0) {
        if (at.line + 1 < int(paragraph(at.paragraph).lines.size())) {
            ++at.line;
            return true;
        }
        if (at.paragraph + 1 >= int(m_paraStart.size())) return false;
        at = {at.paragraph + 1, 0};
        return true;
    }
    if (at.line > 0) {
        --at.line;
        return true;
    }
    if (at.paragraph == 0) return false;
    at.paragraph -= 1;
    // Moving back into a paragraph lands on its last line, laying that paragraph out if needed.
    at.line = int(paragraph(at.paragraph).lines.size()) - 1;
    return true;
}

// Adds line heights from m_top's line onward and returns the start of the first line that would
// not fit, or the text length when the book ends first. The first line always counts, so even one
// taller than the column still moves paging on. E.g. with a room of 600 and lines of 40, 15 lines
// fit and the 16th's start is returned.
long long ComfortWindow::pageEnd() {
    if (m_paraStart.empty()) return 0;
    const qreal room = column().height();
    At at = lineAt(m_top);
    qreal used = 0;
    for (;;) {
        used += paragraph(at.paragraph).lines[size_t(at.line)].height;
        if (!step(at, 1)) return m_text.size();
        const qreal next = paragraph(at.paragraph).lines[size_t(at.line)].height;
        if (used + next > room) return paragraph(at.paragraph).lines[size_t(at.line)].start;
    }
}

void ComfortWindow::nextPage() {
    const long long end = pageEnd();
    // On the last page pageEnd returns the text length, so the page stays.
    if (end >= m_text.size()) return;
    m_top = end;
    keep();
    update();
}

void ComfortWindow::previousPage() {
    if (m_paraStart.empty()) return;
    // The lines before the page, back as far as they fill one.
    const qreal room = column().height();
    At at = lineAt(m_top);
    // At the book's first line there is nothing before it, so neither the page nor the kept place
    // changes.
    if (!step(at, -1)) return;
    qreal used = paragraph(at.paragraph).lines[size_t(at.line)].height;
    At top = at;
    while (step(at, -1)) {
        const qreal h = paragraph(at.paragraph).lines[size_t(at.line)].height;
        if (used + h > room) break;
        used += h;
        top = at;
    }
    // The new top is wherever a full column of earlier lines begins, so paging back need not
    // retrace the pages seen going forward.
    m_top = paragraph(top.paragraph).lines[size_t(top.line)].start;
    keep();
    update();
}

void ComfortWindow::toStart() {
    m_top = 0;
    keep();
    update();
}

void ComfortWindow::toEnd() {
    // Turns pages forward until the last one, so the final page starts where forward paging would
    // put it; this lays out every paragraph on the way.
    for (long long end = pageEnd(); end < m_text.size(); end = pageEnd())
        m_top = end;
    keep();
    update();
}

void ComfortWindow::changeTypeSize(int steps) {
    // Each step is 2 points; e.g. 22 with +1 gives 24, while 48 with +1 stays 48 and returns
    // without a new layout or a write.
    const int size = std::clamp(m_typeSize + 2 * steps, kMinTypeSize, kMaxTypeSize);
    if (size == m_typeSize) return;
    m_typeSize = size;
    m_font.setPointSize(size);
    relayout();
    keep();
}

void ComfortWindow::relayout() {
    // Layouts depend on the font and the column width, so all are dropped; m_top then moves back
    // to the start of the line now holding it, so the page starts on a line boundary.
    m_layouts.clear();
    if (!m_paraStart.empty()) {
        const At at = lineAt(m_top);
        m_top = paragraph(at.paragraph).lines[size_t(at.line)].start;
    }
    update();
}

QString ComfortWindow::pageText() {
    QStringList lines;
    if (m_paraStart.empty()) return {};
    const long long end = pageEnd();
    At at = lineAt(m_top);
    do {
        const Paragraph& p = paragraph(at.paragraph);
        const QTextLine line = p.layout->lineAt(at.line);
        const int start = p.lines[size_t(at.line)].start;
        if (start >= end) break;
        // Lines are trimmed of the spaces left at wraps; a line without a valid QTextLine becomes
        // an empty string.
        lines << (line.isValid() ? m_text.mid(start, line.textLength()).trimmed() : QString());
    } while (step(at, 1));
    return lines.join(QLatin1Char('\n'));
}

void ComfortWindow::keep() {
    writeKeptPlace(m_userFolder, {m_top, m_typeSize});
}

void ComfortWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kPaper);
    if (!m_loaded) {
        painter.setPen(kInk);
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("Текст книги не удалось прочитать"));
        return;
    }
    if (m_paraStart.empty()) return;
    const QRect col = column();
    const long long end = pageEnd();
    painter.setPen(kInk);
    At at = lineAt(m_top);
    qreal y = col.top();
    do {
        Paragraph& p = paragraph(at.paragraph);
        if (p.lines[size_t(at.line)].start >= end) break;
        const QTextLine line = p.layout->lineAt(at.line);
        // Each QTextLine was positioned at its y within the paragraph, so subtracting line.y()
        // places it at the running y of the column.
        if (line.isValid()) line.draw(&painter, QPointF(col.left(), y - line.y()));
        y += p.lines[size_t(at.line)].height;
    } while (step(at, 1));
    // The one sign of where the reader is: how far into the book, in small faint type.
    QFont small = m_font;
    small.setPointSize(std::max(9, m_typeSize / 2));
    painter.setFont(small);
    painter.setPen(kFaint);
    // end is at most the text length, so the value runs from 0 to 100; e.g. end 30000 in 120000
    // bytes shows 25 %.
    const int percent = m_text.isEmpty() ? 100 : int(end * 100 / m_text.size());
    painter.drawText(QRect(0, col.bottom(), width(), height() - col.bottom()), Qt::AlignCenter,
                     QStringLiteral("%1 %").arg(percent));
}

void ComfortWindow::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        nextPage();
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_Backspace:
        previousPage();
        break;
    case Qt::Key_Home:
        toStart();
        break;
    case Qt::Key_End:
        toEnd();
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        changeTypeSize(1);
        break;
    case Qt::Key_Minus:
        changeTypeSize(-1);
        break;
    case Qt::Key_0:
        // Returns to the default size: the difference is halved because each step is 2 points,
        // e.g. 30 gives -4 steps, back to 22.
        if (ctrl) changeTypeSize((kDefaultTypeSize - m_typeSize) / 2);
        break;
    case Qt::Key_F11:
        isFullScreen() ? showNormal() : showFullScreen();
        break;
    case Qt::Key_Escape:
    case Qt::Key_Q:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ComfortWindow::wheelEvent(QWheelEvent* event) {
    // One notch turns one page; with Ctrl it changes the type size.
    m_wheel += event->angleDelta().y();
    // Small deltas from fine-grained wheels add up in m_wheel until they reach 120, and the
    // remainder carries over to the next event. A positive y goes back a page.
    while (std::abs(m_wheel) >= 120) {
        const int dir = m_wheel > 0 ? 1 : -1;
        m_wheel -= dir * 120;
        if (event->modifiers() & Qt::ControlModifier)
            changeTypeSize(dir);
        else if (dir > 0)
            previousPage();
        else
            nextPage();
    }
    event->accept();
}

void ComfortWindow::resizeEvent(QResizeEvent*) {
    relayout();
}

void ComfortWindow::closeEvent(QCloseEvent* event) {
    // The place is written only when the text was read, so a failed load does not overwrite the
    // kept place with offset 0.
    if (m_loaded) keep();
    event->accept();
}
