// Covers are decoration: a server that stalls or fails them never holds the book list or the
// card, shows no box, asks for each cover once per window and leaves one line in "error.txt";
// a cover is drawn scaled to fit its item, its aspect ratio kept.
#include "platform/paths.h"
#include "platform/text.h"
#include "shop/Kart.h"
#include "shop/Scrpsw.h"
#include "shop/Srclistprod.h"
#include "support/messagehook.h"
#include "windowshop.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>

using namespace std::string_literals;

namespace {

std::string record(const std::string& id, const std::string& cover) {
    return id + "\0Title "s + id + "\0"s + "2024\0"s + cover + "\0Author\0Dev\0"s;
}

std::string books(const std::vector<std::string>& records) {
    std::string out{char(records.size() & 0xFF), char(records.size() >> 8)};
    for (const auto& r : records)
        out += r;
    return out;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

size_t coverRequests(const MiniServer& s) {
    size_t n = 0;
    for (const auto& r : s.requests())
        n += r.find("loadimg.php") != std::string::npos;
    return n;
}

} // namespace

TEST_F(WindowShop, StallingCoversNeverHoldTheList) {
    MiniServer s(byScript({{"loadimg.php", [](const std::string&) { return MiniServer::stall(); }}}));
    at(s);
    Shop().Http1.TransferTimeout = 3; // a list that waits on its covers gives up by itself
    MessageRecorder r;
    {
        TSpisProd list(nullptr, books({record("1", "a.jpg"), record("2", "b.jpg")}));
        list.resize(600, 500);
        list.show();
        bool held = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { held = held || ShopRequestRunning(); });
        watch.start(5);
        EXPECT_TRUE(waitFor([&] { return coverRequests(s) >= 1; }));
        pump(200);
        // The list answers the keyboard while its cover is on its way, and draws a placeholder.
        QTest::keyClick(list.List, Qt::Key_Down);
        EXPECT_EQ(list.List->currentRow(), 1);
        EXPECT_EQ(list.cover(0), nullptr);
        list.List->viewport()->repaint();
        EXPECT_FALSE(held);
    } // closing the list ends the fetch under way
    EXPECT_TRUE(r.messages.empty()) << r.texts()[0];

    // The card opens at once and fills its cover in later.
    {
        const std::string card = "BIN=Desc\0page.htm\0Pub\0\x01"s + "11\0" "120\0\0" "1000\0"s;
        MiniServer shop(byScript({{"loadimg.php",
                                   [](const std::string&) { return MiniServer::stall(); }},
                                  {"getkart.php", fixed(card)},
                                  {"getstatus.php", fixed("BIN=1")}}));
        at(shop);
        auto kart = createKart(nullptr, {"5", "Title", "2024", "c.jpg", "Author", "Dev"});
        ASSERT_NE(kart, nullptr);
        EXPECT_EQ(kart->orderStatus(), 1);
        EXPECT_TRUE(kart->Img->pixmap().isNull());
        EXPECT_TRUE(waitFor([&] { return coverRequests(shop) >= 1; }));
    }
    EXPECT_TRUE(r.messages.empty()) << r.texts()[0];
}

TEST_F(WindowShop, FailingCoversAreAskedOnceAndLoggedOnce) {
    MiniServer s(fixed("<html>Not found</html>"));
    at(s);
    MessageRecorder r;
    TSpisProd list(nullptr, books({record("1", "a.jpg"), record("2", "b.jpg"),
                                   record("3", "a.jpg")}));
    list.resize(600, 700);
    list.show();
    const auto logged = [&] {
        std::string log;
        readFile("error.txt", log);
        return count(log, w1251("Обложка не получена"));
    };
    EXPECT_TRUE(waitFor([&] { return logged() >= 2; }));
    for (int i = 0; i < 5; ++i) { // repainting asks for nothing more
        list.List->viewport()->repaint();
        pump(40);
    }
    EXPECT_EQ(coverRequests(s), 2u);
    EXPECT_EQ(logged(), 2u);
    std::string log;
    ASSERT_TRUE(readFile("error.txt", log));
    EXPECT_NE(log.find(s.base() + "biblio/loadimg.php?filename=a%2ejpg"), std::string::npos)
        << log;
    EXPECT_TRUE(r.messages.empty()) << r.texts()[0];
}

TEST_F(WindowShop, CoversFitTheirItems) {
    // A 90 x 124 cover, taller than the 105-pixel item it belongs to, waiting in the cache.
    QImage red(90, 124, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    work.write("imgtmp/red.jpg", png.toStdString());
    MiniServer s(fixed("BIN="));
    at(s);
    MessageRecorder r;
    TSpisProd list(nullptr, books({record("1", "red.jpg"), record("2", "red.jpg")}));
    list.resize(600, 500);
    list.show();
    ASSERT_TRUE(waitFor([&] { return list.cover(0) && !list.cover(0)->isNull(); }));
    pump(50);
    const QImage shot = list.List->viewport()->grab().toImage();
    const auto isRed = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    int lastBottom = 0;
    for (int i = 0; i < 2; ++i) {
        const QRect item = list.List->visualItemRect(list.List->item(i));
        QRect box;
        for (int y = item.top(); y <= item.bottom(); ++y)
            for (int x = item.left(); x <= item.right(); ++x)
                if (isRed(x, y)) box |= QRect(x, y, 1, 1);
        ASSERT_FALSE(box.isEmpty()) << i;
        // The whole cover within the item, as tall as the item lets it be, not stretched.
        EXPECT_GE(box.height(), item.height() - 12) << i;
        EXPECT_LE(box.bottom(), item.bottom() - 1) << i;
        const double ratio = double(box.width()) / box.height();
        EXPECT_NEAR(ratio, 90.0 / 124.0, 0.05) << i << ": " << box.width() << "x" << box.height();
        lastBottom = item.bottom();
    }
    for (int y = lastBottom + 1; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ASSERT_FALSE(isRed(x, y)) << "below the items at " << x << "," << y;
    EXPECT_EQ(coverRequests(s), 0u); // the cache answered
    EXPECT_TRUE(r.messages.empty());
}
