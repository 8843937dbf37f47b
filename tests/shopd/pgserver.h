// A throw-away PostgreSQL server for the store tests and the load benchmark: initdb and pg_ctl
// in a temporary folder, on a free loopback port, run as the postgres system user when we are
// root (the server refuses to run as root). Stopped and removed when the object goes.
#pragma once

#include <memory>
#include <string>

class PgServer {
  public:
    // nullptr with the reason in whyNot when the server binaries are missing or it fails.
    static std::unique_ptr<PgServer> start(std::string& whyNot);
    // One server for the whole process, started on first use.
    static PgServer* shared(std::string& whyNot);
    ~PgServer();

    // Creates a fresh empty database and returns its libpq connection text.
    std::string newDatabase();
    int port() const { return m_port; }

  private:
    PgServer() = default;
    std::string conninfo(const std::string& db) const;
    int run(const std::string& command) const; // as the server's user

    std::string m_folder, m_bin;
    int m_port = 0;
    bool m_asPostgres = false;
    int m_databases = 0;
    bool m_running = false;
};
