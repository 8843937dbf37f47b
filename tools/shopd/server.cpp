/*
 * Serves the shop over HTTP through cpp-httplib. It runs its own per-connection loop, which bounds
 * each request head in time, bytes and lines, caps each body, and limits how many connections one
 * peer address may hold at once. LimitedHttpServer admits a socket by its peer address and wraps
 * it in LimitedStream. It then hands the connection to the library's process_request one request
 * at a time, and releases the address when the connection ends. ShopServer configures that server,
 * adds the access log, the health script and the shop's routes, and coordinates bind(), run() and
 * stop(); stop() may come from another thread before or during run().
 */
#include "server.h"

#include "routes.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace shopd {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from now until the given point, clamped to 0..2^30 so the result always fits the
// int that poll takes. A deadline 250 ms ahead gives 250; one 3 ms past gives 0.
int msLeft(Clock::time_point until) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 1 << 30));
}

// True when the socket becomes ready for the events within ms milliseconds. A timeout, or a poll
// error other than an interrupted call, gives false.
bool waitFor(int sock, short events, int ms) {
    pollfd p{sock, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// Numeric text of an IPv4 or IPv6 address. Any other family leaves the buffer empty, so the result
// is the empty string.
std::string addressText(const sockaddr_storage& a) {
    char buf[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
    else if (a.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, buf, sizeof buf);
    return buf;
}

// Port in host byte order, or -1 for a family other than IPv4 and IPv6.
int portOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

// A connection's bytes for the HTTP layer, buffered, with the head of each request bounded in
// time, bytes and lines, and its body in bytes. The HTTP layer reads a head byte by byte, so
// the end of the head is seen exactly.
class LimitedStream : public httplib::Stream {
  public:
    // The options are held by reference, so they must outlive the stream. readMs and writeMs are
    // the library's read and write timeouts in milliseconds.
    LimitedStream(int sock, const ServerOptions& o, int readMs, int writeMs)
        : m_sock(sock), m_options(o), m_readMs(readMs), m_writeMs(writeMs) {}

    // Called before each request on a kept-alive connection. The counts start over and the head
    // gets a fresh deadline, while bytes already buffered by an earlier recv stay and are read
    // first.
    void startRequest() {
        m_inHead = true;
        m_headRead = m_lines = m_lineLength = m_bodyRead = 0;
        m_deadline = Clock::now() + std::chrono::milliseconds(m_options.headDeadlineMs);
    }
    bool buffered() const { return m_pos < m_len; }

    // During the head the wait is the shorter of the read timeout and what is left of the head
    // deadline, so a client sending one byte per second still runs into the deadline. After the
    // head, only the read timeout applies.
    bool is_readable() const override {
        return buffered() || waitFor(m_sock, POLLIN, m_inHead ? std::min(m_readMs, msLeft(m_deadline))
                                                              : m_readMs);
    }
    bool is_writable() const override { return waitFor(m_sock, POLLOUT, m_writeMs); }

    // Hands out at most size bytes from the buffer, refilling it with one recv when it is empty.
    // size is first cut to what is left of the head or body allowance, and -1 is returned once
    // that allowance is spent.
    ssize_t read(char* ptr, size_t size) override {
        if (size == 0) return 0;
        if (m_inHead) {
            // With headBytes 16384 and 16380 head bytes already taken, a request for 10 bytes is
            // cut to 4, and the next read returns -1.
            if (m_headRead >= m_options.headBytes) return -1;
            size = std::min(size, m_options.headBytes - m_headRead);
        } else {
            if (m_bodyRead >= m_options.bodyBytes) return -1;
            size = std::min(size, m_options.bodyBytes - m_bodyRead);
        }
        // recv may fetch more than size, for example the end of the head plus the start of the
        // body. The surplus stays in m_buffer for later calls and for the next request.
        if (!buffered()) {
            if (!is_readable()) return -1;
            ssize_t n;
            do
                n = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
            while (n < 0 && errno == EINTR);
            // 0 means the peer closed the connection and a negative value is a failed recv; both
            // are passed to the library unchanged.
            if (n <= 0) return n;
            m_pos = 0;
            m_len = size_t(n);
        }
        const size_t n = std::min(size, m_len - m_pos);
        std::memcpy(ptr, m_buffer + m_pos, n);
        m_pos += n;
        // Bytes are counted after they are copied, so the read that crosses the line limit still
        // reports -1.
        return account(ptr, n) ? ssize_t(n) : -1;
    }

    // Waits up to the write timeout, then sends once. MSG_NOSIGNAL turns a closed peer into an
    // error result instead of SIGPIPE. A partial count is returned as it is.
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do
            n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    // When getpeername fails, ip and port are left as the caller set them; the same holds for
    // getsockname below.
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getpeername(m_sock, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            ip = addressText(a);
            port = portOf(a);
        }
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getsockname(m_sock, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            ip = addressText(a);
            port = portOf(a);
        }
    }
    socket_t socket() const override { return m_sock; }

  private:
    // Counts what the HTTP layer took; false when the head or body runs past its bounds.
    bool account(const char* p, size_t n) {
        // Goes byte by byte only while in the head. The first byte after the head switches to body
        // counting, which adds the rest of the chunk at once and returns.
        for (size_t i = 0; i < n; ++i) {
            if (!m_inHead) {
                m_bodyRead += n - i;
                return true;
            }
            ++m_headRead;
            if (p[i] == '\n') {
                // A line is empty when nothing but CR came since the last LF. A leading empty
                // line, before any other line, counts as a line instead of ending the head. For
                // "GET / HTTP/1.1\r\nHost: a\r\n\r\n", two lines are counted and the last LF ends
                // the head.
                if (m_lineLength == 0 && m_lines > 0) {
                    m_inHead = false; // the empty line after the headers
                    continue;
                }
                // More than headLines counted lines fails the read; with headLines 64, the 65th
                // line does.
                if (++m_lines > m_options.headLines) return false;
                m_lineLength = 0;
            } else if (p[i] != '\r') {
                ++m_lineLength;
            }
        }
        return true;
    }

    int m_sock;
    // A reference into the server's options; the stream lives only inside
    // process_and_close_socket.
    const ServerOptions& m_options;
    int m_readMs, m_writeMs;
    // Holds the last recv; the bytes from m_pos up to m_len have not yet been handed out.
    char m_buffer[4096];
    size_t m_pos = 0, m_len = 0;
    bool m_inHead = true;
    size_t m_headRead = 0, m_lines = 0, m_lineLength = 0, m_bodyRead = 0;
    Clock::time_point m_deadline;
};

// Escapes what would break a log line's quoted field.
std::string logField(const std::string& s) {
    // An empty value is written as "-". Control bytes, DEL, quotes and backslashes become \xHH (a
    // tab becomes \x09), so a field can neither close its quotes nor split the line. Other bytes,
    // UTF-8 included, pass through unchanged.
    if (s.empty()) return "-";
    std::string out;
    char hex[8];
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

std::string clientAddress(const httplib::Request& req, const ServerOptions& options) {
    if (options.trustForwardedFor && req.has_header("X-Forwarded-For")) {
        std::string v = req.get_header_value("X-Forwarded-For");
        const size_t comma = v.rfind(',');
        if (comma != std::string::npos) v.erase(0, comma + 1);
        v.erase(0, v.find_first_not_of(' '));
        v.erase(v.find_last_not_of(' ') + 1);
        if (!v.empty() && v.size() <= 64) return v;
    }
    return req.remote_addr;
}

// Counts one more connection for the address, and refuses it when the address already holds
// connectionsPerClient. A limit of 0 or less admits everything without touching the map. Each true
// result must be matched by exactly one release().
bool LimitedHttpServer::admit(const std::string& address) {
    if (m_options.connectionsPerClient <= 0) return true;
    std::lock_guard lock(m_mutex);
    int& n = m_perAddress[address];
    if (n >= m_options.connectionsPerClient) {
        if (n == 0) m_perAddress.erase(address);
        return false;
    }
    ++n;
    return true;
}

// Erases the address once its count reaches zero, so the map holds only addresses that still have
// open connections.
void LimitedHttpServer::release(const std::string& address) {
    if (m_options.connectionsPerClient <= 0) return;
    std::lock_guard lock(m_mutex);
    auto it = m_perAddress.find(address);
    if (it != m_perAddress.end() && --it->second <= 0) m_perAddress.erase(it);
}

// The per-address count uses the socket's peer address, not X-Forwarded-For. If getpeername fails,
// every such socket shares the empty-string entry.
bool LimitedHttpServer::process_and_close_socket(socket_t sock) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    const std::string address =
        ::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &len) == 0 ? addressText(peer)
                                                                          : std::string();
    bool ret = false;
    if (!admit(address)) {
        // A refused connection gets a fixed 503 and is closed without its request being read.
        // sizeof busy - 1 leaves out the terminating NUL, and the send result is ignored because
        // the socket closes right after.
        static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                                   "Connection: close\r\n\r\n";
        (void)!::send(sock, busy, sizeof busy - 1, MSG_NOSIGNAL);
    } else {
        // The library keeps its timeouts as seconds plus microseconds; 5 s and 0 us give 5000 ms.
        LimitedStream strm(sock, m_options, int(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                           int(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
        // The first request is answered even while the server stops: it was accepted already.
        for (size_t count = keep_alive_max_count_; count > 0; --count) {
            // Every request but the first waits for data. The wait is polled in slices of at most
            // 100 ms so that a stop, which sets svr_sock_ to INVALID_SOCKET, is seen within about
            // 100 ms rather than after the whole keep-alive timeout.
            if (count != keep_alive_max_count_) {
                // Wait for the next request, giving up when the server stops.
                const auto until = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
                // Bytes left over from the previous recv already count as ready, since the client
                // may have pipelined its next request.
                bool ready = strm.buffered();
                while (!ready && svr_sock_ != INVALID_SOCKET && msLeft(until) > 0)
                    ready = waitFor(sock, POLLIN, std::min(100, msLeft(until)));
                if (!ready || svr_sock_ == INVALID_SOCKET) break;
            }
            strm.startRequest();
            bool closed = false;
            // The second argument asks the library to close after this response. That happens on
            // the last allowed request (the 100th with a max count of 100) or when the server is
            // stopping.
            ret = process_request(strm, count == 1 || svr_sock_ == INVALID_SOCKET, closed, nullptr);
            if (!ret || closed) break;
        }
        // Paired with admit() above. The 503 branch never counted the connection, so it releases
        // nothing.
        release(address);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ret;
}

// m_http takes a reference to m_options, which is declared earlier and so is constructed first.
// m_accounts gets the outbox folder under the shop folder.
ShopServer::ShopServer(Store& store, ServerOptions options)
    : m_store(store), m_options(std::move(options)), m_http(m_options),
      m_accounts(store, m_options.folder / "outbox") {
    int threads = m_options.threads;
    // The library calls this factory for its worker pool, whose size bounds how many connections
    // are served at once.
    m_http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    // Runs on the listening socket as the library creates it. The socket is remembered so that
    // bind() can widen its backlog.
    m_http.set_socket_options([this](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_listenSocket = sock;
    });
    m_http.set_keep_alive_timeout(2);
    m_http.set_keep_alive_max_count(100);
    m_http.set_read_timeout(5);
    m_http.set_write_timeout(5);
    m_http.set_payload_max_length(m_options.bodyBytes);
    m_http.set_tcp_nodelay(true);
    // A script that throws is logged to standard error with its path and answered with an empty
    // 500, so no exception text reaches the client.
    m_http.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                std::cerr << "shopd: " << req.path << ": " << e.what() << "\n";
            } catch (...) {
                std::cerr << "shopd: " << req.path << ": unknown failure\n";
            }
            res.status = 500;
            res.set_content("", "text/plain");
        });
    // "-" shares standard output, which must not be closed. Only a file opened here sets m_ownLog.
    if (m_options.accessLog == "-") {
        m_log = stdout;
    } else if (!m_options.accessLog.empty()) {
        m_log = std::fopen(m_options.accessLog.c_str(), "a");
        if (!m_log) throw std::runtime_error("cannot open the log " + m_options.accessLog);
        m_ownLog = true;
    }
    // Without a log, no logger is installed at all.
    if (m_log)
        m_http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            logRequest(req, res);
        });
    // For a balancer or a supervisor: 200 while the store answers.
    m_http.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        // The probe runs SELECT 1 on a leased connection. Any exception, such as a failed
        // connection open, becomes a 503.
        try {
            m_store.with([](SqlDb& db) { return db.query("SELECT 1"); });
            res.set_content("ok\n", "text/plain");
        } catch (const std::exception&) {
            res.status = 503;
            res.set_content("store unavailable\n", "text/plain");
        }
    });
    // The context holds references to this server's members, so whatever registerRoutes installs
    // must not outlive the server.
    ShopContext c{m_http, m_store, m_accounts, m_options.folder, m_options};
    registerRoutes(c);
}

// stop() comes before the log is closed, because worker threads may still be calling logRequest.
ShopServer::~ShopServer() {
    stop();
    if (m_ownLog) std::fclose(m_log);
}

// Called by the library from worker threads after each response. It writes one combined-format
// line: client, local time with its UTC offset, request line, status, size, Referer and
// User-Agent.
void ShopServer::logRequest(const httplib::Request& req, const httplib::Response& res) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%d/%b/%Y:%H:%M:%S %z", &tm);
    // The size field is the response body length, or "-" for an empty body.
    const std::string size = res.body.empty() ? "-" : std::to_string(res.body.size());
    const std::string line = clientAddress(req, m_options) + " - - [" + stamp + "] \"" +
                             logField(req.method + " " + req.target + " " + req.version) +
                             "\" " + std::to_string(res.status) + " " + size + " \"" +
                             logField(req.get_header_value("Referer")) + "\" \"" +
                             logField(req.get_header_value("User-Agent")) + "\"\n";
    // The line is built outside the lock, which only keeps concurrent writes whole. Each line is
    // flushed so it reaches the file before the next request's line.
    std::lock_guard lock(m_logMutex);
    std::fwrite(line.data(), 1, line.size(), m_log);
    std::fflush(m_log);
}

// A configured port of 0 asks the library for any free port and returns the one it got.
// bind_to_any_port reports failure as a value of 0 or less and bind_to_port as false; both end in
// the exception.
int ShopServer::bind() {
    int port = m_options.port;
    if (port == 0)
        port = m_http.bind_to_any_port(m_options.address);
    else if (!m_http.bind_to_port(m_options.address, port))
        port = -1;
    if (port <= 0)
        throw std::runtime_error("cannot listen on " + m_options.address + ":" +
                                 std::to_string(m_options.port));
    // The library listens with a backlog of five; many clients connecting at once would be
    // dropped and retried a second later. Listening again only widens the queue.
    if (m_listenSocket >= 0) ::listen(m_listenSocket, SOMAXCONN);
    return port;
}

// m_runEntered is set before m_stopRequested is checked. A stop() racing with this call therefore
// either is seen here, or sees run() entered and waits for the listener.
void ShopServer::run() {
    m_runEntered = true;
    if (!m_stopRequested) m_http.listen_after_bind();
    m_runFinished = true;
}

void ShopServer::stop() {
    // A stop that comes before run() listens still ends it: run() sees the request, or the
    // listener it already entered is waited for and stopped.
    m_stopRequested = true;
    // Waits while run() has entered but its listener is neither running nor finished. The listener
    // then either starts and is stopped below, or run() returns on its own.
    while (m_runEntered && !m_runFinished && !m_http.is_running())
        std::this_thread::yield();
    if (m_http.is_running()) m_http.stop();
}

} // namespace shopd
