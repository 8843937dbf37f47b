// The shop exchange on bytes: encoding, the "BIN=" envelope, the log of answers without it, and
// "connect.ini" byte for byte.
#include "miniserver.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shop/connectini.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

TEST(ShopEncode, RowsOfTheRule) {
    // Letters and digits pass as they are and a space becomes "+"; every other byte, including
    // "-_.~*'", zero, 0xff and Windows-1251 letters, becomes "%" with two lowercase hex digits.
    const std::pair<std::string, std::string> rows[] = {
        {"Az09", "Az09"},
        {"a b", "a+b"},
        {"me@x.ru", "me%40x%2eru"},
        {"-_.~*'", "%2d%5f%2e%7e%2a%27"},
        {w1251("Я"), "%df"},
        {std::string("\0\xff", 2), "%00%ff"},
        {"HAVING Count(Distribs.IDPROD)>0", "HAVING+Count%28Distribs%2eIDPROD%29%3e0"},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(shopEncode(in), out) << in;
}

TEST(ShopPayload, MarkerRows) {
    struct Row {
        const char* what;
        std::string body;
        std::optional<std::string> payload;
    };
    // The payload is everything after the first "BIN=", later markers included. An absent marker
    // gives nullopt, unlike a marker with nothing after it, which gives an empty payload. A zero
    // byte before the marker hides it, while zero bytes after it stay in the payload.
    const Row rows[] = {
        {"noise, marker, digits", "xyBIN=12", "12"},
        {"marker alone", "BIN=", ""},
        {"second marker kept", "BIN=aBIN=b", "aBIN=b"},
        {"no marker", "<html>Fatal error</html>", std::nullopt},
        {"zero byte before the marker hides it", std::string("ab\0BIN=1", 8), std::nullopt},
        {"zero bytes after the marker are payload", std::string("BIN=\0\x01\0", 7),
         std::string("\0\x01\0", 3)},
        {"empty body", "", std::nullopt},
        {"marker cut", "BIN", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(findPayload(row.body), row.payload) << row.what;
}

TEST(ShopExchange, ThreeOutcomesOverTheWire) {
    MiniServer good([](const std::string&) { return MiniServer::ok("hdrBIN=42"); });
    MiniServer bad([](const std::string&) { return MiniServer::ok("Warning: mysql"); });
    T_HTTP http;
    ShopAnswer a = shopExchange(http, good.base() + "biblio/registr.php");
    // Each outcome keeps its own field: Ok carries the payload, NoMarker keeps the whole body for
    // the log, and Failed fills error.
    EXPECT_EQ(a.status, ShopStatus::Ok);
    EXPECT_EQ(a.payload, "42");
    a = shopExchange(http, bad.base() + "biblio/registr.php");
    EXPECT_EQ(a.status, ShopStatus::NoMarker);
    EXPECT_EQ(a.body, "Warning: mysql");
    a = shopExchange(http, "http://127.0.0.1:" + std::to_string(closedPort()) + "/x");
    EXPECT_EQ(a.status, ShopStatus::Failed);
    EXPECT_FALSE(a.error.empty());
}

TEST(ShopExchange, ErrorLogAppendsEachFailure) {
    TempDir dir;
    const std::string log = readerPath(dir.path(), true) + "error.txt";
    ASSERT_TRUE(appendScriptError(log, "http://h/biblio/a.php?em=x", "body one"));
    ASSERT_TRUE(appendScriptError(log, "http://h/biblio/b.php", std::string("two\0", 4)));
    std::string text;
    ASSERT_TRUE(readFile(log, text));
    // Each entry starts with CRLF, then the heading with the URL in quotes and " - 0", another
    // CRLF and the body byte for byte, a trailing zero byte included; no newline ends the file.
    EXPECT_EQ(text, w1251("\r\nОшибка скрипта \"http://h/biblio/a.php?em=x\" - 0\r\nbody one") +
                        w1251("\r\nОшибка скрипта \"http://h/biblio/b.php\" - 0\r\n") +
                        std::string("two\0", 4));
    // A missing folder is not created: the append returns false.
    EXPECT_FALSE(
        appendScriptError(readerPath(dir.path(), true) + "no/such/folder/error.txt", "u", "b"));
}

// Whatever is logged or shown of a URL carries no password: the shop's (ps, nps) nor one before
// the host.
TEST(ShopExchange, MaskedUrls) {
    // The values of ps and nps become "***" even when empty. The name is matched regardless of
    // case but only as a whole name, so caps and ps2 stay. Credentials before the host become
    // "***" while the port stays, and other parameters, %40 included, are untouched.
    const std::pair<const char*, const char*> rows[] = {
        {"http://h/biblio/registr.php?em=a%40b&ps=secret&nps=new",
         "http://h/biblio/registr.php?em=a%40b&ps=***&nps=***"},
        {"http://h/biblio/registr.php?ps=s&em=x", "http://h/biblio/registr.php?ps=***&em=x"},
        {"http://h/biblio/korzina.php?em=x&ps=", "http://h/biblio/korzina.php?em=x&ps=***"},
        {"http://h/biblio/a.php?PS=s&caps=keep&ps2=keep",
         "http://h/biblio/a.php?PS=***&caps=keep&ps2=keep"},
        {"http://user:pw@h:8080/biblio/getrubs.php", "http://***@h:8080/biblio/getrubs.php"},
        {"http://h/biblio/loadimg.php?filename=a%40b.jpg",
         "http://h/biblio/loadimg.php?filename=a%40b.jpg"},
        {"http://h/files/talmaran/page.htm", "http://h/files/talmaran/page.htm"},
        {"", ""},
    };
    for (const auto& [url, masked] : rows)
        EXPECT_EQ(maskUrl(url), masked) << url;

    TempDir dir;
    const std::string log = readerPath(dir.path(), true) + "error.txt";
    // appendScriptError masks its URL before writing; appendErrorLine adds a CRLF and the line.
    ASSERT_TRUE(appendScriptError(log, rows[0].first, "no marker"));
    ASSERT_TRUE(appendErrorLine(log, "one line"));
    std::string text;
    ASSERT_TRUE(readFile(log, text));
    EXPECT_EQ(text, w1251("\r\nОшибка скрипта \"") + rows[0].second +
                        w1251("\" - 0\r\nno marker\r\none line"));
}

namespace {

std::string complementOf(std::string_view s) {
    // Flips every bit of each byte; the text part of connect.ini is stored this way.
    std::string out(s);
    for (char& c : out)
        c = char(~static_cast<unsigned char>(c));
    return out;
}

} // namespace

TEST(ConnectIni, ByteExactRoundTrip) {
    ShopSettings s;
    s.email = w1251("иван@почта.рф");
    s.password = "never written";
    s.proxyHost = "10.0.0.1";
    s.proxyPort = 3128;
    s.proxyUser = "usr";
    s.proxyPassword = "p$w";
    s.useProxy = true;
    const std::string bytes = connectIniBytes(s);
    // Sixteen zero-padded host bytes, five fixed bytes after them, then the complemented
    // "email$$user$$proxy password"; s.password is never written, and the complement hides the
    // "$$" separators.
    const std::string expected = std::string("10.0.0.1\0\0\0\0\0\0\0\0", 16) +
                                 std::string("\x38\x0c\0\0\x01", 5) +
                                 complementOf(s.email + "$$usr$$p$w");
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.find("$$"), std::string::npos);
    EXPECT_EQ(bytes.find("never"), std::string::npos);

    ShopSettings back;
    back.password = "kept";
    // Reading leaves password alone, so the "kept" value set before survives.
    readConnectIni(bytes, back);
    EXPECT_EQ(back.email, s.email);
    EXPECT_EQ(back.proxyHost, s.proxyHost);
    EXPECT_EQ(back.proxyPort, 3128);
    EXPECT_EQ(back.proxyUser, "usr");
    EXPECT_EQ(back.proxyPassword, "p$w");
    EXPECT_TRUE(back.useProxy);
    EXPECT_EQ(back.password, "kept");
    EXPECT_EQ(connectIniBytes(back), bytes);

    // A negative port survives the round trip.
    s.proxyPort = -2;
    readConnectIni(connectIniBytes(s), back);
    EXPECT_EQ(back.proxyPort, -2);
}

TEST(ConnectIni, ShortLongAndDamagedFiles) {
    ShopSettings s;
    // The host field holds 16 bytes on write, but only 15 come back, because the last byte of the
    // field is not read as text.
    s.proxyHost = "proxy.example.org.ru"; // 20 characters: 16 written, 15 read back
    const std::string bytes = connectIniBytes(s);
    EXPECT_EQ(bytes.substr(0, 16), "proxy.example.or");
    ShopSettings back;
    readConnectIni(bytes, back);
    EXPECT_EQ(back.proxyHost, "proxy.example.o");

    // Exactly 21 bytes: every text empty.
    back.email = back.proxyUser = back.proxyPassword = "x";
    // With the 21 fixed bytes and no text part, every text ends up empty and the zero flag byte
    // turns the proxy off.
    readConnectIni(std::string(21, '\0'), back);
    EXPECT_EQ(back.email, "");
    EXPECT_EQ(back.proxyUser, "");
    EXPECT_EQ(back.proxyPassword, "");
    EXPECT_FALSE(back.useProxy);

    // One separator: the password after the missing one stays empty.
    readConnectIni(std::string(21, '\0') + complementOf("a@b$$only"), back);
    EXPECT_EQ(back.email, "a@b");
    EXPECT_EQ(back.proxyUser, "only");
    EXPECT_EQ(back.proxyPassword, "");

    // Shorter than the fixed fields, and longer than the part that is read.
    for (size_t n : {0, 5, 17, 20})
        readConnectIni(std::string(n, '\x01'), back);
    const std::string big = std::string(21, '\0') + complementOf(std::string(3000, 'e'));
    readConnectIni(big, back);
    // Only the first 1024 bytes are read: with 21 fixed bytes, 3000 letters leave 1003 for the
    // e-mail.
    EXPECT_EQ(back.email.size(), 1024u - 21);
}

TEST(ShopHosts, FileUrlsAndInfoService) {
    // Keys match regardless of case, spaces around "=" are trimmed, and lines starting with "#" or
    // ";" or having no "=" are skipped. A trailing slash is added to the shop URL, and keys not
    // given keep their defaults.
    const ShopHosts h = parseShopHosts("# demo\r\nSHOP = https://shop.example.org:8443/store\r\n"
                                       "; info\ninfo=http://127.0.0.1:9/\nbogus line\n");
    EXPECT_EQ(h.shop, "https://shop.example.org:8443/store/");
    EXPECT_EQ(h.info, "http://127.0.0.1:9/");
    EXPECT_EQ(h.download, ShopHosts{}.download);
    EXPECT_EQ(hostOfUrl(h.shop), "shop.example.org:8443");
    Shop().hosts = h;
    // Every trailing "-biblio" is dropped from the key, as the second row shows, and a key without
    // it passes unchanged.
    EXPECT_EQ(infoServiceUrl("MATH-2024-biblio"),
              "http://127.0.0.1:9/info-service.php?RegKey=MATH-2024&v=40");
    EXPECT_EQ(infoServiceUrl("A-biblio-biblio"),
              "http://127.0.0.1:9/info-service.php?RegKey=A&v=40");
    EXPECT_EQ(infoServiceUrl("PLAIN"), "http://127.0.0.1:9/info-service.php?RegKey=PLAIN&v=40");
    // Shop() is shared by all tests, so its hosts are reset here.
    Shop().hosts = ShopHosts{};
}

// A no_proxy name covers itself and the hosts under it, matched at a dot: never a host whose name
// merely ends with the same letters.
TEST(SystemProxy, NoProxyNamesMatchAtADot) {
    struct Row {
        const char* noProxy;
        const char* shop;
        bool direct;
    };
    const Row rows[] = {
        {"example.com", "http://example.com/", true},
        {"example.com", "http://a.example.com:8080/", true},
        {"example.com", "http://badexample.com/", false},
        {".example.com", "http://a.b.example.com/", true},
        {".example.com", "http://badexample.com/", false},
        {"EXAMPLE.com", "http://Shop.Example.COM/", true},
        {"other.org, example.com", "http://x.example.com/", true},
        {"example.com", "http://example.com.evil.org/", false},
        {"*", "http://anything.org/", true},
    };
    // With http_proxy set, the proxy is used unless no_proxy covers the shop's host; both
    // variables are removed after the loop so that later tests do not see them.
    setenv("http_proxy", "http://proxy.local:3128/", 1);
    for (const Row& r : rows) {
        setenv("no_proxy", r.noProxy, 1);
        ShopSettings s;
        importSystemProxy(s, r.shop);
        EXPECT_EQ(s.useProxy, !r.direct) << r.noProxy << " / " << r.shop;
    }
    unsetenv("http_proxy");
    unsetenv("no_proxy");
}
