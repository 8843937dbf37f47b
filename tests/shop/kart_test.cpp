// The book card against a loopback shop: a mouse click on a variant, chunks that fail reported
// and logged while the download still resumes, and the pages the card opens when there is no
// browser.
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "shop/Kart.h"
#include "shop/ShopCommands.h"
#include "shop/install.h"
#include "support/messagehook.h"
#include "windowshop.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

using namespace std::string_literals;

namespace {

// The book record the card is opened with, six fields long.
const std::vector<std::string> kRecord = {"5", "Title", "2024", "", "Author", "Dev"};

// Variant 11, the standard one, and variant 12, a named one; both of size bytes.
std::string card(int32_t size) {
    // The card answer after BIN= is NUL-separated: a description, the page kniga.htm, a publisher,
    // a one-byte variant count of 2, then four fields per variant: id, a number, a name that is
    // empty for 11, and the size n.
    const std::string n = std::to_string(size);
    // The literals are split after each "\0" so that a following digit is not read as part of an
    // octal escape; the s suffix keeps every embedded NUL in the string.
    return "BIN="s + w1251("Описание") + "\0kniga.htm\0"s + w1251("Издатель") + "\0\x02"s +
           "11\0" "120\0\0"s + n + "\0"s + "12\0" "0\0"s + w1251("Демо") + "\0"s + n + "\0"s;
}

// Returns the number after "key=" in the request, or -1 when it is absent; atoll stops at the
// first non-digit, so "len=32000&bs=32000" gives 32000.
int64_t queryNumber(const std::string& request, const std::string& key) {
    const size_t at = request.find(key + "=");
    return at == std::string::npos ? -1 : std::atoll(request.c_str() + at + key.size() + 1);
}

} // namespace

TEST_F(WindowShop, AMouseClickOnAVariantSelectsIt) {
    // Each variant's status comes from its own getstatus answer: 1 for id 11 and 5 for id 12.
    MiniServer s(byScript({{"getkart.php", fixed(card(1000))},
                           {"getstatus.php?id=11", fixed("BIN=1")},
                           {"getstatus.php?id=12", fixed("BIN=5")}}));
    at(s);
    MessageRecorder r;
    auto kart = createKart(nullptr, kRecord);
    ASSERT_NE(kart, nullptr);
    kart->show();
    pump(50);
    ASSERT_EQ(kart->Var->count(), 2);
    EXPECT_EQ(kart->Var->currentRow(), 0);
    EXPECT_EQ(kart->orderStatus(), 1);

    QListWidgetItem* second = kart->Var->item(1);
    // The click lands at the centre of the item's rectangle in the viewport, so the selection goes
    // through the list's own mouse handling.
    QTest::mouseClick(kart->Var->viewport(), Qt::LeftButton, {},
                      kart->Var->visualItemRect(second).center());
    EXPECT_TRUE(second->isSelected());
    // Status 5 from getstatus for id 12 changes the order label, the button text and its enabled
    // state, and the shown id.
    EXPECT_EQ(kart->orderStatus(), 5);
    EXPECT_EQ(kart->Zakaz->text(),
              QStringLiteral("Дистрибутив оплачен, количество доступных копий - 3"));
    EXPECT_EQ(kart->Button->text(), QStringLiteral("Скачать"));
    EXPECT_TRUE(kart->Button->isEnabled());
    EXPECT_EQ(kart->ID->text(), QStringLiteral("12"));

    // Back to the first with the keyboard.
    QTest::keyClick(kart->Var, Qt::Key_Up);
    EXPECT_EQ(kart->orderStatus(), 1);
    EXPECT_EQ(kart->Button->text(), QStringLiteral("Купить"));
    EXPECT_EQ(kart->ID->text(), QStringLiteral("11"));
    // No message box may have been raised during the whole selection sequence.
    EXPECT_TRUE(r.messages.empty()) << r.texts()[0];
}

TEST_F(WindowShop, FailedChunksAreReportedAndLoggedAndTheDownloadResumes) {
    std::string archive(40000, '\0');
    for (size_t i = 0; i < archive.size(); ++i)
        archive[i] = char(i * 7 + i / 251);
    enum class Chunk { Works, NoMarker, ServerError };
    Chunk second = Chunk::NoMarker; // how the chunk after the first one goes
    MiniServer s(byScript({{"getkart.php", fixed(card(int32_t(archive.size())))},
                           {"getstatus.php", fixed("BIN=5")},
                           {"getdistr.php", [&](const std::string& request) {
                                // With the 40000-byte archive the first chunk is requested with
                                // len 0 and gets bytes 0 to 32000; the second has len 32000 and
                                // gets the remaining 8000, unless second makes it fail.
                                const int64_t len = queryNumber(request, "len");
                                if (len > 0 && second == Chunk::NoMarker)
                                    return MiniServer::ok("<b>Fatal error</b>");
                                if (len > 0 && second == Chunk::ServerError)
                                    return std::string("HTTP/1.1 500 Oops\r\nContent-Length: "
                                                       "0\r\n\r\n");
                                return MiniServer::ok("BIN=" + archive.substr(size_t(len), 32000));
                            }}}));
    at(s);
    const std::string temp = nativePath(downloadTempFile(11));
    // Removing the temp file makes the first download start at byte 0.
    std::filesystem::remove(temp);
    auto kart = createKart(nullptr, kRecord);
    ASSERT_NE(kart, nullptr);
    ASSERT_EQ(kart->orderStatus(), 5);
    const std::string incomplete = "Книга скачена не полностью, попробуйте скачать еще раз!";
    {
        MessageRecorder r;
        // The first chunk is written, the second arrives without a BIN= marker, so both messages
        // appear and error.txt records the chunk's address and the body it got.
        kart->ButtonClick();
        EXPECT_EQ(r.texts(),
                  (std::vector<std::string>{"Непредвиденная ошибка,см.файл error.txt", incomplete}));
        EXPECT_EQ(std::filesystem::file_size(temp), 32000u);
        EXPECT_EQ(work.read("error.txt"),
                  w1251("\r\nОшибка скрипта \"") + s.base() +
                      "biblio/getdistr.php?id=11&len=32000&bs=32000" +
                      w1251("\" - 0\r\n<b>Fatal error</b>"));
    }
    // A 500 status on the resumed chunk gives the connection message, and the file stays at 32000
    // bytes because nothing of that chunk is written.
    second = Chunk::ServerError;
    {
        MessageRecorder r;
        kart->ButtonClick();
        EXPECT_EQ(r.texts(),
                  (std::vector<std::string>{"Соединение установить не удалось", incomplete}));
        EXPECT_EQ(std::filesystem::file_size(temp), 32000u);
    }
    second = Chunk::Works;
    {
        // IDCANCEL answers the question that follows the successful download.
        MessageRecorder r({IDCANCEL}); // not installed now
        kart->ButtonClick();
        EXPECT_EQ(r.texts(), (std::vector<std::string>{"Книга скачена успешно, Подключить?"}));
        std::string bytes;
        ASSERT_TRUE(readNativeFile(temp, bytes));
        EXPECT_EQ(bytes, archive);
    }
    // The resumed download asked for the rest only.
    size_t fromStart = 0;
    // Exactly one request with len=0 proves the second and third clicks resumed at 32000 instead
    // of starting over.
    for (const auto& request : s.requests())
        fromStart += request.find("getdistr.php?id=11&len=0&") != std::string::npos;
    EXPECT_EQ(fromStart, 1u);
}

TEST_F(WindowShop, WithoutABrowserTheAddressIsShownToCopy) {
    // A hook that always returns false makes every attempt to open a browser fail, so each page
    // the card opens must come back as a message with an address.
    const ShellHook previous = setShellHook([](const ShellCall&) { return false; });
    MiniServer s(byScript({{"getkart.php", fixed(card(1000))},
                           {"getstatus.php", fixed("BIN=1")},
                           {"putzakaz.php", fixed("BIN=77")}}));
    at(s);
    // Pointing the info host at the server makes the info-service address start with s.base().
    Shop().hosts.info = s.base();
    MessageRecorder r;
    auto kart = createKart(nullptr, kRecord);
    ASSERT_NE(kart, nullptr);
    kart->Button1->click(); // "Описание на сайте"
    kart->ButtonClick();    // "Купить": the payment page
    N64Click();             // "INFO-Сервис (ON-LINE)"
    setShellHook(previous);
    std::vector<std::string> addresses;
    // Messages without an address are skipped; each one with an address must carry the same text
    // and caption.
    for (const MessageRecord& m : r.messages) {
        if (m.address.empty()) continue;
        addresses.push_back(m.address);
        EXPECT_EQ(cp1251ToUtf8(m.text), "Не удалось открыть страницу в браузере. Скопируйте адрес "
                                        "и откройте его в браузере сами:");
        EXPECT_EQ(cp1251ToUtf8(m.caption), "Электронная библиотека");
    }
    // The order follows the clicks: the description page from the card's kniga.htm, the payment
    // page with order id 77 from putzakaz, then the info service.
    EXPECT_EQ(addresses,
              (std::vector<std::string>{s.base() + "files/talmaran/kniga.htm",
                                        s.base() + "biblio/pay.php?id=77&em=reader%40example%2eorg",
                                        s.base() + "info-service.php?RegKey=&v=40"}));
}
