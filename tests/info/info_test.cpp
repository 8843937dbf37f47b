// The splash window's size, the about window's shape, click spot and hidden shortcuts, and the
// developer window.
#include "info/Mmy.h"
#include "info/Srcnewabout.h"
#include "info/Ssplash.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Runs action and reports whether a developer window opened modally meanwhile (it is closed).
bool opensDeveloper(const std::function<void()>& action) {
    // Set by the timer callback and read after action returns; the callback captures it by
    // reference.
    bool opened = false;
    // A zero-interval single shot runs on the next pass of any event loop. If action opens a modal
    // TMy, that dialog's own loop runs this callback while the window is up, and reject() lets its
    // exec() return so action can finish.
    QTimer::singleShot(0, [&] {
        if (auto* my = qobject_cast<TMy*>(QApplication::activeModalWidget())) {
            opened = true;
            my->reject();
        }
    });
    action();
    // When no modal window opened, the pending timer fires here instead, finds no TMy and leaves
    // opened false, so no callback is left over for a later test.
    QApplication::processEvents();
    return opened;
}

} // namespace

TEST(Splash, TakesExactlyThePicturesSize) {
    TempDir dir;
    const QString previous = QDir::currentPath();
    // Each TSplash takes splash.bmp from the working directory, so the test moves into an empty
    // temporary folder; the previous path is restored after the loop.
    QDir::setCurrent(QString::fromStdString(dir.path()));
    {
        TSplash none(nullptr); // no splash.bmp: closes at once
        // With no picture the timer is set to 1 ms so the window closes at once; a found picture
        // gives the 2000 ms checked in the loop.
        EXPECT_EQ(none.Timer1.interval(), 1);
    }
    // The sizes differ in width, height and proportion, so a fixed-size window or one that follows
    // only one side fails at least one case.
    for (QSize size : {QSize(300, 200), QSize(432, 355), QSize(640, 90)}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        ASSERT_TRUE(picture.save(QString::fromStdString(dir.file("splash.bmp")), "BMP"));
        TSplash splash(nullptr);
        splash.show();
        // Lets the pending show and resize events run before the size is read.
        QApplication::processEvents();
        EXPECT_EQ(splash.size(), size);
        EXPECT_EQ(splash.Timer1.interval(), 2000);
    }
    QDir::setCurrent(previous);
}

TEST(About, ShapedFromItsPicture) {
    TNewAbout about(nullptr);
    EXPECT_EQ(about.size(), QSize(295, 371));
    EXPECT_EQ(about.Picture.size(), QSize(295, 371));
    const QRegion shape = about.mask();
    // The mask leaves out both far corners, (0, 0) and (294, 370), and holds the centre (147,
    // 185), half of 294 by 370.
    EXPECT_FALSE(shape.contains(QPoint(0, 0))); // a magenta corner
    EXPECT_FALSE(shape.contains(QPoint(294, 370)));
    EXPECT_TRUE(shape.contains(QPoint(147, 185)));
    // The close button covers x 270..283 and y 6..19, so (280, 10) below lies on it and (280, 40)
    // lies under it.
    EXPECT_EQ(about.But->geometry(), QRect(270, 6, 14, 14));
    EXPECT_TRUE(about.CaptionRgn.contains(QPoint(10, 49)));
    EXPECT_FALSE(about.CaptionRgn.contains(QPoint(280, 10))); // the close button's corner
    EXPECT_TRUE(about.CaptionRgn.contains(QPoint(280, 40)));
    // Row 49 is in the caption and row 50 is not, so at x = 10 the caption is rows 0 to 49.
    EXPECT_FALSE(about.CaptionRgn.contains(QPoint(10, 50)));
}

TEST(About, ClickSpotOpensTheDeveloperWindow) {
    const struct {
        QPoint at;
        bool opens;
    } cases[] = {{{255, 83}, true},  {{257, 85}, true},  {{253, 81}, true},
                 {{258, 83}, false}, {{255, 86}, false}, {{252, 83}, false}};
    // The true cases lie within 2 pixels of (255, 83) and each false one is 3 pixels off along one
    // axis, so the spot spans x 253..257 and reaches y 85 at most.
    for (const auto& c : cases) {
        // The static test and a real click are checked at the same point, so the mouse handler and
        // isDeveloperSpot must agree.
        EXPECT_EQ(TNewAbout::isDeveloperSpot(c.at), c.opens) << c.at.x() << "," << c.at.y();
        TNewAbout about(nullptr);
        about.show();
        EXPECT_EQ(opensDeveloper([&] { QTest::mouseClick(&about, Qt::LeftButton, {}, c.at); }),
                  c.opens)
            << c.at.x() << "," << c.at.y();
    }
}

TEST(About, HiddenShortcutsAndCloseButton) {
    {
        TNewAbout about(nullptr);
        about.show();
        // keyClick sends the event to the widget but does not activate it; the window is made
        // active so a shortcut bound to it can fire.
        QApplication::setActiveWindow(&about);
        EXPECT_TRUE(opensDeveloper(
            [&] { QTest::keyClick(&about, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier); }));
        // Closing the developer window leaves the about window open; only Escape hides it, with
        // the Rejected result.
        EXPECT_TRUE(about.isVisible());
        QTest::keyClick(&about, Qt::Key_Escape);
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Rejected);
    }
    TNewAbout about(nullptr);
    about.show();
    about.But->click();
    EXPECT_FALSE(about.isVisible());
}

TEST(About, DragByTheCaption) {
    TNewAbout about(nullptr);
    about.show();
    const QPoint start = about.pos();
    // The press at (40, 20) and the move to (70, 45) are both inside the caption, so the window
    // moves by 70 - 40 = 30 and 45 - 20 = 25.
    QTest::mousePress(&about, Qt::LeftButton, {}, QPoint(40, 20));
    // Built by hand so the move carries the held left button in its buttons state.
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 45), about.mapToGlobal(QPointF(70, 45)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&about, &move);
    QTest::mouseRelease(&about, Qt::LeftButton, {}, QPoint(70, 45));
    EXPECT_EQ(about.pos(), start + QPoint(30, 25));
    // Below the caption a press does not drag.
    const QPoint now = about.pos();
    // Row 200 is below the caption, which ends at row 49, so this press starts no drag.
    QTest::mousePress(&about, Qt::LeftButton, {}, QPoint(40, 200));
    QMouseEvent move2(QEvent::MouseMove, QPointF(90, 250), about.mapToGlobal(QPointF(90, 250)),
                      Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&about, &move2);
    EXPECT_EQ(about.pos(), now);
}

TEST(Developer, CaptionTextAndButton) {
    TMy my(nullptr);
    EXPECT_EQ(my.windowTitle(), QStringLiteral("Разработчик"));
    EXPECT_EQ(my.GroupBox1->title(),
              QStringLiteral("Разработчик программной оболочки и конвертеров:"));
    EXPECT_TRUE(my.Button1->isDefault());
    EXPECT_EQ(my.Button1->text(), QStringLiteral("ОК"));
    my.show();
    // Escape rejects and hides the dialog, so it is shown again before the button is tried.
    QTest::keyClick(&my, Qt::Key_Escape); // the cancel button's key
    EXPECT_FALSE(my.isVisible());
    my.show();
    my.Button1->click();
    EXPECT_EQ(my.result(), QDialog::Accepted);
}
