// shopd: the e-library shop server on a loopback port.
//   shopd [--db FILE | --pg CONNINFO] [--port N] [--folder DIR] [--threads N]
//   shopd --demo DIR [--port N] [--bookmake PROGRAM] [--samples DIR]
//       seeds DIR/shop.db with the demo catalogue (once) and serves it
#include "demo.h"
#include "server.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

shopd::ShopServer* g_server = nullptr;

void onSignal(int) {
    if (g_server) g_server->stop();
}

int usage() {
    std::cerr << "usage: shopd [--db FILE | --pg CONNINFO] [--port N] [--folder DIR] "
                 "[--threads N] [--demo DIR [--bookmake PROGRAM] [--samples DIR]]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string db, pg, demo, folder = ".";
    shopd::DemoTools tools{std::filesystem::path(argv[0]).parent_path() / ".." / "bookmake" /
                               "bookmake",
                           SHOPD_SAMPLES_DIR};
    shopd::ServerOptions opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--db")
            db = value();
        else if (a == "--pg")
            pg = value();
        else if (a == "--demo")
            demo = value();
        else if (a == "--folder")
            folder = value();
        else if (a == "--port")
            opt.port = std::atoi(value().c_str());
        else if (a == "--threads")
            opt.threads = std::atoi(value().c_str());
        else
            return usage();
    }
    if (opt.port < 0 || opt.port > 65535 || opt.threads < 1) return usage();
    try {
        if (!demo.empty()) {
            folder = demo;
            std::filesystem::create_directories(demo);
            if (db.empty() && pg.empty()) db = (std::filesystem::path(demo) / "shop.db").string();
        }
        if (db.empty() && pg.empty()) db = (std::filesystem::path(folder) / "shop.db").string();
        opt.folder = folder;
        auto store = pg.empty() ? shopd::Store::sqlite(db, size_t(opt.threads))
                                : shopd::Store::postgres(pg, size_t(opt.threads));
        if (!demo.empty() && store->empty()) shopd::seedDemo(*store, demo, tools);
        shopd::ShopServer server(*store, opt);
        int port = server.bind();
        std::printf("shopd listening on http://127.0.0.1:%d/\n", port);
        std::fflush(stdout);
        g_server = &server;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        server.run();
        g_server = nullptr;
    } catch (const std::exception& e) {
        std::cerr << "shopd: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
