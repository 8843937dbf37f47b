// Clients that misbehave on the wire: slow heads, many connections from one address, endless
// headers and large bodies. Each is cut off, and everyone else is still answered.
#include "shopfixture.h"

#include <httplib.h>


#include <chrono>

using namespace shopd;
using namespace std::chrono_literals;

namespace {

class LimitsTest : public ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        if (IsSkipped()) return;
        ServerOptions o = RunningShop::options(dir.path());
        o.threads = 8;
        o.connectionsPerClient = 4;
        o.headDeadlineMs = 1500;
        limited = std::make_unique<RunningShop>(*store, o);
    }
    std::unique_ptr<RunningShop> limited;
};

const std::string kRubrics = "GET /biblio/getrubs.php HTTP/1.1\r\nHost: shop\r\n";

TEST_P(LimitsTest, SlowClientsStarveNoOne) {
    // Forty clients from one address dribbling their heads a byte at a time.
    std::vector<std::unique_ptr<Wire>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<Wire>("127.0.0.2", limited->port()));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->send(kRubrics.substr(0, 10));
    }
    // Those past the address's share are turned away at once.
    int busy = 0;
    for (auto& w : slow)
        if (w->receive(200ms).find(" 503 ") != std::string::npos) ++busy;
    EXPECT_EQ(busy, 36);
    // Another client is answered while they hold on.
    httplib::Client cli("127.0.0.1", limited->port());
    cli.set_read_timeout(3, 0);
    auto res = cli.Get("/biblio/getrubs.php");
    ASSERT_TRUE(res) << "no answer while slow clients hold connections";
    EXPECT_EQ(res->status, 200);

    // A head still unfinished at the deadline ends its connection, however steady its bytes.
    Wire dribble("127.0.0.3", limited->port());
    bool closed = false;
    for (int i = 0; i < 30 && !closed; ++i) {
        dribble.send("X");
        dribble.receive(200ms, &closed);
    }
    EXPECT_TRUE(closed) << "six seconds of dribbling, deadline one and a half";
}

TEST_P(LimitsTest, EndlessHeadersAndLargeBodiesAreRefused) {
    {
        Wire ok("127.0.0.1", limited->port());
        std::string head = kRubrics;
        for (int i = 0; i < 40; ++i)
            head += "X-Header-" + std::to_string(i) + ": value\r\n";
        ok.send(head + "Connection: close\r\n\r\n");
        EXPECT_EQ(ok.receive(3s).substr(0, 12), "HTTP/1.1 200") << "forty headers are fine";
    }
    {
        Wire many("127.0.0.1", limited->port());
        std::string head = kRubrics;
        for (int i = 0; i < 100000 && head.size() < 200000; ++i)
            head += "X: " + std::to_string(i) + "\r\n";
        many.send(head + "\r\n"); // may fail half-way: the server stops reading
        bool closed = false;
        const std::string answer = many.receive(3s, &closed);
        EXPECT_EQ(answer.find("HTTP/1.1 200"), std::string::npos);
        EXPECT_TRUE(closed);
    }
    {
        Wire big("127.0.0.1", limited->port());
        big.send("POST /biblio/getrubs.php HTTP/1.1\r\nHost: shop\r\n"
                 "Content-Length: 268435456\r\n\r\n");
        const std::string chunk(1 << 16, 'x');
        size_t sent = 0;
        while (sent < (64u << 20) && big.send(chunk))
            sent += chunk.size();
        bool closed = false;
        const std::string answer = big.receive(3s, &closed);
        EXPECT_EQ(answer.find("HTTP/1.1 200"), std::string::npos);
        EXPECT_TRUE(closed);
        EXPECT_LT(sent, 64u << 20) << "the server stopped taking the body";
    }
    httplib::Client cli("127.0.0.1", limited->port());
    auto res = cli.Get("/biblio/getrubs.php");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, LimitsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

} // namespace
