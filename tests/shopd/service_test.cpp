// shopd as a service: settings from a file with options over it, one log line per request,
// the health check, and SIGTERM answering the request in hand before the program ends.
#include "shopfixture.h"

#include <httplib.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(Service, RunsFromItsConfigurationLogsAndStopsGracefully) {
    TempDir dir;
    dir.write("shopd.conf", "# a comment\n\naddress = 127.0.0.1\nport = 0\ndb = " +
                                dir.file("shop.db") + "\nfolder = " + dir.path() +
                                "\nthreads = 4\naccess_log = " + dir.file("access.log") +
                                "\nhead_deadline_ms = 100\n");
    // The option after the file wins: a tenth of a second would cut the slow request below.
    ShopdProcess shop(dir.path(), {"--config", dir.file("shopd.conf"), "--head-deadline-ms",
                                   "20000"});
    const int port = shop.port(60);
    ASSERT_GT(port, 0);

    httplib::Client cli("127.0.0.1", port);
    auto health = cli.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok\n");
    auto rubrics = cli.Get("/biblio/getrubs.php?x=%22quoted%22", {{"User-Agent", "test \"agent\""}});
    ASSERT_TRUE(rubrics);
    EXPECT_EQ(rubrics->body, "BIN=0\n");

    // A request under way when SIGTERM comes is answered; new connections are not taken.
    Wire slow("127.0.0.1", port);
    ASSERT_TRUE(slow.connected());
    slow.send("GET /biblio/getrubs.php HTTP/1.1\r\n");
    std::this_thread::sleep_for(300ms); // the server has taken the connection
    int exitStatus = -2;
    std::thread stopper([&] { exitStatus = shop.terminate(20); });
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(Wire("127.0.0.1", port).connected()) << "still listening after SIGTERM";
    slow.send("Host: shop\r\n\r\n");
    const std::string answer = slow.receive(5s);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200");
    EXPECT_NE(answer.find("BIN=0\n"), std::string::npos);
    stopper.join();
    EXPECT_EQ(exitStatus, 0);

    std::ifstream log(dir.file("access.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    const std::regex combined(R"re(127\.0\.0\.1 - - \[\d{2}/\w{3}/\d{4}:\d{2}:\d{2}:\d{2} [+-]\d{4}\] "GET (\S+) HTTP/1\.1" (\d{3}) (\d+|-) "([^"]*)" "([^"]*)")re");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, combined)) << lines[1];
    EXPECT_EQ(m[1], "/biblio/getrubs.php?x=%22quoted%22");
    EXPECT_EQ(m[2], "200");
    EXPECT_EQ(m[3], "6");
    EXPECT_EQ(m[4], "-");
    EXPECT_EQ(m[5], "test \\x22agent\\x22");
    EXPECT_TRUE(std::regex_match(lines[0], m, combined)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[2], m, combined)) << lines[2];
}

TEST(Service, RefusesABadConfiguration) {
    TempDir dir;
    for (const char* text : {"colour = blue\n", "port = 70000\n", "threads\n",
                             "guard_downloads = maybe\n"}) {
        dir.write("bad.conf", text);
        ShopdProcess shop(dir.path(), {"--config", dir.file("bad.conf")});
        EXPECT_EQ(shop.port(10), 0) << text;
    }
    ShopdProcess missing(dir.path(), {"--config", dir.file("none.conf")});
    EXPECT_EQ(missing.port(10), 0);
}

} // namespace
