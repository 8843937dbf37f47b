// The ceiling shopd is measured against: the same HTTP library with the same threads,
// keep-alive and TCP_NODELAY, answering each request target with a body read from a file
// beforehand (shopd's own answer to it), so only the work of the scripts is missing.
// Usage: ceiling_server PORT THREADS MAPFILE   (MAPFILE lines: target TAB body-file)
#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ceiling_server PORT THREADS MAPFILE\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int threads = std::atoi(argv[2]);
    std::map<std::string, std::string> bodies;
    std::ifstream map(argv[3]);
    for (std::string line; std::getline(map, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::ifstream f(line.substr(tab + 1), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        bodies[line.substr(0, tab)] = ss.str();
    }
    httplib::Server http;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    http.set_keep_alive_timeout(2);
    http.set_keep_alive_max_count(100);
    http.set_tcp_nodelay(true);
    http.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        const auto it = bodies.find(req.target);
        if (it == bodies.end()) {
            res.status = 404;
            return;
        }
        res.set_content(it->second, "application/octet-stream");
    });
    std::printf("ceiling listening on %d with %zu targets\n", port, bodies.size());
    std::fflush(stdout);
    return http.listen("127.0.0.1", port) ? 0 : 1;
}
