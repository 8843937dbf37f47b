// The e-library windows against a tiny loopback server that answers each script as a test says
// (or stalls it): the fixture points the shop at it from a temporary working folder.
#pragma once

#include "miniserver.h"
#include "shop/shopstate.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// Answers a request by the first row whose script name its request line holds ("getkart.php");
// an unknown script gets a 404.
inline std::function<std::string(const std::string&)>
byScript(std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> rows) {
    return [rows = std::move(rows)](const std::string& request) {
        const std::string line = request.substr(0, request.find("\r\n"));
        for (const auto& [script, answer] : rows)
            if (line.find(script) != std::string::npos) return answer(request);
        return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    };
}

inline std::function<std::string(const std::string&)> fixed(std::string body) {
    return [body = std::move(body)](const std::string&) { return MiniServer::ok(body); };
}

// Runs the event loop until pred holds or ms have passed; whether it holds.
inline bool waitFor(const std::function<bool()>& pred, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

inline void pump(int ms) {
    waitFor([] { return false; }, ms);
}

struct WindowShop : ::testing::Test {
    TempDir work;
    QString previous = QDir::currentPath();
    void SetUp() override {
        QDir::setCurrent(QString::fromStdString(work.path()));
        Shop().settings = ShopSettings{};
        Shop().settings.email = "reader@example.org";
        Shop().settingsLoaded = Shop().signedIn = true;
        Shop().Http1.ConnectTimeout = 2;
        Shop().Http1.TransferTimeout = 60;
        applyProxySettings();
    }
    void TearDown() override {
        QDir::setCurrent(previous);
        Shop().Http1.ConnectTimeout = 20;
        Shop().Http1.TransferTimeout = 60;
        Shop().hosts = ShopHosts{};
    }
    void at(const MiniServer& s) { Shop().hosts.shop = Shop().hosts.download = s.base(); }
};
