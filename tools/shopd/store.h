// The shop's store: accounts, catalogue, cart, and (for the purchase scripts) variants, orders,
// payments and downloads. One implementation over a pool of connections to either backend;
// every statement is prepared with parameters. Texts are UTF-8 here; the scripts convert.
#pragma once

#include "sqldb.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace shopd {

struct Account {
    std::int64_t id = 0;
    std::string email;
    std::string passHash;
    int pending = 0; // mailed passwords waiting for their first use
};

struct PendingPassword {
    std::int64_t id = 0;
    std::string hash;
};

struct Rubric {
    int id = 0;
    int depth = 0; // 0 for a top rubric
    int flag = 1;
    std::string name;
};

struct GlossEntry {
    int id = 0;
    std::string name;
};

// The six texts of a book list entry.
struct BookRow {
    int id = 0;
    std::string title, date, cover, author, developer;
};

// A parsed book filter. Text fragments are upper-cased already; an empty one is not applied.
struct BookQuery {
    std::vector<int> rubrics, series, publishers;
    std::string title, developer, author, info;
    bool withVariants = false; // only books that have at least one variant
};

// A catalogue entry as the demo and the tests put it in.
struct BookRecord {
    int id = 0;
    std::string title, date, cover, author, developer, info, sitePage;
    int publisher = 0; // 0: none
    int series = 0;
    std::vector<int> rubrics;
};

struct VariantRecord {
    int id = 0;
    int book = 0;
    std::string name; // empty: the standard variant
    int price = 0;
    std::string archive; // bytes
    int copies = 3;
};

class Store {
  public:
    using Opener = std::function<std::unique_ptr<SqlDb>()>;
    // Opens the first connection and creates the schema where it is missing.
    Store(Opener open, size_t poolSize);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    static std::unique_ptr<Store> sqlite(const std::string& file, size_t poolSize = 4);
    static std::unique_ptr<Store> postgres(const std::string& conninfo, size_t poolSize = 8);

    Dialect dialect() const { return m_dialect; }

    // Accounts. e-mails are compared as given (the scripts lower-case them).
    std::optional<Account> account(const std::string& email);
    bool createAccount(const std::string& email, const std::string& passHash); // false: taken
    void setPassword(std::int64_t id, const std::string& passHash);            // clears pending
    // Mailed passwords: at most `most` wait beside the password, each for `lifetime` seconds;
    // false (nothing added) when that many wait already.
    bool addPendingPassword(std::int64_t id, const std::string& passHash, int most,
                            std::int64_t lifetime);
    std::vector<PendingPassword> pendingPasswords(std::int64_t id, std::int64_t lifetime);
    void clearPendingPasswords(std::int64_t id);

    // Catalogue.
    std::vector<Rubric> rubrics(); // depth-first, siblings by position then id
    std::vector<GlossEntry> publishers();
    std::vector<GlossEntry> series();
    std::vector<BookRow> books(const BookQuery& q, int limit);
    std::vector<BookRow> cart(std::int64_t accountId, int limit);
    std::optional<std::string> cover(const std::string& name);

    // Filling the catalogue (demo, tests, administration).
    void addRubric(int id, int parent, int flag, const std::string& name, int pos = 0);
    void addPublisher(int id, const std::string& name);
    void addSeries(int id, const std::string& name);
    void addCover(const std::string& name, const std::string& bytes);
    void addBook(const BookRecord& b);
    void addVariant(const VariantRecord& v);
    // Puts a variant into an account's orders with the given status (1..3).
    void addOrder(std::int64_t accountId, int variantId, int status);
    bool empty(); // no book at all

    // Every row of every table as text, for comparing the store before and after.
    std::string snapshot();

    // Runs fn on a pooled connection (for scripts whose statements live beside them).
    template <class F> auto with(F&& fn) {
        Lease l(*this);
        return fn(*l.db);
    }
    // The same inside one transaction (SQLite: taking the write lock at once), committed when
    // fn returns and rolled back when it throws.
    template <class F> auto transaction(F&& fn) {
        Lease l(*this);
        l.db->script(m_dialect == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
        try {
            auto result = fn(*l.db);
            l.db->script("COMMIT");
            return result;
        } catch (...) {
            try {
                l.db->script("ROLLBACK");
            } catch (...) {
                l.db.reset(); // a connection in an unknown state is not pooled again
            }
            throw;
        }
    }

  private:
    struct Lease {
        explicit Lease(Store& s);
        ~Lease();
        Store& store;
        std::unique_ptr<SqlDb> db;
    };
    SqlRows query(std::string_view sql, const SqlParams& params = {});
    std::string likeFn() const; // substring position function of the dialect

    Opener m_open;
    Dialect m_dialect;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<SqlDb>> m_idle;
    size_t m_poolSize;
};

// Upper case by the reader's rules (Latin and Cyrillic) of a UTF-8 text.
std::string upperText(const std::string& utf8);

} // namespace shopd
