/*
 * Checks that saveFormPlacement and restoreFormPlacement carry a window's geometry, maximized or
 * full-screen state and focused control through a registry key, and that restore rejects or clamps
 * bad stored values. Each test opens a TempRegistry before touching the key. Saves happen while
 * the window is live, and restores run on a fresh Window before it is shown, so the restore alone
 * must produce the state. The helpers below write raw values straight into the key so restore can
 * be fed placements that saveFormPlacement would never write.
 */
#include "platform/formplacement.h"
#include "platform/registry.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Every test reads and writes this one key; the two-argument and three-argument calls share it.
const std::string kKey = "software\\talmaran\\book1";

// A window with two controls, so the focused one can be told apart.
struct Window : QWidget {
    // Both edits are children of the window, so they are deleted with it, and focusWidget() can be
    // compared to these pointers directly.
    QLineEdit* first = new QLineEdit(this);
    QLineEdit* second = new QLineEdit(this);
    Window() {
        first->setObjectName("first");
        second->setObjectName("second");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(first);
        layout->addWidget(second);
    }
};

// The primary screen's available area, which leaves out areas the window manager reserves;
// clamping is checked against this rectangle.
QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Writes the four integers directly, without saveFormPlacement, so the tests can store positions
// and sizes of their own choosing.
void writePlacement(int left, int top, int width, int height) {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger("Left", left);
    reg.WriteInteger("Top", top);
    reg.WriteInteger("Width", width);
    reg.WriteInteger("Height", height);
}

// A placement well inside the screen.
QRect inside() {
    // With an available area of 0,0 1920x1040 this gives 40,30 320x240, small enough to fit on any
    // screen.
    const QRect area = available();
    return {area.left() + 40, area.top() + 30, 320, 240};
}

} // namespace

TEST(FormPlacement, RoundTripsPositionSizeStateAndFocus) {
    TempRegistry reg;
    const QRect placed = inside();
    {
        Window w;
        w.setGeometry(placed);
        w.show();
        // Focus goes to the second edit because the first would likely get focus by default, so a
        // restore that ignored focus could still pass.
        w.second->setFocus();
        ASSERT_TRUE(saveFormPlacement(w, kKey));
        ASSERT_TRUE(saveFormPlacement(w, kKey, "TSrcRez."));
    }
    {
        Window w;
        // Restored before show(), so the geometry checked below comes from the stored values, not
        // from anything the window did itself.
        ASSERT_TRUE(restoreFormPlacement(w, kKey));
        w.show();
        EXPECT_EQ(w.geometry(), placed);
        EXPECT_FALSE(w.isMaximized());
        EXPECT_EQ(w.focusWidget(), w.second);
        // Maximized: the normal rectangle is kept for when the user restores the window.
        w.showMaximized();
        // Saved while maximized; the next block checks that both the maximized state and the
        // earlier normal rectangle come back.
        ASSERT_TRUE(saveFormPlacement(w, kKey));
    }
    Window w;
    ASSERT_TRUE(restoreFormPlacement(w, kKey));
    w.show();
    EXPECT_TRUE(w.isMaximized());
    // Leaving the maximized state must land on the stored normal rectangle, not on the
    // screen-sized one.
    w.showNormal();
    EXPECT_EQ(w.geometry(), placed);

    // Another window's values under the same key were not disturbed.
    Window other;
    ASSERT_TRUE(restoreFormPlacement(other, kKey, "TSrcRez."));
    EXPECT_EQ(other.geometry(), placed);
    // The window was never shown, so the state flag is read instead of isMaximized().
    EXPECT_FALSE(other.windowState() & Qt::WindowMaximized);
}

TEST(FormPlacement, FullScreenKeepsThePlacementBeforeIt) {
    TempRegistry reg;
    const QRect placed = inside();
    {
        Window w;
        w.setGeometry(placed);
        w.showFullScreen();
        ASSERT_TRUE(w.isFullScreen());
        // The platform applies full screen asynchronously, so events are processed up to 50 times
        // until the geometry moves away from placed.
        for (int i = 0; i < 50 && w.geometry() == placed; ++i) // the platform resizes it later
            QCoreApplication::processEvents();
        // Unless the geometry really changed, the save below would not prove that the
        // pre-full-screen rectangle is what gets stored.
        ASSERT_NE(w.geometry(), placed);
        ASSERT_TRUE(saveFormPlacement(w, kKey));
    }
    Window w;
    ASSERT_TRUE(restoreFormPlacement(w, kKey));
    w.show();
    // The stored rectangle is the one from before full screen, and the window comes back in the
    // normal state.
    EXPECT_EQ(w.geometry(), placed);
    EXPECT_FALSE(w.isMaximized());
}

TEST(FormPlacement, ClampsToTheScreen) {
    TempRegistry reg;
    const QRect area = available();
    struct Row {
        const char* what;
        QRect saved;
    };
    // For example, in the last row the width is area.width() + 500, so the restored width must
    // equal area.width(); the first two rows are only moved back onto the screen.
    const Row rows[] = {
        {"far right and below", QRect(area.right() + 5000, area.bottom() + 3000, 300, 200)},
        {"far left and above", QRect(area.left() - 5000, area.top() - 3000, 300, 200)},
        {"larger than the screen",
         QRect(area.left() - 10, area.top() - 10, area.width() + 500, area.height() + 400)},
    };
    for (const Row& r : rows) {
        // Each row overwrites all four values, so the rows do not depend on each other.
        writePlacement(r.saved.x(), r.saved.y(), r.saved.width(), r.saved.height());
        Window w;
        ASSERT_TRUE(restoreFormPlacement(w, kKey)) << r.what;
        // The whole rectangle, not just its corner, must lie inside the available area.
        EXPECT_TRUE(area.contains(w.geometry())) << r.what;
        EXPECT_EQ(w.width(), std::min(r.saved.width(), area.width())) << r.what;
        EXPECT_EQ(w.height(), std::min(r.saved.height(), area.height())) << r.what;
    }
}

TEST(FormPlacement, MissingOrDamagedValuesKeepTheDefault) {
    TempRegistry reg;
    Window w;
    const QRect initial(10, 20, 200, 150);
    w.setGeometry(initial);
    // With no key at all, restore reports failure and leaves the geometry alone.
    EXPECT_FALSE(restoreFormPlacement(w, kKey)); // no key at all
    struct Row {
        const char* what;
        int left, top, width, height;
    };
    const Row rows[] = {
        {"zero width", 10, 10, 0, 100},
        {"negative height", 10, 10, 100, -5},
        {"absurd size", 10, 10, 100, INT32_MAX},
        {"absurd position", INT32_MIN, 10, 100, 100},
    };
    for (const Row& r : rows) {
        writePlacement(r.left, r.top, r.width, r.height);
        // Each of these rows must be refused as a whole: restore returns false and none of the
        // four values is applied, partly or clamped.
        EXPECT_FALSE(restoreFormPlacement(w, kKey)) << r.what;
        EXPECT_EQ(w.geometry(), initial) << r.what;
    }
    // Valid values first, so that the two failures below come only from the Width value.
    writePlacement(10, 10, 100, 100);
    TRegistry damaged(HKEY_CURRENT_USER);
    ASSERT_TRUE(damaged.OpenKey(kKey, false));
    ASSERT_TRUE(damaged.WriteString("Width", "100")); // not a DWORD
    EXPECT_FALSE(restoreFormPlacement(w, kKey));
    // A value that is simply missing also fails the restore; all four values are needed.
    ASSERT_TRUE(damaged.DeleteValue("Width"));
    EXPECT_FALSE(restoreFormPlacement(w, kKey));
    EXPECT_EQ(w.geometry(), initial);
}
