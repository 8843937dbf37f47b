// The shop server under load: many concurrent clients mixing book lists (catalogue rubrics),
// searches (filter clauses) and carts against shopd on a loopback port, for a bounded time.
// Prints requests per second, p50/p99 latency and failed requests per backend.
// Usage: shopd_load [--seconds N] [--clients N] [--threads N] [--backend sqlite|postgres|both]
#include "pgserver.h"

#include "password.h"
#include "server.h"
#include "store.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace shopd;
using Clock = std::chrono::steady_clock;

namespace {

// Fills a store, either an SQLite file or a database from a started PostgreSQL server, with
// rubrics, books, accounts and orders. It serves that store through a ShopServer on a loopback
// port while client threads send requests until a shared deadline. Each client keeps its own
// Result, so no locking is needed, and the results are merged and sorted into percentiles after
// all threads are joined. The two backends run one after the other, SQLite first. PostgreSQL is
// skipped when its server cannot start.
constexpr int kRubrics = 40, kBooks = 600, kAccounts = 50;

// Letters and digits pass through, a space becomes '+', and every other byte becomes lowercase
// %xx. For example, a backquote gives "%60", and the Windows-1251 byte D4 gives "%d4", since
// isalnum rejects bytes above 127 in the default C locale.
std::string encode(std::string_view bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        if (std::isalnum(c))
            out += char(c);
        else if (c == ' ')
            out += '+';
        else {
            std::snprintf(buf, sizeof buf, "%%%02x", c);
            out += buf;
        }
    }
    return out;
}

// The password work is set before any hashPassword call below. Book b goes to rubric b % 40 + 1,
// under the root rubric 1000. Account a orders book (a*7 + k*13) % 600 + 1; for example, a=1 and
// k=2 give book 34.
void fill(Store& s) {
    setPasswordWork(120000);
    s.addRubric(1000, 0, 1, "Все книги");
    for (int r = 1; r <= kRubrics; ++r)
        s.addRubric(r, 1000, 1, "Рубрика " + std::to_string(r));
    for (int p = 1; p <= 5; ++p)
        s.addPublisher(p, "Издатель " + std::to_string(p));
    for (int p = 1; p <= 5; ++p)
        s.addSeries(p, "Серия " + std::to_string(p));
    const char* words[] = {"Алгебра", "Физика", "История", "Звёзды", "Химия", "Климат"};
    for (int b = 1; b <= kBooks; ++b) {
        std::string n = std::to_string(b);
        s.addBook({b,
                   std::string(words[b % 6]) + " " + n,
                   "2024",
                   n + ".jpg",
                   "Автор " + n,
                   "Студия " + std::to_string(b % 7),
                   "Описание книги " + n,
                   "",
                   b % 5 + 1,
                   b % 5 + 1,
                   {b % kRubrics + 1}});
        s.addVariant({b, b, "", 100, std::string(1000, 'x'), 3});
    }
    for (int a = 0; a < kAccounts; ++a) {
        std::string em = "user" + std::to_string(a) + "@shop";
        s.createAccount(em, hashPassword("pass" + std::to_string(a)));
        std::int64_t id = s.account(em)->id;
        for (int k = 0; k < 5; ++k)
            s.addOrder(id, (a * 7 + k * 13) % kBooks + 1, 2);
    }
}

struct Result {
    std::vector<double> ms;
    long failed = 0;
};

// The body must start with "BIN=", followed by a little-endian 16-bit count in bytes 4 and 5. It
// is accepted only if the rest holds exactly 6 × count zero bytes; for example, a count of 2 needs
// 12. This test is applied to every kind of request, carts included.
bool validList(const std::string& body) {
    if (body.size() < 6 || body.compare(0, 4, "BIN=") != 0) return false;
    int count = (unsigned char)body[4] | ((unsigned char)body[5] << 8);
    return std::count(body.begin() + 6, body.end(), '\0') == 6L * count;
}

void client(int port, int index, Clock::time_point end, Result& out) {
    // Seeding with the client index makes each client's request sequence repeat from run to run.
    // rng() % 10 then gives lists 50%, searches 30% and carts 20% of the time.
    std::mt19937 rng{unsigned(index)};
    const std::string hv = encode("HAVING Count(Distribs.IDPROD)>0");
    while (Clock::now() < end) {
        std::string url;
        int kind = int(rng() % 10);
        if (kind < 5) {
            url = "/biblio/getdisks.php?dop=1&wh=" +
                  encode("`kat_prod`.`IdProd`=`did`AND `IdKat`='" +
                         std::to_string(rng() % kRubrics + 1) + "'") +
                  "&hv=" + hv;
        } else if (kind < 8) {
            // Windows-1251 "ФИЗ", a series and a publisher, as the filter dialog builds them.
            url = "/biblio/getdisks.php?dop=0&wh=" +
                  encode("(`Ser` = '" + std::to_string(rng() % 5 + 1) + "') AND LOCATE('" +
                         (rng() % 2 ? std::string("\xD4\xC8\xC7") : std::to_string(rng() % 90)) +
                         "',UPPER(`dname`))") +
                  "&hv=" + hv;
        } else {
            int a = int(rng() % kAccounts);
            url = "/biblio/korzina.php?em=" + encode("user" + std::to_string(a) + "@shop") +
                  "&ps=pass" + std::to_string(a);
        }
        // A new client for every request means every request opens its own connection, and the
        // measured time includes connecting.
        httplib::Client cli("127.0.0.1", port);
        // Clients from many loopback addresses, as readers come from many machines: the
        // server's per-address connection limit applies to each.
        cli.set_interface("127.0.1." + std::to_string(index % 250 + 1));
        // The URL is already encoded by encode, so the library must not encode it again.
        cli.set_url_encode(false);
        cli.set_connection_timeout(30, 0);
        cli.set_read_timeout(30, 0);
        auto t0 = Clock::now();
        auto res = cli.Get(url);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // A missing response, a status other than 200, or an invalid body counts as failed, and
        // its time is not recorded.
        if (!res || res->status != 200 || !validList(res->body))
            ++out.failed;
        else
            out.ms.push_back(ms);
    }
}

std::string loadavg() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

void run(const char* name, Store& store, int seconds, int clients, int threads) {
    fs::path folder = fs::temp_directory_path() / ("shopd-load-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ServerOptions options;
    options.threads = threads;
    options.folder = folder;
    ShopServer server(store, options);
    int port = server.bind();
    std::thread serving([&] { server.run(); });

    std::printf("%s: %d clients, %d server threads, %d s, load average before %s\n", name, clients,
                threads, seconds, loadavg().c_str());
    std::fflush(stdout);
    // results is sized before any thread starts and is never resized afterwards, so the references
    // handed to the threads stay valid.
    std::vector<Result> results(static_cast<size_t>(clients));
    std::vector<std::thread> pool;
    auto start = Clock::now(), end = start + std::chrono::seconds(seconds);
    for (int i = 0; i < clients; ++i)
        pool.emplace_back(client, port, i, end, std::ref(results[size_t(i)]));
    for (auto& t : pool)
        t.join();
    // Elapsed time includes requests that were still running when the deadline passed.
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    server.stop();
    serving.join();
    fs::remove_all(folder);

    std::vector<double> all;
    long failed = 0;
    for (auto& r : results) {
        all.insert(all.end(), r.ms.begin(), r.ms.end());
        failed += r.failed;
    }
    std::sort(all.begin(), all.end());
    // The index is p × (n − 1), truncated. For example, with 1,000 times, p99 reads index 989.
    auto pct = [&](double p) {
        return all.empty() ? 0.0 : all[size_t(p * double(all.size() - 1))];
    };
    std::printf("%s: %zu requests in %.1f s = %.0f requests/s, p50 %.1f ms, p99 %.1f ms, "
                "max %.1f ms, failed %ld; load average after %s\n",
                name, all.size(), elapsed, double(all.size()) / elapsed, pct(0.5), pct(0.99),
                all.empty() ? 0.0 : all.back(), failed, loadavg().c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 60, clients = 200, threads = 32;
    std::string backend = "both";
    // Options are read in pairs. Unknown flags and a final flag without a value are ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--clients"))
            clients = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--threads"))
            threads = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--backend"))
            backend = argv[i + 1];
    }
    // atoi turns a non-number into 0, which the clamp raises to 1.
    seconds = std::clamp(seconds, 1, 600);
    clients = std::clamp(clients, 1, 1000);
    threads = std::clamp(threads, 1, 256);

    if (backend == "sqlite" || backend == "both") {
        fs::path db =
            fs::temp_directory_path() / ("shopd-load-" + std::to_string(::getpid()) + ".db");
        {
            auto store = Store::sqlite(db.string(), size_t(threads));
            fill(*store);
            run("sqlite", *store, seconds, clients, threads);
        }
        for (const char* ext : {"", "-wal", "-shm"})
            fs::remove(db.string() + ext);
    }
    if (backend == "postgres" || backend == "both") {
        std::string whyNot;
        std::unique_ptr<PgServer> pg = PgServer::start(whyNot);
        if (!pg) {
            std::printf("postgres: skipped: %s\n", whyNot.c_str());
            // A missing PostgreSQL server counts as a skip, not a failure, so the exit status
            // stays 0.
            return 0;
        }
        auto store = Store::postgres(pg->newDatabase(), size_t(threads));
        fill(*store);
        run("postgres", *store, seconds, clients, threads);
    }
    return 0;
}
