/*
 * Implements the shop's store on SqlDb. A small pool of connections is leased for each call and
 * handed back afterwards, and each shop operation builds its SQL and turns the rows into the
 * shop's records. The constructor opens the first connection, records its dialect and creates the
 * schema. Later methods pick SQL text by that dialect where SQLite and PostgreSQL differ. Methods
 * that change several tables together keep one leased connection for the whole change and wrap it
 * in a transaction.
 */
#include "store.h"

#include "schema.h"

#include "platform/text.h"

#include <ctime>
#include <map>

namespace shopd {
namespace {

// Current UTC time as "YYYY-MM-DD HH:MM:SS", a form that sorts and compares correctly as text.
std::string nowText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// "?, ?, ?" for n values, appended to params.
std::string placeholders(const std::vector<int>& ids, SqlParams& params) {
    // Ids {4, 7} return "?, ?" and append 4 and 7. An empty list returns an empty string, so
    // callers use it only for non-empty lists.
    std::string s;
    for (int id : ids) {
        s += s.empty() ? "?" : ", ?";
        params.emplace_back(id);
    }
    return s;
}

// Cells are read by position, so the query must select kBookColumns in exactly that order.
std::vector<BookRow> bookRows(const SqlRows& rows) {
    std::vector<BookRow> out;
    out.reserve(rows.size());
    for (const SqlRow& r : rows)
        out.push_back({int(cellInt(r[0])), cellText(r[1]), cellText(r[2]), cellText(r[3]),
                       cellText(r[4]), cellText(r[5])});
    return out;
}

// Id 0 means none and is stored as NULL, so a reference column can be left unset.
SqlValue optionalId(int id) {
    return id ? SqlValue(id) : SqlValue();
}

constexpr const char* kBookColumns = "b.id, b.title, b.dev_date, b.cover, b.author, b.developer";

} // namespace

// Fills the *_up columns that books() searches.
std::string upperText(const std::string& utf8) {
    return cp1251ToUtf8(upperCp1251(utf8ToCp1251(utf8)));
}

// Reuses the most recently returned idle connection. Only when none is idle does it open a new
// one, and it does so outside the lock so a slow open does not hold up other leases.
Store::Lease::Lease(Store& s) : store(s) {
    {
        std::lock_guard lock(s.m_mutex);
        if (!s.m_idle.empty()) {
            db = std::move(s.m_idle.back());
            s.m_idle.pop_back();
            return;
        }
    }
    db = s.m_open();
}

Store::Lease::~Lease() {
    std::lock_guard lock(store.m_mutex);
    // A connection beyond m_poolSize idle ones is not kept and is destroyed with the lease. A
    // lease whose db was moved away returns nothing.
    if (db && store.m_idle.size() < store.m_poolSize) store.m_idle.push_back(std::move(db));
}

// The first connection creates any missing tables before the store is used, then stays idle for
// the first lease. Its dialect decides every later choice of SQL text.
Store::Store(Opener open, size_t poolSize) : m_open(std::move(open)), m_poolSize(poolSize) {
    auto db = m_open();
    m_dialect = db->dialect();
    createSchema(*db);
    m_idle.push_back(std::move(db));
}

Store::~Store() = default;

std::unique_ptr<Store> Store::sqlite(const std::string& file, size_t poolSize) {
    return std::make_unique<Store>([file] { return openSqlite(file); }, poolSize);
}

std::unique_ptr<Store> Store::postgres(const std::string& conninfo, size_t poolSize) {
    return std::make_unique<Store>([conninfo] { return openPostgres(conninfo); }, poolSize);
}

// The connection is held for this one statement only. Consecutive calls may therefore run on
// different connections and share no transaction.
SqlRows Store::query(std::string_view sql, const SqlParams& params) {
    Lease l(*this);
    return l.db->query(sql, params);
}

// Both functions return a 1-based position, or 0 when the text is absent, which books() tests with
// "> 0".
std::string Store::likeFn() const {
    return m_dialect == Dialect::Postgres ? "strpos" : "instr";
}

// The fourth column counts the account's pending passwords. An email with no row gives nullopt.
std::optional<Account> Store::account(const std::string& email) {
    SqlRows r = query("SELECT id, email, pass_hash, (SELECT COUNT(*) FROM pending_passwords p "
                      "WHERE p.account_id = accounts.id) FROM accounts WHERE email = ?",
                      {email});
    if (r.empty()) return std::nullopt;
    return Account{cellInt(r[0][0]), cellText(r[0][1]), cellText(r[0][2]), int(cellInt(r[0][3]))};
}

// RETURNING yields a row only when one was inserted. Both dialects ignore an email that is already
// present, and the call then returns false.
bool Store::createAccount(const std::string& email, const std::string& passHash) {
    const char* sql = m_dialect == Dialect::Postgres
                          ? "INSERT INTO accounts (email, pass_hash, created) VALUES (?, ?, ?) "
                            "ON CONFLICT (email) DO NOTHING RETURNING id"
                          : "INSERT OR IGNORE INTO accounts (email, pass_hash, created) "
                            "VALUES (?, ?, ?) RETURNING id";
    return !query(sql, {email, passHash, nowText()}).empty();
}

void Store::setPassword(std::int64_t id, const std::string& passHash) {
    // The new hash and the removal of the pending ones go through one transaction(), so they are
    // applied together.
    transaction([&](SqlDb& db) {
        db.query("UPDATE accounts SET pass_hash = ? WHERE id = ?", {passHash, id});
        db.query("DELETE FROM pending_passwords WHERE account_id = ?", {id});
        return 0;
    });
}

// Adds a pending hash unless the account already has most live ones; created here holds Unix
// seconds. Entries older than lifetime seconds are deleted first. With most 3 and two live entries
// plus one expired, the expired one goes, the count is 2 and the new hash is added.
bool Store::addPendingPassword(std::int64_t id, const std::string& passHash, int most,
                               std::int64_t lifetime) {
    const std::int64_t now = std::time(nullptr);
    return transaction([&](SqlDb& db) {
        // Requests for one account take turns, so the bound holds under concurrency.
        if (db.dialect() == Dialect::Postgres)
            db.query("SELECT id FROM accounts WHERE id = ? FOR UPDATE", {id});
        db.query("DELETE FROM pending_passwords WHERE account_id = ? AND created < ?",
                 {id, now - lifetime});
        const SqlRows n =
            db.query("SELECT COUNT(*) FROM pending_passwords WHERE account_id = ?", {id});
        // An empty count result is treated as the limit reached.
        if (n.empty() || cellInt(n[0][0]) >= most) return false;
        db.query("INSERT INTO pending_passwords (account_id, hash, created) VALUES (?, ?, ?)",
                 {id, passHash, now});
        return true;
    });
}

// Returns only entries created within lifetime seconds, oldest first. Expired ones remain in the
// table until addPendingPassword or clearPendingPasswords removes them.
std::vector<PendingPassword> Store::pendingPasswords(std::int64_t id, std::int64_t lifetime) {
    std::vector<PendingPassword> out;
    const std::int64_t now = std::time(nullptr);
    for (const SqlRow& r : query("SELECT id, hash FROM pending_passwords WHERE account_id = ? "
                                 "AND created >= ? ORDER BY id",
                                 {id, now - lifetime}))
        out.push_back({cellInt(r[0]), cellText(r[1])});
    return out;
}

void Store::clearPendingPasswords(std::int64_t id) {
    query("DELETE FROM pending_passwords WHERE account_id = ?", {id});
}

std::vector<Rubric> Store::rubrics() {
    SqlRows rows = query("SELECT id, parent_id, flag, name FROM rubrics ORDER BY pos, id");
    // A NULL parent reads as 0, so top-level rubrics sit under key 0. Siblings keep the query's
    // pos, id order.
    std::map<int, std::vector<const SqlRow*>> children; // parent id (0: top) -> rows
    for (const SqlRow& r : rows)
        children[int(cellInt(r[1]))].push_back(&r);
    std::vector<Rubric> out;
    // Depth-first walk; a rubric whose parent is missing never shows, and a cycle cannot loop
    // because each rubric is emitted once.
    std::map<int, bool> done;
    // Rows 1 (top), 2 (parent 1) and 3 (parent 9, absent) give 1 at depth 0 and 2 at depth 1; 3 is
    // never reached.
    auto walk = [&](auto&& self, int parent, int depth) -> void {
        auto it = children.find(parent);
        if (it == children.end()) return;
        for (const SqlRow* r : it->second) {
            int id = int(cellInt((*r)[0]));
            // A rubric with id 0 is skipped, since walking it would revisit the top level.
            if (done[id] || id == 0) continue;
            done[id] = true;
            out.push_back({id, depth, int(cellInt((*r)[2])), cellText((*r)[3])});
            self(self, id, depth + 1);
        }
    };
    walk(walk, 0, 0);
    return out;
}

std::vector<GlossEntry> Store::publishers() {
    std::vector<GlossEntry> out;
    for (const SqlRow& r : query("SELECT id, name FROM publishers ORDER BY name, id"))
        out.push_back({int(cellInt(r[0])), cellText(r[1])});
    return out;
}

std::vector<GlossEntry> Store::series() {
    std::vector<GlossEntry> out;
    for (const SqlRow& r : query("SELECT id, name FROM series ORDER BY name, id"))
        out.push_back({int(cellInt(r[0])), cellText(r[1])});
    return out;
}

// Each condition appends its values to params in the order its "?" appear, and the limit goes last
// to match the final placeholder. On SQLite, rubrics {5} and title "X" give WHERE EXISTS (... IN
// (?)) AND instr(b.title_up, ?) > 0, with params 5, "X" and the limit.
std::vector<BookRow> Store::books(const BookQuery& q, int limit) {
    SqlParams params;
    std::vector<std::string> conds;
    if (!q.rubrics.empty())
        conds.push_back("EXISTS (SELECT 1 FROM book_rubrics r WHERE r.book_id = b.id AND "
                        "r.rubric_id IN (" +
                        placeholders(q.rubrics, params) + "))");
    if (!q.series.empty())
        conds.push_back("b.series_id IN (" + placeholders(q.series, params) + ")");
    if (!q.publishers.empty())
        conds.push_back("b.publisher_id IN (" + placeholders(q.publishers, params) + ")");
    // Text filters search the stored *_up columns; an empty text adds no condition.
    const std::pair<const std::string*, const char*> texts[] = {{&q.title, "b.title_up"},
                                                                {&q.developer, "b.developer_up"},
                                                                {&q.author, "b.author_up"},
                                                                {&q.info, "b.info_up"}};
    for (auto& [text, column] : texts) {
        if (text->empty()) continue;
        conds.push_back(likeFn() + "(" + column + ", ?) > 0");
        params.emplace_back(*text);
    }
    // withVariants keeps only books that have at least one variant.
    if (q.withVariants) conds.push_back("EXISTS (SELECT 1 FROM variants v WHERE v.book_id = b.id)");
    std::string sql = std::string("SELECT ") + kBookColumns + " FROM books b";
    for (size_t i = 0; i < conds.size(); ++i)
        sql += (i ? " AND " : " WHERE ") + conds[i];
    sql += " ORDER BY b.title, b.id LIMIT ?";
    params.emplace_back(limit);
    return bookRows(query(sql, params));
}

// Lists books for which the account has an order of any of their variants, whatever the order's
// status.
std::vector<BookRow> Store::cart(std::int64_t accountId, int limit) {
    return bookRows(query(std::string("SELECT ") + kBookColumns +
                              " FROM books b WHERE b.id IN (SELECT v.book_id FROM orders o JOIN "
                              "variants v ON v.id = o.variant_id WHERE o.account_id = ?) "
                              "ORDER BY b.title, b.id LIMIT ?",
                          {accountId, limit}));
}

// The bytes come back as a raw string; a name with no cover gives nullopt.
std::optional<std::string> Store::cover(const std::string& name) {
    SqlRows r = query("SELECT bytes FROM covers WHERE name = ?", {name});
    if (r.empty()) return std::nullopt;
    return cellText(r[0][0]);
}

void Store::addRubric(int id, int parent, int flag, const std::string& name, int pos) {
    query("INSERT INTO rubrics (id, parent_id, pos, flag, name) VALUES (?, ?, ?, ?, ?)",
          {id, optionalId(parent), pos, flag, name});
}

void Store::addPublisher(int id, const std::string& name) {
    query("INSERT INTO publishers (id, name) VALUES (?, ?)", {id, name});
}

void Store::addSeries(int id, const std::string& name) {
    query("INSERT INTO series (id, name) VALUES (?, ?)", {id, name});
}

void Store::addCover(const std::string& name, const std::string& bytes) {
    query("INSERT INTO covers (name, bytes) VALUES (?, ?)", {name, SqlValue::blob(bytes)});
}

// The book row and its rubric links are inserted on one leased connection between BEGIN and
// COMMIT. Any failure rolls back both and rethrows. Each text field is stored along with its
// upperText form for searching.
void Store::addBook(const BookRecord& b) {
    with([&](SqlDb& db) {
        db.script("BEGIN");
        try {
            db.query("INSERT INTO books (id, title, title_up, dev_date, cover, author, author_up, "
                     "developer, developer_up, info, info_up, site_page, publisher_id, series_id) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {b.id, b.title, upperText(b.title), b.date, b.cover, b.author,
                      upperText(b.author), b.developer, upperText(b.developer), b.info,
                      upperText(b.info), b.sitePage, optionalId(b.publisher),
                      optionalId(b.series)});
            for (int r : b.rubrics)
                db.query("INSERT INTO book_rubrics (book_id, rubric_id) VALUES (?, ?)", {b.id, r});
            db.script("COMMIT");
        } catch (...) {
            db.script("ROLLBACK");
            throw;
        }
    });
}

// The variant row and its archive are inserted together under the same rollback rule. size records
// the archive length in bytes.
void Store::addVariant(const VariantRecord& v) {
    with([&](SqlDb& db) {
        db.script("BEGIN");
        try {
            db.query("INSERT INTO variants (id, book_id, name, price, size, copies) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
                     {v.id, v.book, v.name, v.price, std::int64_t(v.archive.size()), v.copies});
            db.query("INSERT INTO archives (variant_id, bytes) VALUES (?, ?)",
                     {v.id, SqlValue::blob(v.archive)});
            db.script("COMMIT");
        } catch (...) {
            db.script("ROLLBACK");
            throw;
        }
    });
}

// INSERT ... SELECT reads copies from the variant, so an unknown variant id inserts nothing and
// raises no error. copies_left is the variant's copies when status is 3 or more, else 0; status 3
// with 5 copies gives 5.
void Store::addOrder(std::int64_t accountId, int variantId, int status) {
    query("INSERT INTO orders (account_id, variant_id, status, copies_left, created) "
          "SELECT ?, ?, ?, CASE WHEN ? >= 3 THEN copies ELSE 0 END, ? FROM variants WHERE id = ?",
          {accountId, variantId, status, status, nowText(), variantId});
}

// True when the books table has no rows.
bool Store::empty() {
    return query("SELECT 1 FROM books LIMIT 1").empty();
}

// Dumps every table in schemaTables() order: a "[name]" line, then one line per row with each cell
// quoted and followed by "|". NULL is written bare, so a row (1, NULL) becomes "'1'|NULL|" and
// stays distinct from an empty text.
std::string Store::snapshot() {
    std::string out;
    for (const std::string& t : schemaTables()) {
        out += "[" + t + "]\n";
        // Column order is the table's; rows in a fixed order so both snapshots compare.
        for (const SqlRow& r : query("SELECT * FROM " + t + " ORDER BY 1, 2")) {
            for (const auto& c : r)
                out += (c ? "'" + *c + "'" : "NULL") + "|";
            out += "\n";
        }
    }
    return out;
}

} // namespace shopd
