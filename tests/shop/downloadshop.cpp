/*
 * Runs the shopd program as a child process for the purchase tests and points the client at it.
 * seed writes the SQLite store while no server runs, start forks shopd and learns its port from
 * its first output line, and kill ends it with SIGKILL and reaps it. useShop fills the shared
 * ShopState from base(), while fetch and archiveOfFolder stand in for a browser and an archive
 * maker.
 */
#include "downloadshop.h"

#include "lhafixture.h"
#include "password.h"
#include "shop/shopstate.h"
#include "store.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

ShopProcess::ShopProcess(const TempDir& dir)
    : m_db(dir.file("shop.db")), m_folder(dir.file("shopfolder")) {
    fs::create_directories(m_folder);
}

ShopProcess::~ShopProcess() {
    kill();
}

void ShopProcess::seed(const std::function<void(shopd::Store&)>& fn) {
    auto store = shopd::Store::sqlite(m_db, 1);
    // The buyer's account is created on the first seed only, so seeding again after a kill adds to
    // the same store without a second account.
    if (!m_seeded) {
        store->createAccount(kBuyerEmail, shopd::hashPassword(kBuyerPassword));
        m_seeded = true;
    }
    fn(*store);
}

void ShopProcess::start() {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    const std::string program = programPath("shopd");
    // The first start passes the initial 0; each later start passes the port parsed on the
    // previous run, so a restart asks for the same port.
    const std::string port = std::to_string(m_port);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(program.c_str(), program.c_str(), "--db", m_db.c_str(), "--folder",
                m_folder.c_str(), "--port", port.c_str(), "--threads", "4", (char*)nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    // The first line names the port: "shopd listening on http://127.0.0.1:<port>/".
    std::string line;
    char c;
    // Blocks one byte at a time until shopd prints its first newline; if the child exits first,
    // read returns 0, the line has no colon and start throws.
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    const size_t colon = line.rfind(':');
    if (pid < 0 || colon == std::string::npos) throw std::runtime_error("shopd did not start");
    m_pid = pid;
    m_port = std::atoi(line.c_str() + colon + 1);
}

void ShopProcess::kill() {
    // After a kill, m_pid is -1, so a second call and the destructor do nothing; waitpid reaps the
    // child.
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string ShopProcess::base() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::string fetch(const std::string& url) {
    const std::string rest = url.substr(std::string("http://").size());
    const size_t slash = rest.find('/');
    const std::string hostPort = rest.substr(0, slash);
    const size_t colon = hostPort.find(':');
    // Expects an explicit port after the host, as base() writes it; a failed request or any status
    // but 200 gives an empty body.
    httplib::Client client(hostPort.substr(0, colon), std::stoi(hostPort.substr(colon + 1)));
    client.set_url_encode(false); // sent as a browser sends it: a "+" in the query stays a "+"
    auto res = client.Get(rest.substr(slash));
    return res && res->status == 200 ? res->body : std::string();
}

void useShop(const ShopProcess& shop) {
    ShopState& s = Shop();
    s.hosts.shop = s.hosts.download = s.hosts.info = shop.base();
    s.Http1.Reference = hostOfUrl(shop.base());
    s.settings.email = kBuyerEmail;
    s.settings.password = kBuyerPassword;
    s.settingsLoaded = true;
    s.signedIn = true;
}

std::string archiveOfFolder(const std::string& folder, const std::string& archive) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).string());
    // Sorted so that the file list has one fixed order, whatever order the directory walk yields.
    std::sort(files.begin(), files.end());
    if (!makeLha(folder, files, archive)) throw std::runtime_error("archiver failed");
    std::ifstream in(archive, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
