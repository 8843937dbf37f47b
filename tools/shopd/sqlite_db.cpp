#include "sqldb.h"

#include <sqlite3.h>

namespace shopd {
namespace {

class SqliteDb : public SqlDb {
  public:
    explicit SqliteDb(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw SqlError("cannot open " + file + ": " + msg);
        }
        // Several connections share the file: writers wait for each other instead of failing.
        sqlite3_busy_timeout(m_db, 10000);
        script("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
    }
    ~SqliteDb() override { sqlite3_close(m_db); }

    Dialect dialect() const override { return Dialect::Sqlite; }

    SqlRows query(std::string_view sql, const SqlParams& params) override {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            throw SqlError(sqlite3_errmsg(m_db));
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            int n = int(i + 1), rc = SQLITE_OK;
            switch (v.kind) {
            case SqlValue::Null:
                rc = sqlite3_bind_null(st, n);
                break;
            case SqlValue::Int:
                rc = sqlite3_bind_int64(st, n, v.i);
                break;
            case SqlValue::Text:
                rc = sqlite3_bind_text64(st, n, v.s.data(), v.s.size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            case SqlValue::Blob:
                rc = sqlite3_bind_blob64(st, n, v.s.data(), v.s.size(), SQLITE_TRANSIENT);
                break;
            }
            if (rc != SQLITE_OK) throw SqlError(sqlite3_errmsg(m_db));
        }
        SqlRows rows;
        for (;;) {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw SqlError(sqlite3_errmsg(m_db));
            SqlRow row;
            int cols = sqlite3_column_count(st);
            for (int c = 0; c < cols; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    row.emplace_back();
                } else {
                    const void* p = sqlite3_column_blob(st, c);
                    int len = sqlite3_column_bytes(st, c);
                    row.emplace_back(std::string(static_cast<const char*>(p), size_t(len)));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void script(std::string_view sql) override {
        char* err = nullptr;
        if (sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "error";
            sqlite3_free(err);
            throw SqlError(msg);
        }
    }

  private:
    sqlite3* m_db = nullptr;
};

} // namespace

std::unique_ptr<SqlDb> openSqlite(const std::string& file) {
    return std::make_unique<SqliteDb>(file);
}

} // namespace shopd
