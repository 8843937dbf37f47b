/*
 * Starts and owns a throw-away PostgreSQL cluster for the tests. start picks the server binaries,
 * makes a randomly named temporary folder, initialises a UTF8 cluster there and starts it on a
 * loopback port. Every initdb and pg_ctl command goes through run, which appends its output to
 * commands.log and, under root, runs it as the postgres user. shared keeps one instance for the
 * whole process, and newDatabase creates numbered databases in it. The destructor stops the server
 * and deletes the folder.
 */
#include "pgserver.h"

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns an empty string when no subfolder has both initdb and pg_ctl. It does the same when
// /usr/lib/postgresql cannot be read, because the error code turns a failed iterator into an empty
// loop.
std::string serverBinaries() {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(e.path() / "bin" / "initdb") && fs::exists(e.path() / "bin" / "pg_ctl"))
            found.push_back(e.path() / "bin");
    if (found.empty()) return {};
    std::sort(found.begin(), found.end());
    return found.back().string(); // the newest version
}

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. The
// socket is closed again, so the port is only free at that moment. Any failed step returns 0.
int freeLoopbackPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0) ::close(s);
    return port;
}

} // namespace

int PgServer::run(const std::string& command) const {
    std::string cmd = m_asPostgres ? "runuser -u postgres -- " + command : command;
    // The caller gets std::system's raw status, and callers only compare it with 0. Both output
    // streams go to commands.log, which the failure messages point at.
    return std::system((cmd + " >>" + m_folder + "/commands.log 2>&1").c_str());
}

std::unique_ptr<PgServer> PgServer::start(std::string& whyNot) {
    std::string bin = serverBinaries();
    if (bin.empty()) {
        whyNot = "PostgreSQL server binaries (initdb, pg_ctl) not installed";
        return nullptr;
    }
    std::unique_ptr<PgServer> s(new PgServer);
    s->m_bin = bin;
    // Under effective uid 0 every command is wrapped in runuser. The folder must then belong to
    // the postgres user, which the chown below ensures.
    s->m_asPostgres = ::geteuid() == 0;
    std::random_device rd;
    s->m_folder = (fs::temp_directory_path() / ("shopd-pg-" + std::to_string(rd()))).string();
    fs::create_directories(s->m_folder);
    // Group and others get only execute permission, so they can pass through the folder to its
    // contents but cannot list it.
    fs::permissions(s->m_folder,
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (s->m_asPostgres) {
        passwd* pw = ::getpwnam("postgres");
        if (!pw || ::chown(s->m_folder.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            whyNot = "no postgres system user to run the server as";
            return nullptr;
        }
    }
    const std::string data = s->m_folder + "/data";
    // -A trust with -U shop creates a superuser named shop who connects without a password, which
    // is what conninfo relies on.
    if (s->run(bin + "/initdb -D " + data + " -E UTF8 --locale=C -A trust -U shop --no-sync") !=
        0) {
        whyNot = "initdb failed (see " + s->m_folder + "/commands.log)";
        return nullptr;
    }
    // A new port is probed on each of up to five attempts, because the probed port can be taken
    // before the server binds it. -w makes pg_ctl wait up to 60 seconds for the server to accept
    // connections.
    for (int attempt = 0; attempt < 5 && !s->m_running; ++attempt) {
        s->m_port = freeLoopbackPort();
        std::string opts = "-p " + std::to_string(s->m_port) + " -k " + s->m_folder +
                           " -c listen_addresses=127.0.0.1 -c fsync=off"
                           " -c synchronous_commit=off -c max_connections=200";
        s->m_running = s->run(bin + "/pg_ctl -D " + data + " -l " + s->m_folder +
                              "/server.log -w -t 60 -o '" + opts + "' start") == 0;
    }
    if (!s->m_running) {
        whyNot = "pg_ctl could not start the server (see " + s->m_folder + "/server.log)";
        return nullptr;
    }
    return s;
}

PgServer* PgServer::shared(std::string& whyNot) {
    static std::once_flag once;
    static std::unique_ptr<PgServer> server;
    static std::string reason;
    // call_once makes concurrent first callers wait for a single start. A failure is kept in
    // reason, so every later call gets the same nullptr and message without starting again.
    std::call_once(once, [] { server = start(reason); }); // stopped at exit
    whyNot = reason;
    return server.get();
}

PgServer::~PgServer() {
    // Immediate mode skips a clean shutdown. Passing the error code to remove_all lets a failed
    // removal pass silently.
    if (m_running) run(m_bin + "/pg_ctl -D " + m_folder + "/data -m immediate -w stop");
    std::error_code ec;
    fs::remove_all(m_folder, ec);
}

std::string PgServer::conninfo(const std::string& db) const {
    return "host=127.0.0.1 port=" + std::to_string(m_port) + " user=shop dbname=" + db;
}

std::string PgServer::newDatabase() {
    // Names run shop1, shop2, and so on, because the counter only grows.
    std::string name = "shop" + std::to_string(++m_databases);
    PGconn* c = PQconnectdb(conninfo("postgres").c_str());
    std::string error;
    if (PQstatus(c) != CONNECTION_OK) {
        error = PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) error = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(c);
    // The connection is closed before the throw. The libpq error from either connecting or CREATE
    // DATABASE goes into the message.
    if (!error.empty()) throw std::runtime_error("cannot create a database: " + error);
    return conninfo(name);
}
