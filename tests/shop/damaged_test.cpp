// Damaged and missing answers through the real window code: each gives the message the user is
// owed, and never a crash.
#include "miniserver.h"
#include "modal.h"
#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/Srcfk.h"
#include "shop/Srclistprod.h"
#include "shop/Srcrubs.h"
#include "shop/Srctreekat.h"
#include "shop/booklist.h"
#include "shop/shopstate.h"
#include "support/messagehook.h"
#include "support/testenv.h"

#include <QDir>
#include <QListWidget>
#include <QThread>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// Writes "BIN=" and then the count as two bytes, low byte first, ahead of the records; -1 becomes
// 0xFFFF and 500 becomes 0xF4 0x01, so damaged counts can be built straight from an int.
std::string books(int16_t count, const std::string& records) {
    return "BIN=" + std::string{char(uint16_t(count) & 0xFF), char(uint16_t(count) >> 8)} + records;
}

// Each test runs with a fresh temporary folder as the current directory, so error.txt and the
// imgtmp cache are created there and start empty.
struct Damaged : ::testing::Test {
    TempDir work;
    QString previous = QDir::currentPath();
    void SetUp() override {
        QDir::setCurrent(QString::fromStdString(work.path()));
        Shop().settings = ShopSettings{};
        Shop().settingsLoaded = Shop().signedIn = true;
        Shop().Http1.ConnectTimeout = 2;
        // A one-second transfer timeout lets the silent server's row fail quickly instead of
        // waiting out the 60 seconds restored below.
        Shop().Http1.TransferTimeout = 1;
        // Applied after the settings reset, so the exchanges follow the default settings' proxy
        // choice.
        applyProxySettings();
    }
    void TearDown() override {
        QDir::setCurrent(previous);
        // Restores fixed values rather than whatever was set before SetUp.
        Shop().Http1.ConnectTimeout = 20;
        Shop().Http1.TransferTimeout = 60;
    }
    // Every shop request that follows goes to this local server.
    void at(const MiniServer& s) { Shop().hosts.shop = s.base(); }
};

// No proxy is set: the message does not send the user to its settings.
const std::string kConnection = "Соединение установить не удалось";

} // namespace

TEST_F(Damaged, AnswerWithoutMarkerIsLoggedAndReported) {
    MiniServer s([](const std::string&) { return MiniServer::ok("<b>Fatal error</b>"); });
    at(s);
    MessageRecorder r;
    N57Click();
    N57Click();
    // Each click gives two messages, the script error and then the empty cart, so two clicks give
    // four.
    ASSERT_EQ(r.messages.size(), 4u);
    const std::string log = "Непредвиденная ошибка,см.файл error.txt";
    EXPECT_EQ(r.texts(), (std::vector<std::string>{log, "Корзина пуста", log, "Корзина пуста"}));
    EXPECT_EQ(cp1251ToUtf8(r.messages[0].caption), "Выполнение скрипта");
    const std::string text = work.read("error.txt");
    const std::string heading =
        w1251("\r\nОшибка скрипта \"") + s.base() +
        "biblio/korzina.php?em=&ps=***" + w1251("\" - 0\r\n<b>Fatal error</b>");
    // One heading is appended per click, with the password shown as *** and 0 after the quoted
    // address.
    EXPECT_EQ(text, heading + heading);
}

TEST_F(Damaged, FailedExchangesGiveTheConnectionMessage) {
    struct Row {
        const char* what;
        MiniServer::Mode mode;
        std::string answer;
        size_t cut;
    };
    // A one-record list; the Cut row closes the connection five bytes before its end.
    const std::string list = MiniServer::ok(books(1, "1\0T\0D\0c.jpg\0A\0R\0"s));
    const Row rows[] = {
        {"closed mid-answer", MiniServer::Mode::Cut, list, list.size() - 5},
        {"never answers", MiniServer::Mode::Silent, list, 0},
        {"error status", MiniServer::Mode::Answer, "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n",
         0},
    };
    for (const Row& row : rows) {
        // A new server and recorder for each row keep the rows' requests and messages apart.
        MiniServer s([&](const std::string&) { return row.answer; }, row.mode, row.cut);
        at(s);
        MessageRecorder r;
        N57Click();
        EXPECT_EQ(r.texts(), (std::vector<std::string>{kConnection, "Ошибка соединения"}))
            << row.what;
    }
    // Nothing listening: the rubric tree stays empty; the catalogue's list is "empty".
    MiniServer gone([](const std::string&) { return std::string(); }, MiniServer::Mode::Cut, 0);
    at(gone);
    MessageRecorder r;
    TRubs rubs(nullptr);
    EXPECT_EQ(rubs.TreeKat1->ListRubr->topLevelItemCount(), 0);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{kConnection}));
}

TEST_F(Damaged, BookListsCutShortOrOvercounted) {
    const std::string rec = "7\0Title\0"
                            "2024\0cover.jpg\0Author\0Dev\0"s;
    // Each row's count disagrees with its payload, or the count itself is incomplete; "one byte"
    // holds only half of the two-byte count.
    const std::pair<const char*, std::string> rows[] = {
        {"truncated record", books(2, rec + rec.substr(0, 9))},
        {"count beyond the payload", books(500, rec)},
        {"count only", books(3, "")},
        {"one byte", "BIN=\x01"},
        {"negative count", books(-1, rec)},
    };
    for (const auto& [what, answer] : rows) {
        MiniServer s([&](const std::string& req) {
            if (req.find("loadimg.php") != std::string::npos)
                return MiniServer::ok("BIN=this is not a picture");
            return MiniServer::ok(answer);
        });
        at(s);
        MessageRecorder r;
        bool shown = false;
        // The count is read from the payload after "BIN="; when it gives nothing to list, the
        // click must show only the empty-cart message.
        const bool listable = bookListCount(answer.substr(4)) > 0;
        if (listable)
            onModal<TSpisProd>([&](TSpisProd* list) {
                shown = true;
                list->resize(600, 400);
                list->List->viewport()->repaint();
                // Every item drawn, the covers asked for, the picture refused.
                for (int i = 0; i < list->List->count(); ++i)
                    list->List->scrollToItem(list->List->item(i));
                // 50 rounds of 5 ms give the cover answers time to arrive and be refused.
                for (int k = 0; k < 50; ++k) {
                    QCoreApplication::processEvents();
                    QThread::msleep(5);
                }
                const QImage* img = list->cover(0);
                EXPECT_TRUE(!img || img->isNull()) << what;
                // Runs from -1 to count inclusive, so one index below and one above the range are
                // read as well.
                for (int i = -1; i <= list->Books.count(); ++i)
                    for (int f = 0; f < 6; ++f)
                        (void)list->Books.field(i, f);
                closeModal(list);
            });
        N57Click();
        EXPECT_EQ(shown, listable) << what;
        if (!listable)
            EXPECT_EQ(r.texts(), (std::vector<std::string>{"Корзина пуста"})) << what;
        else
            EXPECT_TRUE(r.messages.empty()) << what << ": " << r.texts()[0];
    }
}

TEST_F(Damaged, CoverNamesStayInTheCache) {
    // The cached file must hold the payload without its "BIN=" marker.
    MiniServer s([](const std::string&) { return MiniServer::ok("BIN=\x89PNG fake"); });
    at(s);
    MessageRecorder r;
    std::string bytes;
    // The name climbs out of the cache folder; the call still succeeds, but no file is written
    // beside the work folder.
    EXPECT_GT(FetchCover("../escape.jpg", bytes), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(work.path()) / "escape.jpg"));
    EXPECT_GT(FetchCover("ok.jpg", bytes), 0);
    EXPECT_EQ(work.read("imgtmp/ok.jpg"), "\x89PNG fake");
    EXPECT_EQ(s.requests().size(), 2u);
    // A third request for ok.jpg leaves the server's request count at two.
    EXPECT_GT(FetchCover("ok.jpg", bytes), 0); // the cache answers
    EXPECT_EQ(s.requests().size(), 2u);
}
