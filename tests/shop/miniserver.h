// A tiny HTTP server on a loopback port for the client's tests: it answers every connection with
// bytes the test chooses, or cuts the answer short, or never answers at all.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MiniServer {
  public:
    enum class Mode {
        Answer, // send the whole answer, then close
        Cut,    // send the first cutAt bytes of the answer, then close
        Silent, // read the request and send nothing until the server stops
    };
    // An answer that makes the server hold that one connection without a byte until it stops,
    // while it goes on serving the others.
    static std::string stall() { return std::string("\0stall\0", 7); }
    // answer: the request's head in, the complete response bytes out.
    explicit MiniServer(std::function<std::string(const std::string& request)> answer,
                        Mode mode = Mode::Answer, size_t cutAt = 0);
    ~MiniServer();

    uint16_t port() const { return m_port; }
    std::string base() const; // "http://127.0.0.1:<port>/"
    std::vector<std::string> requests() const;

    // A complete "200 OK" response carrying body.
    static std::string ok(const std::string& body);

  private:
    void run();
    std::function<std::string(const std::string&)> m_answer;
    Mode m_mode;
    size_t m_cutAt;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<int> m_held; // connections never answered
    std::thread m_thread;
};

// A loopback port nothing listens on.
uint16_t closedPort();
