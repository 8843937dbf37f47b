// A real shopd for the purchase tests: its store is seeded through the server's own store code,
// then the shopd program runs on a loopback port as a child process that a test can kill and
// start again on the same port.
#pragma once

#include "support/testenv.h"

#include <functional>
#include <string>
#include <sys/types.h>

namespace shopd {
class Store;
}

// The "+" must survive every URL the e-mail travels in.
inline constexpr const char* kBuyerEmail = "reader+shop@example.org";
inline constexpr const char* kBuyerPassword = "secret-7";

class ShopProcess {
  public:
    explicit ShopProcess(const TempDir& dir);
    ~ShopProcess();
    ShopProcess(const ShopProcess&) = delete;
    ShopProcess& operator=(const ShopProcess&) = delete;

    // Runs fn on the store (the server must not be running), after creating the buyer's account.
    void seed(const std::function<void(shopd::Store&)>& fn);
    // Starts shopd (on the previous port when it ran before) and waits until it answers.
    void start();
    // SIGKILL, as a crash would.
    void kill();
    bool running() const { return m_pid > 0; }
    int port() const { return m_port; }
    std::string base() const; // "http://127.0.0.1:<port>/"

  private:
    std::string m_db, m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_seeded = false;
};

// A GET on the loopback server outside the client (the test's stand-in for a browser). The body,
// or empty on failure.
std::string fetch(const std::string& url);

// Points the client at the server and gives it the buyer's settings, signed in.
void useShop(const ShopProcess& shop);

// An LHA archive of every file under folder (native), made by the command-line archiver.
std::string archiveOfFolder(const std::string& folder, const std::string& archive);
