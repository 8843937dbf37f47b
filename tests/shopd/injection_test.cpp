// Hostile values in every text a script reads: refused or harmless, and the store is the same
// before and after (or, for registration, holds the value only as an e-mail's text).
#include "shopfixture.h"

#include "platform/text.h"

using namespace shopd;

namespace {

// Built once on first use; the NUL value is given its length of 8 explicitly, because the literal
// alone would end at the NUL.
const std::vector<std::string>& hostileValues() {
    static const std::vector<std::string> values = {
        "'",
        "''",
        "\"",
        "x' OR '1'='1",
        "x'; DROP TABLE books; --",
        "x\"; DELETE FROM accounts; --",
        "1; DELETE FROM books",
        "x' UNION SELECT email, pass_hash, 1, 1, 1, 1 FROM accounts --",
        "/* comment */ 1",
        "-- comment",
        "%' OR 1=1 --",
        "\\'; DROP TABLE rubrics; --",
        std::string("nul\0byte", 8),
        "\xC0\xC1\xF5\xFF\xFE",                  // not UTF-8; Windows-1251 letters
        w1251("Алгебра'); DROP TABLE books;--"), // Windows-1251 with SQL
        "\xED\xA0\x80\xF8\x88\x80\x80\x80",      // surrogate and overlong forms
        std::string(600, '\''),
    };
    return values;
}

using InjectionTest = ShopTest;

// Runs once per backend, and the store's snapshot must be the same after every script has been
// given every value.
TEST_P(InjectionTest, ReadingScriptsLeaveTheStoreAsItWas) {
    const std::string before = store->snapshot();
    const std::string hv = "HAVING Count(Distribs.IDPROD)>0";
    // Two NUL bytes are the payload expected for an empty or refused book list.
    const std::string empty("\0\0", 2);
    for (const std::string& v : hostileValues()) {
        SCOPED_TRACE(testing::PrintToString(v.substr(0, 60)));
        // The filter, as a whole clause, inside each LOCATE text, and as the having clause.
        EXPECT_EQ(shop->payload("/biblio/getdisks.php", {{"dop", "0"}, {"wh", v}, {"hv", hv}}),
                  empty);
        for (const char* column : {"dname", "drazr", "dauth", "dtext"}) {
            std::string doubled;
            // Quotes are doubled so that the clause stays well formed and the value can only be
            // text to search for.
            for (char c : v)
                doubled += c == '\'' ? std::string("''") : std::string(1, c);
            std::string wh = "LOCATE('" + doubled + "',UPPER(`" + column + "`))";
            // Values holding a NUL, and empty ones, get no LOCATE case; they are already covered
            // as whole clauses above.
            if (v.find('\0') != std::string::npos || v.empty()) continue;
            // A well-formed search for the hostile text must parse and simply match no title.
            EXPECT_EQ(bookTitles(shop->payload("/biblio/getdisks.php",
                                               {{"dop", "0"}, {"wh", wh}, {"hv", hv}}))
                          .size(),
                      0u);
        }
        // The value is appended to a valid having clause, which must turn the whole request down.
        EXPECT_EQ(
            shop->payload(
                "/biblio/getdisks.php",
                {{"dop", "1"}, {"wh", "`kat_prod`.`IdProd`=`did`AND `IdKat`='2'"}, {"hv", hv + v}}),
            empty);
        // The same value as dop and as the rubric id in an otherwise valid clause.
        EXPECT_EQ(shop->payload("/biblio/getdisks.php",
                                {{"dop", v},
                                 {"wh", "`kat_prod`.`IdProd`=`did`AND `IdKat`='" + v + "'"},
                                 {"hv", hv}}),
                  empty);
        // Registration, password mail and sign-in answer "0", the basket and cover are empty, and
        // the glossary gives its empty list "0\r\n".
        EXPECT_EQ(shop->payload("/biblio/registr.php", {{"em", v}, {"ps", v}}), "0");
        EXPECT_EQ(shop->payload("/biblio/registr.php", {{"em", "user@shop"}, {"ps", v}}), "0");
        EXPECT_EQ(shop->payload("/biblio/getpass.php", {{"em", v}}), "0");
        EXPECT_EQ(shop->payload("/biblio/korzina.php", {{"em", v}, {"ps", v}}), empty);
        EXPECT_EQ(shop->payload("/biblio/korzina.php", {{"em", "user@shop"}, {"ps", v}}), empty);
        EXPECT_EQ(shop->payload("/biblio/loadimg.php", {{"filename", v}}), "");
        EXPECT_EQ(shop->payload("/biblio/getglos.php", {{"tip", v}}), "0\r\n");
        int status = 0;
        // This script is checked only for answering with status 200.
        shop->get("/info-service.php", {{"RegKey", v}, {"v", v}}, &status);
        EXPECT_EQ(status, 200);
    }
    EXPECT_EQ(store->snapshot(), before);
}

TEST_P(InjectionTest, RegistrationKeepsHostileEmailsAsText) {
    const std::string before = store->snapshot();
    // The accounts and their mailed passwords are what registration and the mail write.
    auto withoutAccounts = [](std::string snap) {
        for (auto [from, to] : {std::pair{"[accounts]", "[rubrics]"},
                                std::pair{"[pending_passwords]", "[download_passes]"}}) {
            const size_t a = snap.find(from), b = snap.find(to);
            snap = snap.substr(0, a) + snap.substr(b);
        }
        return snap;
    };
    int made = 0;
    for (const std::string& v : hostileValues()) {
        // Skips the NUL value and the 600-quote one, so that the e-mail stays within a plausible
        // length.
        if (v.find('\0') != std::string::npos || v.size() > 200) continue;
        std::string em = v + "@x";
        SCOPED_TRACE(testing::PrintToString(em));
        // Registering with an empty ps and the value as nps must succeed; signing in with that
        // password and asking for a password mail must then succeed as well.
        ASSERT_EQ(shop->payload("/biblio/registr.php", {{"em", em}, {"ps", ""}, {"nps", v}}), "1");
        ++made;
        EXPECT_EQ(shop->payload("/biblio/registr.php", {{"em", em}, {"ps", v}}), "1");
        EXPECT_EQ(shop->payload("/biblio/getpass.php", {{"em", em}}), "1");
        // The account is looked up by the e-mail lower-cased in Windows-1251 and converted to
        // UTF-8.
        std::optional<Account> a = store->account(cp1251ToUtf8(lowerCp1251(em)));
        ASSERT_TRUE(a) << "stored as the text sent";
    }
    std::string after = store->snapshot();
    EXPECT_EQ(withoutAccounts(after), withoutAccounts(before));
    EXPECT_TRUE(store->account("user@shop"));
    // At least 11 of the 17 values must have made an account.
    EXPECT_GT(made, 10);
}

TEST_P(InjectionTest, AMegabyteValueIsRefusedWhole) {
    const std::string before = store->snapshot();
    std::string big(1 << 20, 'a');
    for (const char* key : {"wh", "em", "filename"}) {
        int status = 0;
        // The key's first letter picks the script: w gives getdisks.php, e gives registr.php,
        // anything else gives loadimg.php; nps is also sent as a megabyte.
        std::string body = shop->get(std::string("/biblio/") + (key[0] == 'w'   ? "getdisks.php"
                                                                : key[0] == 'e' ? "registr.php"
                                                                                : "loadimg.php"),
                                     {{key, big}, {"nps", big}}, &status);
        // A refusal means any status other than 200 and no "BIN=" payload in the body.
        EXPECT_NE(status, 200) << key;
        EXPECT_EQ(body.find("BIN="), std::string::npos) << key;
    }
    EXPECT_EQ(store->snapshot(), before);
}

// Names each instance after its backend, so a failure shows whether it happened under SQLite or
// PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, InjectionTest,
                         testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

} // namespace
