// shopd: the e-library shop server.
//   shopd [--config FILE] [--db FILE | --pg CONNINFO] [--address A] [--port N] [--folder DIR]
//         [--threads N] [--demo DIR [--bookmake PROGRAM] [--samples DIR]] [--SETTING VALUE]...
// Every key of the configuration file is also an option (underscores as hyphens); options
// after --config override the file. SIGTERM and SIGINT stop it after the requests in hand.
#include "config.h"
#include "demo.h"
#include "server.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <pthread.h>

namespace {

int usage(const std::string& why) {
    if (!why.empty()) std::cerr << "shopd: " << why << "\n";
    std::cerr << "usage: shopd [--config FILE] [--db FILE | --pg CONNINFO] [--address A] "
                 "[--port N] [--folder DIR] [--threads N] [--demo DIR [--bookmake PROGRAM] "
                 "[--samples DIR]] [--access-log FILE|-] [--guard-downloads] "
                 "[--trust-forwarded-for] [--SETTING VALUE]...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    shopd::ShopConfig config;
    config.tools = {std::filesystem::path(argv[0]).parent_path() / ".." / "bookmake" / "bookmake",
                    SHOPD_SAMPLES_DIR};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], error;
        if (a.rfind("--", 0) != 0 || a.size() < 3) return usage("unknown argument " + a);
        std::string key = a.substr(2);
        for (char& ch : key)
            if (ch == '-') ch = '_';
        if (key == "config") {
            if (i + 1 >= argc) return usage("--config needs a file");
            if (!shopd::readConfigFile(config, argv[++i], error)) return usage(error);
            continue;
        }
        std::string value = "yes";
        if (shopd::isSwitch(key)) {
            // "--guard-downloads" alone, or followed by yes or no.
            const std::string next = i + 1 < argc ? argv[i + 1] : "";
            if (next == "yes" || next == "no") value = argv[++i];
        } else {
            if (i + 1 >= argc) return usage(a + " needs a value");
            value = argv[++i];
        }
        if (!shopd::applySetting(config, key, value, error)) return usage(error);
    }
    shopd::ServerOptions& opt = config.server;
    opt.guardDownloads = config.guardDownloads.value_or(!config.demo.empty());

    // Signals are taken by one thread of ours, so that stopping runs outside a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        if (!config.demo.empty()) {
            opt.folder = config.demo;
            std::filesystem::create_directories(config.demo);
            if (config.db.empty() && config.pg.empty())
                config.db = (std::filesystem::path(config.demo) / "shop.db").string();
        }
        if (config.db.empty() && config.pg.empty())
            config.db = (opt.folder / "shop.db").string();
        const size_t pool = size_t(config.poolSize > 0 ? config.poolSize : opt.threads);
        auto store = config.pg.empty() ? shopd::Store::sqlite(config.db, pool)
                                       : shopd::Store::postgres(config.pg, pool);
        if (!config.demo.empty() && store->empty())
            shopd::seedDemo(*store, config.demo, config.tools);
        shopd::ShopServer server(*store, opt);
        int port = server.bind();
        std::printf("shopd listening on http://%s:%d/\n", opt.address.c_str(), port);
        std::fflush(stdout);
        std::atomic<bool> finished{false};
        std::thread stopper([&] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            // A signal just after start may come before run() listens: ask until it stopped.
            while (!finished) {
                server.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        server.run();
        finished = true;
        // Stopped by a signal, or the listener failed: either way the stopper must end.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    } catch (const std::exception& e) {
        std::cerr << "shopd: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
