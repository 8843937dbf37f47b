// Pictures of the e-library windows on the demo shop, for looking at: with SHOP_SCREENSHOTS set
// to a folder, the settings dialog, the rubric tree, a book list with covers and the filter
// dialog are saved there as PNG files. Without it the test does nothing.
#include "shop/Scrpsw.h"
#include "shop/Srcfk.h"
#include "shop/Srcgtpass.h"
#include "shop/Srclistprod.h"
#include "shop/Srcrubs.h"
#include "shop/Srctreekat.h"
#include "shop/booklist.h"
#include "shop/filter.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"
#include "shopserver.h"
#include "support/messagehook.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Runs the event loop in 10 ms rounds, so 400 gives 40 rounds and a value under 10 runs none; the
// sleeps give network replies and painting time to arrive.
void pump(int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

// Brings the window to the front and lets it paint for 400 ms, then saves the widget's own pixels
// as folder/name; the expectation fails if the PNG cannot be written.
void save(QWidget& w, const QString& folder, const char* name) {
    w.show();
    w.raise();
    w.activateWindow();
    pump(400);
    EXPECT_TRUE(w.grab().save(folder + "/" + name));
}

} // namespace

TEST(ShopScreens, SettingsTreeListAndFilter) {
    const QString folder = qEnvironmentVariable("SHOP_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "SHOP_SCREENSHOTS not set";
    ShopServerProcess server;
    TempDir work;
    // The shop's files go into a temporary working folder instead of the real one.
    QDir::setCurrent(QString::fromStdString(work.path()));
    // Points the shop at the demo server, and marks the settings as already loaded.
    Shop().hosts.shop = server.base();
    Shop().settingsLoaded = true;
    MessageRecorder r;

    {
        TPassForm d(nullptr);
        d.User->setText(QStringLiteral("reader@example.org"));
        d.Pass->setText(QStringLiteral("secret"));
        d.Pass1->setText(QStringLiteral("secret"));
        d.Check->setChecked(true);
        // The handler is called after the box is ticked, as a click would call it, and before the
        // proxy fields are filled in.
        d.CheckClick();
        d.proxy->setText(QStringLiteral("10.0.0.1"));
        d.port->setText(QStringLiteral("3128"));
        save(d, folder, "settings.png");
    }
    {
        TRubs rubs(nullptr);
        rubs.TreeKat1->ListRubr->expandAll();
        // The iterator walks the expanded tree depth first and stops at the first item with no
        // children; if there is none, nothing is selected.
        QTreeWidgetItemIterator it(rubs.TreeKat1->ListRubr);
        for (; *it; ++it)
            if ((*it)->childCount() == 0) break;
        if (*it) rubs.TreeKat1->ListRubr->setCurrentItem(*it);
        save(rubs, folder, "rubrics.png");
    }
    {
        std::optional<std::string> payload;
        // The payload stays empty when the request fails, and the assertion then ends the test.
        ShopRequest(shopUrl("biblio/getdisks.php?dop=0&wh=&hv=" + shopEncode(kHavingClause)),
                    payload);
        ASSERT_TRUE(payload);
        TSpisProd list(nullptr, *payload);
        list.setWindowTitle(QStringLiteral("Каталог. Список доступных книг"));
        list.resize(760, 620);
        save(list, folder, "booklist.png");
        pump(1500); // the covers arrive after the first painting
        // Writes over the first picture under the same name, now with the covers painted.
        save(list, folder, "booklist.png");
    }
    {
        TFiltrKnig f(nullptr);
        f.Kats->ListRubr->expandAll();
        // The first publisher is ticked only when the list has one.
        if (f.Izds->count() > 0) f.Izds->item(0)->setCheckState(Qt::Checked);
        f.Nazv->setText(QStringLiteral("АЛГЕБРА"));
        save(f, folder, "filter.png");
    }
}
