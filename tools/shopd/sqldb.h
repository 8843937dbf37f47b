// The one thing the two store backends differ in: a connection that runs a statement with
// parameters and hands back rows. Statements are written with "?" placeholders; values never
// enter the statement text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace shopd {

enum class Dialect { Sqlite, Postgres };

struct SqlValue {
    enum Kind { Null, Int, Text, Blob } kind = Null;
    std::int64_t i = 0;
    std::string s; // UTF-8 text or raw bytes

    SqlValue() = default;
    SqlValue(std::int64_t v) : kind(Int), i(v) {}
    SqlValue(int v) : kind(Int), i(v) {}
    SqlValue(std::string v) : kind(Text), s(std::move(v)) {}
    SqlValue(const char* v) : kind(Text), s(v) {}
    static SqlValue blob(std::string bytes) {
        SqlValue v;
        v.kind = Blob;
        v.s = std::move(bytes);
        return v;
    }
};
using SqlParams = std::vector<SqlValue>;

// A cell as text (integers in decimal, blobs as their bytes); nullopt for NULL.
using SqlRow = std::vector<std::optional<std::string>>;
using SqlRows = std::vector<SqlRow>;

struct SqlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SqlDb {
  public:
    virtual ~SqlDb() = default;
    virtual Dialect dialect() const = 0;
    // Runs one statement; throws SqlError on failure.
    virtual SqlRows query(std::string_view sql, const SqlParams& params = {}) = 0;
    // Runs a script of statements without parameters (schema).
    virtual void script(std::string_view sql) = 0;
};

std::unique_ptr<SqlDb> openSqlite(const std::string& file);
// conninfo in libpq's form ("host=127.0.0.1 port=5432 dbname=shop user=shop").
std::unique_ptr<SqlDb> openPostgres(const std::string& conninfo);

inline std::int64_t cellInt(const std::optional<std::string>& c) {
    return c ? std::stoll(*c) : 0;
}
inline std::string cellText(const std::optional<std::string>& c) {
    return c ? *c : std::string();
}

} // namespace shopd
