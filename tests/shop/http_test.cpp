// The HTTP client against a tiny loopback server: the request it sends, the body it returns, and
// every way an exchange fails raised as HttpError.
#include "miniserver.h"
#include "platform/http.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(Http, GetsTheBodyWithHostHeaderAndTrace) {
    const std::string body = std::string("xxBIN=") + std::string(100000, 'a');
    MiniServer server([&](const std::string&) { return MiniServer::ok(body); });
    T_HTTP http;
    http.URL = server.base() + "biblio/getrubs.php?x=1";
    http.Reference = "shop.example";
    int64_t last = 0;
    int calls = 0;
    http.OnTrace = [&](int64_t received) {
        EXPECT_GE(received, last);
        last = received;
        ++calls;
    };
    int idles = 0;
    http.OnIdle = [&] { ++idles; };
    EXPECT_EQ(http.Get(), body);
    EXPECT_EQ(last, int64_t(body.size()));
    EXPECT_GE(calls, 1);
    const std::string request = server.requests().at(0);
    EXPECT_EQ(request.rfind("GET /biblio/getrubs.php?x=1 HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nHost: shop.example\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("Proxy-Authorization"), std::string::npos);
}

TEST(Http, GoesThroughTheProxyWithBasicAuthorizationOnlyWhenSet) {
    MiniServer proxy([](const std::string&) { return MiniServer::ok("BIN=1"); });
    T_HTTP http;
    http.URL = "http://shop.example/biblio/registr.php?em=a";
    http.Proxy = "127.0.0.1:" + std::to_string(proxy.port());
    http.SetProxyAuthorization("user", "pa:ss");
    EXPECT_EQ(http.Authorization, "Basic dXNlcjpwYTpzcw==");
    EXPECT_EQ(http.Get(), "BIN=1");
    http.Authorization.clear();
    EXPECT_EQ(http.Get(), "BIN=1");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET http://shop.example/biblio/registr.php?em=a HTTP/1.1", 0), 0u)
        << requests[0];
    EXPECT_NE(requests[0].find("\r\nProxy-Authorization: Basic dXNlcjpwYTpzcw==\r\n"),
              std::string::npos)
        << requests[0];
    EXPECT_EQ(requests[1].find("Proxy-Authorization"), std::string::npos) << requests[1];
}

// The proxy's credentials go exactly once: on the plain request to the proxy, and on the CONNECT
// of an https one (which this proxy refuses), never inside the tunnel.
TEST(Http, ProxyAuthorizationIsSentOnce) {
    MiniServer proxy([](const std::string& request) {
        return request.rfind("CONNECT ", 0) == 0
                   ? std::string("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                   : MiniServer::ok("BIN=1");
    });
    T_HTTP http;
    http.Proxy = "127.0.0.1:" + std::to_string(proxy.port());
    http.Reference = "shop.example";
    http.SetProxyAuthorization("user", "pa:ss");
    http.URL = "http://shop.example/biblio/getrubs.php";
    EXPECT_EQ(http.Get(), "BIN=1");
    http.URL = "https://shop.example/biblio/getrubs.php";
    EXPECT_THROW(http.Get(), HttpError);
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].rfind("CONNECT shop.example:443 ", 0), 0u) << requests[1];
    for (const std::string& r : requests) {
        size_t count = 0;
        for (size_t at = r.find("Proxy-Authorization:"); at != std::string::npos;
             at = r.find("Proxy-Authorization:", at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << r;
    }
}

// A wait the caller gives up ends at once as a failure.
TEST(Http, CancelledEndsTheWait) {
    MiniServer server([](const std::string&) { return std::string(); }, MiniServer::Mode::Silent);
    T_HTTP http;
    http.URL = server.base() + "biblio/getrubs.php";
    int idles = 0;
    http.OnIdle = [&] { ++idles; };
    http.Cancelled = [&] { return idles >= 3; };
    EXPECT_THROW(http.Get(), HttpError);
    EXPECT_EQ(idles, 3);
}

TEST(Http, Base64) {
    const std::pair<const char*, const char*> rows[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"}};
    for (const auto& [in, out] : rows)
        EXPECT_EQ(base64(in), out) << in;
}

// Each failure of the exchange comes back as an exception, within the time-outs.
TEST(Http, FailuresAreRaised) {
    struct Row {
        const char* what;
        MiniServer::Mode mode;
        std::string answer;
        size_t cutAt;
    };
    const std::string full = MiniServer::ok("BIN=" + std::string(5000, 'z'));
    const Row rows[] = {
        {"error status", MiniServer::Mode::Answer,
         "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nBIN=nope!", 0},
        {"closed mid-body", MiniServer::Mode::Cut, full, full.size() - 100},
        {"closed before a byte", MiniServer::Mode::Cut, full, 0},
        {"never answers", MiniServer::Mode::Silent, full, 0},
    };
    for (const Row& row : rows) {
        MiniServer server([&](const std::string&) { return row.answer; }, row.mode, row.cutAt);
        T_HTTP http;
        http.URL = server.base() + "biblio/getdisks.php";
        http.ConnectTimeout = 2;
        http.TransferTimeout = 1;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(http.Get(), HttpError) << row.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << row.what;
    }
    T_HTTP http;
    http.URL = "http://127.0.0.1:" + std::to_string(closedPort()) + "/biblio/getrubs.php";
    EXPECT_THROW(http.Get(), HttpError) << "nothing listens";
    http.URL = "ftp://127.0.0.1/x";
    EXPECT_THROW(http.Get(), HttpError) << "not http";
}

namespace {

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// The proxy's credentials reach the proxy exactly once: in a plain http request, which the proxy
// itself reads, and on the CONNECT of an https one (whose own request goes through the tunnel).
TEST(Http, ProxyCredentialsOnceAndOnlyToTheProxy) {
    MiniServer proxy([](const std::string& request) {
        return request.rfind("CONNECT ", 0) == 0
                   ? std::string("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                   : MiniServer::ok("BIN=1");
    });
    T_HTTP http;
    http.Proxy = "127.0.0.1:" + std::to_string(proxy.port());
    http.SetProxyAuthorization("user", "pa:ss");
    const std::string line = "\r\nProxy-Authorization: Basic dXNlcjpwYTpzcw==\r\n";
    http.URL = "http://shop.example/biblio/getrubs.php";
    EXPECT_EQ(http.Get(), "BIN=1");
    http.URL = "https://shop.example/biblio/getrubs.php";
    EXPECT_THROW(http.Get(), HttpError); // the stand-in proxy refuses the tunnel
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(occurrences(requests[0], "Proxy-Authorization"), 1u) << requests[0];
    EXPECT_NE(requests[0].find(line), std::string::npos) << requests[0];
    EXPECT_EQ(requests[1].rfind("CONNECT shop.example:443 HTTP/1.1\r\n", 0), 0u) << requests[1];
    EXPECT_EQ(occurrences(requests[1], "Proxy-Authorization"), 1u) << requests[1];
    EXPECT_NE(requests[1].find(line), std::string::npos) << requests[1];
}

// An answer past the 64 MB bound fails the request as soon as the bound is passed, before the
// rest of it is read.
TEST(Http, AnAnswerOverTheBoundIsRefused) {
    constexpr size_t kBound = size_t(64) << 20;
    const std::string answer = MiniServer::ok(std::string(kBound + 1, 'b'));
    MiniServer server([&](const std::string&) { return answer; });
    T_HTTP http;
    http.URL = server.base() + "biblio/getdistr.php";
    int64_t most = 0;
    http.OnTrace = [&](int64_t received) { most = std::max(most, received); };
    EXPECT_THROW(http.Get(), HttpError);
    EXPECT_LE(most, int64_t(kBound));
}
