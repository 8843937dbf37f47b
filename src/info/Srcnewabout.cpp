/*
 * Draws the about window entirely from one picture resource: the picture gives the window its size
 * and mask, and its width sets the drag band. A painted close button and two shortcut actions held
 * by the window either reject the dialog or open the developer window. The three mouse handlers
 * share m_dragging and m_dragOffset: a press sets them, a move uses them, and a release clears
 * them.
 */
#include "info/Srcnewabout.h"

#include "info/Mmy.h"
#include "platform/text.h"

#include <QAction>
#include <QBitmap>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

namespace {

// The close button's glyph: a small cross.
QIcon crossGlyph() {
    QPixmap glyph(10, 10);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(1.5, 1.5), QPointF(8.5, 8.5));
    p.drawLine(QPointF(8.5, 1.5), QPointF(1.5, 8.5));
    return QIcon(glyph);
}

} // namespace

TNewAbout::TNewAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("NewAbout"));
    setModal(true);
    Picture = QPixmap(QStringLiteral(":/info/about.bmp"));
    setFixedSize(Picture.size());
    // Only pixels of exactly (255, 0, 255) are cut out of the window's shape.
    setMask(Picture.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    const int w = width();
    // The band is the top 50 pixels across the full width, minus the 30 by 30 square at the top
    // right, so a press in that corner does not start a drag.
    CaptionRgn = QRegion(0, 0, w, 50).subtracted(QRegion(w - 30, 0, 30, 30));

    But = new QToolButton(this);
    But->setObjectName(QStringLiteral("But"));
    But->setAutoRaise(true);
    But->setGeometry(270, 6, 14, 14);
    But->setIcon(crossGlyph());
    But->setIconSize(QSize(10, 10));
    But->setFocusPolicy(Qt::NoFocus);
    But->setStyleSheet(QStringLiteral("QToolButton { border: none; }"
                                      "QToolButton:hover { background: rgba(255,255,255,60); }"));
    connect(But, &QToolButton::clicked, this, &QDialog::reject);

    PopupMenu1 = new QMenu(this);
    Close1 = PopupMenu1->addAction(toQString(w1251("Закрыть")));
    Close1->setShortcut(QKeySequence(Qt::Key_Escape));
    N1 = PopupMenu1->addAction(QStringLiteral("1"));
    N1->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    // With a window context, Esc and Ctrl+Alt+D work whenever this window is active, even though
    // the menu never opens.
    for (QAction* a : {Close1, N1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // the menu is never shown; the window carries the shortcuts
    }
    connect(Close1, &QAction::triggered, this, &QDialog::reject);
    connect(N1, &QAction::triggered, this, &TNewAbout::N1Click);

    // Centred on the primary screen. Without a screen, the window stays where Qt placed it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

bool TNewAbout::isDeveloperSpot(QPoint p) {
    // A 5 by 5 pixel square centred on (255, 83), covering x 253 to 257 and y 81 to 85.
    return std::abs(p.x() - 255) <= 2 && std::abs(p.y() - 83) <= 2;
}

void TNewAbout::N1Click() {
    // Its owner is the about window, and exec blocks until it closes, after which the about window
    // is still open.
    TMy developer(this);
    developer.exec();
}

void TNewAbout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Anchored at the bottom right. Because the window is fixed to the picture's size, this is the
    // point (0, 0).
    p.drawPixmap(width() - Picture.width(), height() - Picture.height(), Picture);
}

void TNewAbout::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton) return;
    if (isDeveloperSpot(at)) {
        N1Click();
    } else if (CaptionRgn.contains(at)) {
        m_dragging = true;
        // The offset keeps the pressed point under the cursor. For example, a press at global
        // (500, 300) with the window at (400, 250) gives (100, 50), and a cursor at (520, 310)
        // then moves the window to (420, 260).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
}

void TNewAbout::mouseMoveEvent(QMouseEvent* event) {
    // The window moves only while the left button is still held, even if the release was never
    // seen.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void TNewAbout::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
}
