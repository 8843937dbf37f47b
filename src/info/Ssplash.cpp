/*
 * Shows "splash.bmp" from the working folder in a frameless, modal window and accepts it after two
 * seconds through a single-shot timer. If the file is missing or cannot be loaded, the timer fires
 * after 1 ms instead. The picture sits in a label, and a sunken frame fills the same grid cell
 * over it.
 */
#include "info/Ssplash.h"

#include "platform/paths.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

TSplash::TSplash(QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
    setObjectName(QStringLiteral("Splash"));
    setModal(true);
    // This size is kept only when no picture loads; otherwise setFixedSize replaces it with the
    // picture's size.
    resize(432, 355);
    // The picture fills the window; the panel's double lowered bevel is drawn over its edge.
    Image = new QLabel(this);
    Image->setAlignment(Qt::AlignCenter);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);
    // The overlaid frame passes presses through to what lies under it.
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image, 0, 0);
    // Both widgets share cell (0, 0). The panel was created after the label, so it is drawn over
    // it.
    layout->addWidget(panel, 0, 0);

    Timer1.setSingleShot(true);
    Timer1.setInterval(2000);
    QImage picture;
    if (!isReadable("splash.bmp") ||
        !picture.load(QString::fromStdString(nativePath("splash.bmp")))) {
        Timer1.setInterval(1); // nothing to show: close at once
    } else {
        Image->setPixmap(QPixmap::fromImage(picture));
        setFixedSize(picture.size());
    }
    connect(&Timer1, &QTimer::timeout, this, &QDialog::accept);
    // The countdown starts here in the constructor, not when exec is called, so the two seconds
    // are counted from construction.
    Timer1.start();

    // Centring comes after the size is set, so the window is centred by its final size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}
