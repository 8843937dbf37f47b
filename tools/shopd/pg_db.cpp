/*
 * Implements SqlDb on one PostgreSQL connection per PgDb through libpq. The constructor connects
 * and sets the session to UTF-8. query turns "?" placeholders into numbered ones, prepares each
 * distinct statement text once on the server and caches its name, then binds parameters (blobs in
 * binary form). It converts the text-format result into rows, unescaping bytea columns on the way.
 * libpq errors become SqlError; openPostgres creates a connection.
 */
#include "sqldb.h"

#include <libpq-fe.h>

#include <unordered_map>

namespace shopd {
namespace {

// PostgreSQL's built-in type OID for bytea; such columns arrive escaped because results are
// requested in text form.
constexpr Oid kByteaOid = 17;
// Statements kept prepared per connection (see the SQLite side).
constexpr size_t kMaxPrepared = 128;

// "?" placeholders become "$1", "$2", ...; the statements are ours and hold no "?" in literals.
std::string numberedPlaceholders(std::string_view sql) {
    // For example "x=? AND y=?" becomes "x=$1 AND y=$2".
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

class PgDb : public SqlDb {
  public:
    explicit PgDb(const std::string& conninfo) : m_conn(PQconnectdb(conninfo.c_str())) {
        // A failed connection object still has to be freed with PQfinish, which happens before the
        // throw; a null result from PQconnectdb is reported as out of memory.
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
            std::string msg = m_conn ? PQerrorMessage(m_conn) : "out of memory";
            PQfinish(m_conn);
            throw SqlError("cannot connect: " + msg);
        }
        // Each session sends and receives UTF-8 and reports only warnings and above.
        script("SET client_encoding TO 'UTF8'; SET client_min_messages TO WARNING;");
    }
    ~PgDb() override { PQfinish(m_conn); }

    Dialect dialect() const override { return Dialect::Postgres; }

    SqlRows query(std::string_view sql, const SqlParams& params) override {
        // ints holds the decimal text of integers, so values can point into it until
        // PQexecPrepared returns.
        std::vector<std::string> ints(params.size());
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size()), formats(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            switch (v.kind) {
            case SqlValue::Null:
                values[i] = nullptr;
                break;
            case SqlValue::Int:
                ints[i] = std::to_string(v.i);
                values[i] = ints[i].c_str();
                break;
            case SqlValue::Text:
                // Text is NUL-terminated and sent in text format (0), where libpq ignores the
                // length.
                values[i] = v.s.c_str();
                break;
            case SqlValue::Blob:
                // Blobs go in binary format (1) with an explicit length, so zero bytes inside them
                // survive.
                values[i] = v.s.data();
                lengths[i] = int(v.s.size());
                formats[i] = 1;
                break;
            }
        }
        // Keyed by the statement text, so a repeated query reuses the statement already prepared
        // on the server.
        const std::string& name = prepared(sql, int(params.size()));
        PGresult* r = PQexecPrepared(m_conn, name.c_str(), int(params.size()), values.data(),
                                     lengths.data(), formats.data(), 0);
        // The guard frees the result also when check or the unescaping throws.
        std::unique_ptr<PGresult, void (*)(PGresult*)> guard(r, PQclear);
        check(r);
        SqlRows rows;
        int cols = PQnfields(r);
        for (int t = 0; t < PQntuples(r); ++t) {
            SqlRow row;
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(r, t, c)) {
                    // A SQL NULL becomes a default-constructed entry.
                    row.emplace_back();
                } else if (PQftype(r, c) == kByteaOid) {
                    size_t len = 0;
                    // bytea arrives as escaped text; PQunescapeBytea gives the raw bytes in a
                    // buffer that must be freed with PQfreemem.
                    unsigned char* raw = PQunescapeBytea(
                        reinterpret_cast<const unsigned char*>(PQgetvalue(r, t, c)), &len);
                    if (!raw) throw SqlError("out of memory");
                    row.emplace_back(std::string(reinterpret_cast<char*>(raw), len));
                    PQfreemem(raw);
                } else {
                    // The explicit length keeps the whole value, even past a zero byte.
                    row.emplace_back(
                        std::string(PQgetvalue(r, t, c), size_t(PQgetlength(r, t, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void script(std::string_view sql) override {
        // PQexec takes several statements separated by semicolons and no parameters, as the
        // constructor's settings need.
        PGresult* r = PQexec(m_conn, std::string(sql).c_str());
        std::unique_ptr<PGresult, void (*)(PGresult*)> guard(r, PQclear);
        check(r);
    }

  private:
    // The server-side name of the statement, prepared on first use.
    const std::string& prepared(std::string_view sql, int paramCount) {
        const auto it = m_prepared.find(std::string(sql));
        if (it != m_prepared.end()) return it->second;
        if (m_prepared.size() >= kMaxPrepared) {
            // Deallocating everything keeps the server and the cache in step; m_statements keeps
            // counting, so no name is reused.
            script("DEALLOCATE ALL");
            m_prepared.clear();
        }
        std::string name = "s" + std::to_string(++m_statements);
        // With no types given, the server infers each parameter's type from the statement.
        PGresult* r = PQprepare(m_conn, name.c_str(), numberedPlaceholders(sql).c_str(),
                                paramCount, nullptr);
        std::unique_ptr<PGresult, void (*)(PGresult*)> guard(r, PQclear);
        check(r);
        // Stored only after a successful prepare, so a failed one is tried again on the next call;
        // the returned reference stays valid until the cache is next cleared.
        return m_prepared.emplace(std::string(sql), std::move(name)).first->second;
    }

    void check(PGresult* r) {
        // A null result is treated as a fatal error, and its message is taken from the connection.
        ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw SqlError(r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn));
    }

    PGconn* m_conn;
    std::unordered_map<std::string, std::string> m_prepared; // text -> statement name
    // Numbers the statement names s1, s2, ... on this connection.
    unsigned long m_statements = 0;
};

} // namespace

std::unique_ptr<SqlDb> openPostgres(const std::string& conninfo) {
    // The constructor throws SqlError when the connection cannot be made.
    return std::make_unique<PgDb>(conninfo);
}

} // namespace shopd
