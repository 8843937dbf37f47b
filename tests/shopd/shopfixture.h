// Shared pieces of the shop server tests: a store on either backend, a small catalogue, and a
// running server on a loopback port with a client that sends values the way the reader does.
#pragma once

#include "server.h"
#include "store.h"

#include "support/testenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

enum class Backend { Sqlite, Postgres };
std::string backendName(const testing::TestParamInfo<Backend>& info);

// A fresh store on the backend; nullptr with a skip reason when PostgreSQL cannot run here.
// conninfo receives what reopens it (a file name or a libpq connection text).
std::unique_ptr<shopd::Store> freshStore(Backend b, const TempDir& dir, std::string& whyNot,
                                         std::string* conninfo = nullptr);
std::unique_ptr<shopd::Store> reopenStore(Backend b, const std::string& conninfo);

// Rubrics 1 "Учебники" > 2 "Математика", 3 "Физика"; 4 hidden top rubric "Архив";
// publishers 1, 2; series 1; books 10..13 (13 without a variant); account "user@shop".
void fillCatalogue(shopd::Store& s);

// The shop encoding of a Windows-1251 text: letters and digits kept, space as "+", every
// other byte as %xx.
std::string shopEncode(std::string_view bytes);

using Query = std::vector<std::pair<std::string, std::string>>; // key, Windows-1251 value

class RunningShop {
  public:
    RunningShop(shopd::Store& store, const std::string& folder);
    RunningShop(shopd::Store& store, const shopd::ServerOptions& options);
    ~RunningShop();
    // The options the tests run with: eight threads, the folder given.
    static shopd::ServerOptions options(const std::string& folder);
    // The body of GET path?query; status in *status when given (-1: no answer).
    std::string get(const std::string& path, const Query& q = {}, int* status = nullptr);
    // The payload after "BIN=" (fails the test without it).
    std::string payload(const std::string& path, const Query& q = {});
    int port() const { return m_port; }

  private:
    shopd::ShopServer m_server;
    int m_port;
    std::thread m_thread;
};

// A running shop over a fresh store with the small catalogue, on each backend.
class ShopTest : public testing::TestWithParam<Backend> {
  protected:
    void SetUp() override;
    TempDir dir;
    std::unique_ptr<shopd::Store> store;
    std::unique_ptr<RunningShop> shop;
};

// A book list payload as (id, title) pairs; fails the test when it is malformed.
std::vector<std::pair<int, std::string>> bookTitles(const std::string& payload);

// The shopd program started with the arguments given; its standard output goes to
// folder/stdout.txt. Stopped with SIGTERM when the object goes.
class ShopdProcess {
  public:
    ShopdProcess(const std::string& folder, const std::vector<std::string>& args);
    ~ShopdProcess();
    // The port the program printed, 0 when it ended or printed none within the time.
    int port(int seconds);
    // Sends SIGTERM and waits: the exit status, or -1 when it had to be killed.
    int terminate(int seconds);
    const std::string& output() const { return m_out; }

  private:
    std::string m_out;
    int m_pid = -1;
};

// A raw connection from a chosen loopback address (127.0.0.0/8 all reaches this machine), for
// requests no HTTP client would send.
class Wire {
  public:
    Wire(const char* source, int port);
    ~Wire();
    bool connected() const { return m_connected; }
    bool send(const std::string& s); // false when the server stopped taking bytes
    // What arrives until the server closes or `wait` passes; closed tells which.
    std::string receive(std::chrono::milliseconds wait, bool* closed = nullptr);

  private:
    int m_fd = -1;
    bool m_connected = false;
};
