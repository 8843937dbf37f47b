/*
 * Sets up the shop server tests. Stores run on SQLite or on a database from the shared PostgreSQL
 * server, and each is filled with one small catalogue. A ShopServer runs in this process on its
 * own thread and is reached over HTTP. ShopTest::SetUp chains freshStore, fillCatalogue and
 * RunningShop in that order; get and payload encode queries with shopEncode, and bookTitles
 * decodes the book lists that come back. ShopdProcess and Wire stand apart: one drives the shopd
 * program as a child process, the other a raw loopback socket.
 */
#include "shopfixture.h"

#include "pgserver.h"

#include "password.h"
#include "platform/text.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace shopd;

std::string backendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

std::unique_ptr<Store> freshStore(Backend b, const TempDir& dir, std::string& whyNot,
                                  std::string* conninfo) {
    setPasswordWork(1000); // the real work factor only slows the tests down
    std::string where;
    if (b == Backend::Sqlite) {
        where = dir.file("shop.db");
    } else {
        // The PostgreSQL branch gets its server from PgServer::shared and its connection text from
        // newDatabase; a null server ends here, with whyNot filled in by shared.
        PgServer* pg = PgServer::shared(whyNot);
        if (!pg) return nullptr;
        where = pg->newDatabase();
    }
    // The conninfo is handed out before the store opens, so a caller can reopen the same file or
    // database later through reopenStore.
    if (conninfo) *conninfo = where;
    return reopenStore(b, where);
}

std::unique_ptr<Store> reopenStore(Backend b, const std::string& conninfo) {
    return b == Backend::Sqlite ? Store::sqlite(conninfo) : Store::postgres(conninfo);
}

// Other tests rely on these exact rows: book 13 has no variant and an empty page, books 10 and 11
// are in series 1, books 11 and 12 have publisher 2, and the account's only order is variant 110
// of book 11.
void fillCatalogue(Store& s) {
    s.addRubric(1, 0, 1, "Учебники", 1);
    s.addRubric(2, 1, 1, "Математика", 1);
    s.addRubric(3, 1, 1, "Физика", 2);
    s.addRubric(4, 0, 0, "Архив", 2);
    s.addPublisher(2, "Учпедгиз");
    s.addPublisher(1, "Наука");
    s.addSeries(1, "Школьная библиотека");
    // The length 16 is given explicitly, so the zero byte inside the literal and the bytes after
    // it stay in the cover.
    s.addCover("10.jpg", std::string("\xFF\xD8\xFF\xE0 cover \0 10", 16));
    s.addBook({10,
               "Алгебра",
               "2021",
               "10.jpg",
               "Иванов И.",
               "Студия А",
               "Уравнения и неравенства",
               "algebra.htm",
               1,
               1,
               {2}});
    s.addBook({11,
               "Геометрия",
               "2022",
               "11.jpg",
               "Петров П.",
               "Студия Б",
               "Треугольники",
               "geometry.htm",
               2,
               1,
               {2}});
    s.addBook({12,
               "Механика",
               "2023",
               "12.jpg",
               "Сидоров С.",
               "Студия А",
               "Законы Ньютона",
               "mechanics.htm",
               2,
               0,
               {3}});
    s.addBook({13, "Оптика", "2020", "13.jpg", "Иванов И.", "Студия В", "Линзы", "", 0, 0, {3}});
    s.addVariant({100, 10, "", 150, "archive-10", 3});
    s.addVariant({101, 10, "Демо", 0, "demo-10", 3});
    s.addVariant({110, 11, "", 200, "archive-11", 3});
    s.addVariant({120, 12, "", 250, "archive-12", 3});
    ASSERT_TRUE(s.createAccount("user@shop", hashPassword("secret")));
    s.addOrder(s.account("user@shop")->id, 110, 2);
}

// Every byte that is not an ASCII letter or digit becomes lower-case %xx, Windows-1251 letters
// above 0x7F included; "a b/" gives "a+b%2f", and byte 0xC0 gives "%c0".
std::string shopEncode(std::string_view bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            std::snprintf(buf, sizeof buf, "%%%02x", c);
            out += buf;
        }
    }
    return out;
}

ServerOptions RunningShop::options(const std::string& folder) {
    ServerOptions o;
    o.threads = 8;
    o.folder = folder;
    return o;
}

RunningShop::RunningShop(Store& store, const std::string& folder)
    : RunningShop(store, options(folder)) {}

// Members start in declaration order, so bind yields the port before the thread enters run, and
// get can connect as soon as the constructor returns.
RunningShop::RunningShop(Store& store, const ServerOptions& options)
    : m_server(store, options), m_port(m_server.bind()), m_thread([this] { m_server.run(); }) {}

RunningShop::~RunningShop() {
    m_server.stop();
    m_thread.join();
}

// Keys go in as given and each value is shop-encoded: path "/p" with {{"em","a b"},{"ps","x"}}
// becomes "/p?em=a+b&ps=x". Each call builds a new client with a 30-second read timeout.
std::string RunningShop::get(const std::string& path, const Query& q, int* status) {
    std::string url = path;
    for (size_t i = 0; i < q.size(); ++i)
        url += (i ? "&" : "?") + q[i].first + "=" + shopEncode(q[i].second);
    httplib::Client cli("127.0.0.1", m_port);
    cli.set_read_timeout(30, 0);
    cli.set_url_encode(false); // the query is shop-encoded already
    auto res = cli.Get(url);
    if (status) *status = res ? res->status : -1;
    return res ? res->body : std::string();
}

// A status other than 200 or a missing "BIN=" adds a test failure but still returns whatever
// follows the first four bytes, or an empty string when the body is shorter.
std::string RunningShop::payload(const std::string& path, const Query& q) {
    int status = 0;
    std::string body = get(path, q, &status);
    EXPECT_EQ(status, 200) << path;
    EXPECT_EQ(body.substr(0, 4), "BIN=") << path;
    return body.size() >= 4 ? body.substr(4) : std::string();
}

// A payload opens with a little-endian 16-bit record count, so bytes 0x02 0x00 mean two records.
// Each record is six zero-terminated fields: the decimal id, the Windows-1251 title, then four
// more that are skipped. A cut-short record stops the parse with a failure, and leftover bytes
// fail the last check.
std::vector<std::pair<int, std::string>> bookTitles(const std::string& p) {
    std::vector<std::pair<int, std::string>> out;
    EXPECT_GE(p.size(), 2u);
    if (p.size() < 2) return out;
    int count = (unsigned char)p[0] | ((unsigned char)p[1] << 8);
    size_t at = 2;
    for (int i = 0; i < count; ++i) {
        std::string f[6];
        for (auto& field : f) {
            size_t z = p.find('\0', at);
            EXPECT_NE(z, std::string::npos) << "record " << i << " cut short";
            if (z == std::string::npos) return out;
            field = p.substr(at, z - at);
            at = z + 1;
        }
        out.emplace_back(std::stoi(f[0]), cp1251ToUtf8(f[1]));
    }
    EXPECT_EQ(at, p.size()) << "bytes after the last record";
    return out;
}

// A null store means the backend cannot run here; GTEST_SKIP returns at once, so no catalogue or
// server is built.
void ShopTest::SetUp() {
    std::string whyNot;
    store = freshStore(GetParam(), dir, whyNot);
    if (!store) GTEST_SKIP() << whyNot;
    fillCatalogue(*store);
    shop = std::make_unique<RunningShop>(*store, dir.path());
}

// The child's descriptor 1 is opened onto folder/stdout.txt, truncated on each start, so port can
// read the listening line from that file. When posix_spawn fails, m_pid stays -1, and port and
// terminate return at once.
ShopdProcess::ShopdProcess(const std::string& folder, const std::vector<std::string>& args)
    : m_out(folder + "/stdout.txt") {
    std::string prog = programPath("shopd");
    std::vector<std::string> all = {prog};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ) == 0) m_pid = pid;
    posix_spawn_file_actions_destroy(&fa);
}

ShopdProcess::~ShopdProcess() {
    terminate(30);
}

int ShopdProcess::port(int seconds) {
    for (int i = 0; i < seconds * 10 && m_pid > 0; ++i) {
        std::ifstream f(m_out);
        std::string line;
        if (std::getline(f, line) && line.rfind("shopd listening on http://127.0.0.1:", 0) == 0 &&
            line.back() == '/')
            return std::stoi(line.substr(line.rfind(':') + 1));
        // A child that has already exited is reaped here; with m_pid at -1, a later terminate
        // returns -1 without sending a signal.
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

// Sends SIGTERM, then polls every 100 ms for up to seconds*10 tries. A normal exit returns its
// exit code and a death by signal gives -1. If the time runs out, SIGKILL and a blocking waitpid
// reap the child.
int ShopdProcess::terminate(int seconds) {
    if (m_pid <= 0) return -1;
    kill(m_pid, SIGTERM);
    int st = 0;
    for (int i = 0; i < seconds * 10; ++i) {
        if (waitpid(m_pid, &st, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &st, 0);
    m_pid = -1;
    return -1;
}

Wire::Wire(const char* source, int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{3, 0}; // a server that stops reading must not hang the test
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &a.sin_addr);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    a.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

Wire::~Wire() {
    ::close(m_fd);
}

// MSG_NOSIGNAL makes a write to a closed peer fail instead of raising SIGPIPE. A partial send,
// such as one cut short by the three-second send timeout, also gives false.
bool Wire::send(const std::string& s) {
    return ::send(m_fd, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size());
}

// The time left is worked out again before each poll, so wait bounds the whole call and not each
// read. When time runs out, the bytes so far come back with closed false; recv returning zero or
// an error sets closed.
std::string Wire::receive(std::chrono::milliseconds wait, bool* closed) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + wait;
    if (closed) *closed = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return got;
        char buf[4096];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            return got;
        }
        got.append(buf, size_t(n));
    }
}
