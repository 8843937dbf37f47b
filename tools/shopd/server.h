// The shop server: an HTTP server on a loopback port whose scripts answer from the store.
#pragma once

#include "accounts.h"
#include "store.h"

#include <httplib.h>

#include <filesystem>
#include <memory>

namespace shopd {

// What a group of scripts needs to answer.
struct ShopContext {
    httplib::Server& http;
    Store& store;
    Accounts& accounts;
    std::filesystem::path folder; // the shop's own folder (outbox, pages)
};

struct ServerOptions {
    int port = 0; // 0: any free port
    int threads = 32;
    std::filesystem::path folder = ".";
};

class ShopServer {
  public:
    ShopServer(Store& store, ServerOptions options);
    ~ShopServer();
    // Binds 127.0.0.1 and returns the port; throws when the port cannot be had.
    int bind();
    void run(); // blocks until stop()
    void stop();

  private:
    Store& m_store;
    ServerOptions m_options;
    httplib::Server m_http;
    Accounts m_accounts;
    int m_listenSocket = -1;
};

} // namespace shopd
