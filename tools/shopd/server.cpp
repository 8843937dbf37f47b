#include "server.h"

#include "routes.h"

#include <iostream>

#include <sys/socket.h>

namespace shopd {

ShopServer::ShopServer(Store& store, ServerOptions options)
    : m_store(store), m_options(std::move(options)),
      m_accounts(store, m_options.folder / "outbox") {
    int threads = m_options.threads;
    m_http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    m_http.set_socket_options([this](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_listenSocket = sock;
    });
    m_http.set_keep_alive_timeout(2);
    m_http.set_tcp_nodelay(true);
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
    ShopContext c{m_http, m_store, m_accounts, m_options.folder};
    registerRoutes(c);
}

ShopServer::~ShopServer() {
    stop();
}

int ShopServer::bind() {
    int port = m_options.port;
    if (port == 0)
        port = m_http.bind_to_any_port("127.0.0.1");
    else if (!m_http.bind_to_port("127.0.0.1", port))
        port = -1;
    if (port <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(m_options.port));
    // The library listens with a backlog of five; many clients connecting at once would be
    // dropped and retried a second later. Listening again only widens the queue.
    if (m_listenSocket >= 0) ::listen(m_listenSocket, SOMAXCONN);
    return port;
}

void ShopServer::run() {
    m_http.listen_after_bind();
}

void ShopServer::stop() {
    if (m_http.is_running()) m_http.stop();
}

} // namespace shopd
