/*
 * Implements SqlDb over one SQLite connection. Each query binds its SqlValue parameters to a
 * cached prepared statement, steps it and copies every row out as text, while script() runs
 * parameterless statement text directly. Prepared statements are cached per connection by their
 * exact text, and are finalized when the cache fills or the connection closes. The connection is
 * opened without SQLite's own locking, so only one thread may use it at a time.
 */
#include "sqldb.h"

#include <sqlite3.h>

#include <mutex>
#include <unordered_map>

namespace shopd {
namespace {

// Statements kept prepared per connection; the filter builds a few shapes of statement, so a
// full cache means texts that do not repeat, and it is simply emptied.
constexpr size_t kMaxPrepared = 128;

class SqliteDb : public SqlDb {
  public:
    // Throws SqlError when the file cannot be opened or created. A half-opened handle is closed
    // before the throw.
    explicit SqliteDb(const std::string& file) {
        // Once per process, before the first connection: no global allocation statistics,
        // whose lock every allocation of every connection would otherwise take.
        static std::once_flag configured;
        std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
        if (sqlite3_open_v2(file.c_str(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite leaves m_db null only when it could not even allocate the handle.
            std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw SqlError("cannot open " + file + ": " + msg);
        }
        // Several connections share the file: writers wait for each other instead of failing.
        sqlite3_busy_timeout(m_db, 10000);
        // foreign_keys is a per-connection setting, so every connection in the pool runs this
        // line. WAL lets readers proceed alongside one writer.
        script("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
    }
    ~SqliteDb() override {
        clearPrepared();
        sqlite3_close(m_db);
    }

    Dialect dialect() const override { return Dialect::Sqlite; }

    SqlRows query(std::string_view sql, const SqlParams& params) override {
        sqlite3_stmt* st = prepared(sql);
        // Reset and unbound whatever happens, so the statement is ready for its next use.
        std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)> guard(st, [](sqlite3_stmt* s) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        });
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            // Parameters are numbered from 1, in the order their "?" appear in the text.
            int n = int(i + 1), rc = SQLITE_OK;
            switch (v.kind) {
            case SqlValue::Null:
                rc = sqlite3_bind_null(st, n);
                break;
            case SqlValue::Int:
                rc = sqlite3_bind_int64(st, n, v.i);
                break;
            case SqlValue::Text:
                // With SQLITE_STATIC, SQLite does not copy the bytes. That holds here because
                // params lives for the whole call and the guard clears the bindings on return.
                rc = sqlite3_bind_text64(st, n, v.s.data(), v.s.size(), SQLITE_STATIC,
                                         SQLITE_UTF8);
                break;
            case SqlValue::Blob:
                rc = sqlite3_bind_blob64(st, n, v.s.data(), v.s.size(), SQLITE_STATIC);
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
            row.reserve(size_t(cols));
            for (int c = 0; c < cols; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    row.emplace_back();
                } else {
                    // Every non-NULL cell is read as bytes, so SQLite converts numbers to their
                    // text form (42 becomes "42"). The pointer is taken before the length, so the
                    // length matches the converted value.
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
        // sqlite3_exec needs a NUL-terminated string, which a string_view need not be, hence the
        // copy.
        if (sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "error";
            sqlite3_free(err);
            throw SqlError(msg);
        }
    }

  private:
    // Returns the cached statement for exactly this text. On a miss while the cache already holds
    // kMaxPrepared statements, all of them are finalized first. Passing the length lets an
    // unterminated string_view be prepared.
    sqlite3_stmt* prepared(std::string_view sql) {
        const auto it = m_prepared.find(std::string(sql));
        if (it != m_prepared.end()) return it->second;
        if (m_prepared.size() >= kMaxPrepared) clearPrepared();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            throw SqlError(sqlite3_errmsg(m_db));
        }
        m_prepared.emplace(std::string(sql), st);
        return st;
    }
    void clearPrepared() {
        for (auto& [text, st] : m_prepared)
            sqlite3_finalize(st);
        m_prepared.clear();
    }

    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_prepared;
};

} // namespace

std::unique_ptr<SqlDb> openSqlite(const std::string& file) {
    return std::make_unique<SqliteDb>(file);
}

} // namespace shopd
