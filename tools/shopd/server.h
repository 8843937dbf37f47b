// The shop server: an HTTP server whose scripts answer from the store.
#pragma once

#include "accounts.h"
#include "store.h"

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace shopd {

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 0; // 0: any free port
    int threads = 32;
    std::filesystem::path folder = ".";
    // A client must send its whole request line and headers within this time, in at most
    // headBytes bytes and headLines lines; a slow or endless head cannot hold a thread.
    int headDeadlineMs = 10000;
    size_t headBytes = 16 * 1024;
    size_t headLines = 64;
    // No script takes a body; a small one is tolerated, a larger one ends the connection.
    size_t bodyBytes = 1024;
    // Connections one client address may hold at once (0: no limit, behind a balancer).
    int connectionsPerClient = 8;
    // The chunk script serves a variant's archive only to an address that checked a paid
    // order of it within the hour.
    bool guardDownloads = false;
    // The client address is the last one in X-Forwarded-For (set it only behind a balancer).
    bool trustForwardedFor = false;
    // One line per request in the combined log format; empty: none, "-": standard output.
    std::string accessLog;
};

// What a group of scripts needs to answer.
struct ShopContext {
    httplib::Server& http;
    Store& store;
    Accounts& accounts;
    std::filesystem::path folder; // the shop's own folder (outbox, pages)
    const ServerOptions& options;
};

// The client address a script attributes a request to.
std::string clientAddress(const httplib::Request& req, const ServerOptions& options);

// The HTTP layer with the limits above: it runs each connection itself so that it can bound
// the request head and count connections per address.
class LimitedHttpServer : public httplib::Server {
  public:
    explicit LimitedHttpServer(const ServerOptions& options) : m_options(options) {}

  protected:
    bool process_and_close_socket(socket_t sock) override;

  private:
    bool admit(const std::string& address);
    void release(const std::string& address);

    const ServerOptions& m_options;
    std::mutex m_mutex;
    std::map<std::string, int> m_perAddress;
};

class ShopServer {
  public:
    ShopServer(Store& store, ServerOptions options);
    ~ShopServer();
    // Binds the address and returns the port; throws when the port cannot be had.
    int bind();
    void run(); // blocks until stop(); requests being answered finish first
    void stop();

  private:
    void logRequest(const httplib::Request& req, const httplib::Response& res);

    Store& m_store;
    ServerOptions m_options;
    LimitedHttpServer m_http;
    Accounts m_accounts;
    int m_listenSocket = -1;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_runEntered{false};
    std::atomic<bool> m_runFinished{false};
    std::mutex m_logMutex;
    std::FILE* m_log = nullptr;
    bool m_ownLog = false;
};

} // namespace shopd
