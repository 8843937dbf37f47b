// Each script over HTTP on a loopback port, answering in the forms the reader reads.
#include "shopfixture.h"

#include "platform/text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace shopd;

namespace {

class ScriptsTest : public ShopTest {
  protected:
    // Without nps, registr.php only signs in, answering "1" or "0".
    std::string reg(const std::string& em, const std::string& ps) {
        return shop->payload("/biblio/registr.php", {{"em", em}, {"ps", ps}});
    }
    // With nps, the answer is "1" when the password is stored and "2" when the e-mail is held
    // under another password. An e-mail with no at sign gets "0".
    std::string change(const std::string& em, const std::string& ps, const std::string& nps) {
        return shop->payload("/biblio/registr.php", {{"em", em}, {"ps", ps}, {"nps", nps}});
    }
    // Reads each file in the outbox folder as one mail. A missing folder gives an empty list,
    // because the error code ends the loop.
    std::vector<std::string> outbox() {
        std::vector<std::string> mails;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(dir.file("outbox"), ec)) {
            std::ifstream f(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << f.rdbuf();
            mails.push_back(ss.str());
        }
        return mails;
    }
};

TEST_P(ScriptsTest, RegistrationSignInAndPasswordChange) {
    // w1251 gives the Windows-1251 bytes, the form in which the client sends text.
    const std::string em = w1251("Иван@почта.рф");
    EXPECT_EQ(change(em, "", w1251("пароль 1")), "1") << "first registration, empty ps";
    EXPECT_EQ(reg(em, "пароль 1"), "0") << "the password travels as Windows-1251, not UTF-8";
    EXPECT_EQ(reg(em, w1251("пароль 1")), "1");
    EXPECT_EQ(reg(w1251("ИВАН@ПОЧТА.РФ"), w1251("пароль 1")), "1") << "e-mail case ignored";
    EXPECT_EQ(reg(em, "wrong"), "0");
    EXPECT_EQ(reg(em, ""), "0");
    EXPECT_EQ(change(em, "", "other"), "2") << "taken: another holder cannot overwrite it";
    EXPECT_EQ(change(em, "wrong", "other"), "2");
    EXPECT_EQ(change(em, w1251("пароль 1"), "new"), "1");
    EXPECT_EQ(reg(em, w1251("пароль 1")), "0");
    EXPECT_EQ(reg(em, "new"), "1");
    EXPECT_EQ(change(em, "new", "new"), "1") << "proxy-only change resends the same password";
    EXPECT_EQ(change("no-at-sign", "", "x"), "0");
    EXPECT_EQ(reg("nobody@shop", "x"), "0");
    EXPECT_EQ(change("@", "", "x"), "1") << "the at sign alone is an e-mail to the shop";
    // Only hashes are stored.
    EXPECT_EQ(store->snapshot().find("new"), std::string::npos);
}

TEST_P(ScriptsTest, PasswordMailGoesToTheOutboxAndLocksNoOneOut) {
    EXPECT_EQ(shop->payload("/biblio/getpass.php", {{"em", "nobody@shop"}}), "0");
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(shop->payload("/biblio/getpass.php", {{"em", "user@shop"}}), "1");
    std::vector<std::string> mails = outbox();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].find("To: user@shop"), std::string::npos);
    size_t at = mails[0].find("пароль: ");
    ASSERT_NE(at, std::string::npos);
    // The mailed password is cut as the ten bytes after the marker. The marker is matched in the
    // same bytes this source file holds.
    std::string fresh = mails[0].substr(at + std::string("пароль: ").size(), 10);

    EXPECT_EQ(reg("user@shop", "secret"), "1") << "the old password still works";
    // Signing in with the old password voided the pending mailed one.
    EXPECT_EQ(reg("user@shop", fresh), "0") << "knowing the old one dropped the mailed one";
    EXPECT_EQ(shop->payload("/biblio/getpass.php", {{"em", "user@shop"}}), "1");
    mails = outbox();
    ASSERT_EQ(mails.size(), 2u);
    // Only the newly mailed password is tried; the one voided earlier is skipped by comparing it
    // with fresh.
    for (const std::string& m : mails) {
        std::string f = m.substr(m.find("пароль: ") + std::string("пароль: ").size(), 10);
        if (f == fresh) continue;
        EXPECT_EQ(reg("user@shop", f), "1") << "the mailed password signs in";
        EXPECT_EQ(reg("user@shop", "secret"), "0") << "and replaces the old one";
    }
}

TEST_P(ScriptsTest, AStrangersMailVoidsNoMailAlreadySent) {
    // The mails are sorted by content because directory order is not fixed. at throws when fewer
    // mails exist than the index asks for.
    auto mailed = [&](size_t i) {
        std::vector<std::string> mails = outbox();
        std::sort(mails.begin(), mails.end());
        const std::string& m = mails.at(i);
        return m.substr(m.find("пароль: ") + std::string("пароль: ").size(), 10);
    };
    // The owner asks, then strangers ask twice more: all three mails work until one is used.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(shop->payload("/biblio/getpass.php", {{"em", "user@shop"}}), "1");
    // A fourth request while three mails wait answers "0", and the outbox stays at three mails.
    EXPECT_EQ(shop->payload("/biblio/getpass.php", {{"em", "user@shop"}}), "0")
        << "three mails wait already";
    EXPECT_EQ(outbox().size(), 3u);
    std::vector<std::string> fresh;
    for (size_t i = 0; i < 3; ++i)
        fresh.push_back(mailed(i));
    EXPECT_EQ(reg("user@shop", fresh[0]), "1") << "the first mail still signs in";
    EXPECT_EQ(reg("user@shop", fresh[1]), "0") << "using one voids the others";
    // Once a mailed password is used, the old password no longer signs in either.
    EXPECT_EQ(reg("user@shop", "secret"), "0");

    // A mailed password expires after a day.
    EXPECT_EQ(shop->payload("/biblio/getpass.php", {{"em", "user@shop"}}), "1");
    const std::string late = mailed(3);
    store->with([](SqlDb& db) {
        // Moves every pending password's creation time back 86401 seconds, one past a day.
        return db.query("UPDATE pending_passwords SET created = created - 86401");
    });
    EXPECT_EQ(reg("user@shop", late), "0");
    // fresh[0] is now the account's password, so it still signs in.
    EXPECT_EQ(reg("user@shop", fresh[0]), "1");
}

TEST_P(ScriptsTest, SavingSettingsWithTheAccountsOwnPasswordSucceeds) {
    // A new start of the client knows no password yet and sends an empty one.
    EXPECT_EQ(change("user@shop", "", "secret"), "1");
    EXPECT_EQ(reg("user@shop", "secret"), "1") << "unchanged";
    EXPECT_EQ(change("user@shop", "", "guess"), "2") << "another password is still taken";
    EXPECT_EQ(reg("user@shop", "guess"), "0");
}

TEST_P(ScriptsTest, RubricsListEveryRubricWithDepthAndFlag) {
    // The first line gives the count, then one line per rubric. Converting to UTF-8 lets the
    // expected text be written as it reads.
    EXPECT_EQ(cp1251ToUtf8(shop->payload("/biblio/getrubs.php")),
              "4\n1,0,1,Учебники\n2,1,1,Математика\n3,1,1,Физика\n4,0,0,Архив\n");
}

TEST_P(ScriptsTest, GlossariesEndTheirLinesWithCrLf) {
    // tip selects the glossary. An unknown or missing tip answers a count of 0.
    EXPECT_EQ(cp1251ToUtf8(shop->payload("/biblio/getglos.php", {{"tip", "0"}})),
              "2\r\n1,Наука\r\n2,Учпедгиз\r\n");
    EXPECT_EQ(cp1251ToUtf8(shop->payload("/biblio/getglos.php", {{"tip", "1"}})),
              "1\r\n1,Школьная библиотека\r\n");
    EXPECT_EQ(shop->payload("/biblio/getglos.php", {{"tip", "7"}}), "0\r\n");
    EXPECT_EQ(shop->payload("/biblio/getglos.php"), "0\r\n");
}

TEST_P(ScriptsTest, BookListsAnswerTheCatalogueAndTheFilter) {
    // The HAVING clause the reader sends keeps only books that have at least one variant.
    const std::string hv = "HAVING Count(Distribs.IDPROD)>0";
    std::string p = shop->payload(
        "/biblio/getdisks.php",
        {{"dop", "1"}, {"wh", "`kat_prod`.`IdProd`=`did`AND `IdKat`='2'"}, {"hv", hv}});
    ASSERT_GE(p.size(), 2u);
    // The whole answer, byte for byte.
    std::string expected("\x02\x00", 2);
    for (const char* f : {"10", "Алгебра", "2021", "10.jpg", "Иванов И.", "Студия А", "11",
                          "Геометрия", "2022", "11.jpg", "Петров П.", "Студия Б"})
        expected += w1251(f) + '\0';
    EXPECT_EQ(p, expected);
    using Titles = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(bookTitles(p), (Titles{{10, "Алгебра"}, {11, "Геометрия"}}));

    p = shop->payload("/biblio/getdisks.php",
                      {{"dop", "0"}, {"wh", w1251("LOCATE('ика',UPPER(`dname`))")}, {"hv", hv}});
    EXPECT_EQ(bookTitles(p), (Titles{{12, "Механика"}})) << "Оптика has no variant";
    p = shop->payload("/biblio/getdisks.php",
                      {{"dop", "0"}, {"wh", w1251("LOCATE('ика',UPPER(`dname`))")}, {"hv", ""}});
    EXPECT_EQ(bookTitles(p).size(), 2u);
    p = shop->payload("/biblio/getdisks.php", {{"dop", "0"}, {"wh", "nonsense"}, {"hv", hv}});
    // A clause the server does not accept gives a count of zero and no books.
    EXPECT_EQ(p, std::string("\0\0", 2)) << "a clause not of the reader's: empty list";
}

TEST_P(ScriptsTest, CartNeedsTheRightPassword) {
    using Titles = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(
        bookTitles(shop->payload("/biblio/korzina.php", {{"em", "user@shop"}, {"ps", "secret"}})),
        (Titles{{11, "Геометрия"}}));
    // A wrong password and missing credentials both give the empty list, the same two zero bytes.
    EXPECT_EQ(shop->payload("/biblio/korzina.php", {{"em", "user@shop"}, {"ps", "wrong"}}),
              std::string("\0\0", 2));
    EXPECT_EQ(shop->payload("/biblio/korzina.php"), std::string("\0\0", 2));
}

TEST_P(ScriptsTest, CoversComeAsRawBytes) {
    // The cover's 16 bytes come back unchanged, including the zero byte inside them.
    EXPECT_EQ(shop->payload("/biblio/loadimg.php", {{"filename", "10.jpg"}}),
              std::string("\xFF\xD8\xFF\xE0 cover \0 10", 16));
    // A file name that climbs out of the folder gets an empty answer.
    EXPECT_EQ(shop->payload("/biblio/loadimg.php", {{"filename", "../shop.db"}}), "");
}

TEST_P(ScriptsTest, InfoServiceIsAPageAndUnknownScriptsAreNotFound) {
    int status = 0;
    std::string page = shop->get("/info-service.php", {{"RegKey", "<b>key"}, {"v", "40"}}, &status);
    EXPECT_EQ(status, 200);
    // RegKey is echoed into the page with its markup escaped.
    EXPECT_NE(page.find("&lt;b&gt;key"), std::string::npos);
    shop->get("/biblio/none.php", {}, &status);
    EXPECT_EQ(status, 404);
}

INSTANTIATE_TEST_SUITE_P(Backends, ScriptsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

} // namespace
