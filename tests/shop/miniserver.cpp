/*
 * Runs a one-connection-at-a-time HTTP server on a loopback port in a background thread. The
 * constructor binds a free port and starts run(), which accepts a connection, reads its request
 * head, records it, and then sends the whole answer, a cut one, or nothing. The recorded requests
 * are shared with the test thread under m_mutex. The destructor sets m_stop, which ends the loop
 * within one 50 ms poll, and held connections are closed only then.
 */
#include "miniserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

int listenLoopback(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket");
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

MiniServer::MiniServer(std::function<std::string(const std::string&)> answer, Mode mode,
                       size_t cutAt)
    : m_answer(std::move(answer)), m_mode(mode), m_cutAt(cutAt) {
    m_listen = listenLoopback(m_port);
    m_thread = std::thread([this] { run(); });
}

MiniServer::~MiniServer() {
    // The thread is joined before the listening socket is closed, so run() never polls a closed
    // descriptor.
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

std::string MiniServer::base() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::vector<std::string> MiniServer::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::string MiniServer::ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void MiniServer::run() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) continue;
        std::string request;
        char buf[4096];
        // Only the head is read: reading stops at the blank line, after 2 s of silence, or on
        // close, and whatever arrived is still recorded.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 2000) <= 0) break;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, size_t(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        // In Silent mode m_answer is never called; any answer equal to stall() keeps the
        // connection open and unanswered until the server stops.
        std::string out = m_mode == Mode::Silent ? stall() : m_answer(request);
        if (out == stall()) {
            m_held.push_back(fd);
            continue;
        }
        {
            // With cutAt 0 in Cut mode nothing is sent, so the client sees the connection close
            // before a byte.
            if (m_mode == Mode::Cut) out.resize(std::min(out.size(), m_cutAt));
            size_t sent = 0;
            while (sent < out.size()) {
                // MSG_NOSIGNAL keeps a client that already closed from raising SIGPIPE; a failed
                // send just stops sending.
                const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    for (const int fd : m_held) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

// The port was free a moment ago and nothing listens on it once the socket is closed.
uint16_t closedPort() {
    uint16_t port = 0;
    const int fd = listenLoopback(port);
    ::close(fd);
    return port;
}
