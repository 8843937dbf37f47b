/*
 * Creates the store's tables for either PostgreSQL or SQLite from one script, filling in each
 * dialect's key and byte-column types before running it. Every statement uses IF NOT EXISTS, so
 * running it on an existing store adds only what is missing; the pay_token column of orders is
 * then added by an ALTER, since CREATE TABLE leaves an older table as it is. The schema version is
 * written only on a store's first run, and the three order states are seeded the same way.
 * schemaTables names the sixteen tables the script creates, in its order.
 */
#include "schema.h"

namespace shopd {
namespace {

// {ID} is a generated 64-bit key, {BLOB} a byte column.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

-- A user of the shop: e-mail (lower case) and a salted slow hash of the password. Mailed
-- passwords wait in pending_passwords; pending_hash is no longer written (stores made earlier
-- keep it).
CREATE TABLE IF NOT EXISTS accounts (
  id {ID},
  email TEXT NOT NULL UNIQUE,
  pass_hash TEXT NOT NULL,
  pending_hash TEXT,
  created TEXT NOT NULL
);

-- Catalogue tree: parent NULL for a top rubric; flag 0 hides the rubric from the client.
CREATE TABLE IF NOT EXISTS rubrics (
  id INTEGER PRIMARY KEY,
  parent_id INTEGER REFERENCES rubrics(id),
  pos INTEGER NOT NULL DEFAULT 0,
  flag INTEGER NOT NULL DEFAULT 1,
  name TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS publishers (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS series (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS covers (
  name TEXT PRIMARY KEY,
  bytes {BLOB} NOT NULL
);

-- The *_up columns hold the text upper-cased by the reader's case rules, for the filter's
-- fragment search.
CREATE TABLE IF NOT EXISTS books (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  title_up TEXT NOT NULL,
  dev_date TEXT NOT NULL DEFAULT '',
  cover TEXT NOT NULL DEFAULT '',
  author TEXT NOT NULL DEFAULT '',
  author_up TEXT NOT NULL DEFAULT '',
  developer TEXT NOT NULL DEFAULT '',
  developer_up TEXT NOT NULL DEFAULT '',
  info TEXT NOT NULL DEFAULT '',
  info_up TEXT NOT NULL DEFAULT '',
  site_page TEXT NOT NULL DEFAULT '',
  publisher_id INTEGER REFERENCES publishers(id),
  series_id INTEGER REFERENCES series(id)
);

CREATE TABLE IF NOT EXISTS book_rubrics (
  book_id INTEGER NOT NULL REFERENCES books(id),
  rubric_id INTEGER NOT NULL REFERENCES rubrics(id),
  PRIMARY KEY (book_id, rubric_id)
);

-- An installation variant of a book: what is ordered, paid and downloaded. An empty name is
-- the standard variant. size is the archive's length in bytes.
CREATE TABLE IF NOT EXISTS variants (
  id INTEGER PRIMARY KEY,
  book_id INTEGER NOT NULL REFERENCES books(id),
  name TEXT NOT NULL DEFAULT '',
  price INTEGER NOT NULL DEFAULT 0,
  size BIGINT NOT NULL DEFAULT 0,
  copies INTEGER NOT NULL DEFAULT 3
);

-- The variant's archive, read in chunks by the download script.
CREATE TABLE IF NOT EXISTS archives (
  variant_id INTEGER PRIMARY KEY REFERENCES variants(id),
  bytes {BLOB} NOT NULL
);

-- Order states as the status script answers them: 1 not ordered, 2 ordered and unpaid,
-- 3 paid (the answer then adds the copies left).
CREATE TABLE IF NOT EXISTS order_status (
  code INTEGER PRIMARY KEY,
  name TEXT NOT NULL
);

-- One order per account and variant; the cart is the books of an account's orders. New
-- orders get random numbers, and the payment page asks for pay_token, a random secret only the
-- buyer's client is told.
CREATE TABLE IF NOT EXISTS orders (
  id {ID},
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  variant_id INTEGER NOT NULL REFERENCES variants(id),
  status INTEGER NOT NULL REFERENCES order_status(code),
  copies_left INTEGER NOT NULL DEFAULT 0,
  created TEXT NOT NULL,
  pay_token TEXT,
  UNIQUE (account_id, variant_id)
);

CREATE TABLE IF NOT EXISTS payments (
  id {ID},
  order_id BIGINT NOT NULL REFERENCES orders(id),
  amount INTEGER NOT NULL,
  reference TEXT NOT NULL DEFAULT '',
  paid TEXT NOT NULL
);

-- A finished download of a paid order (one row per copy taken).
CREATE TABLE IF NOT EXISTS downloads (
  id {ID},
  order_id BIGINT NOT NULL REFERENCES orders(id),
  bytes BIGINT NOT NULL,
  finished TEXT NOT NULL
);

-- Mailed passwords waiting for their first use, each beside the password and the others until
-- it expires (created: seconds since 1970).
CREATE TABLE IF NOT EXISTS pending_passwords (
  id {ID},
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  hash TEXT NOT NULL,
  created BIGINT NOT NULL
);

-- A status check of a paid order from a client address: the chunk script has no account, so a
-- finished download from that address is counted against the oldest uncounted check of the
-- variant within the hour (checked: seconds since 1970).
CREATE TABLE IF NOT EXISTS download_passes (
  order_id BIGINT NOT NULL REFERENCES orders(id),
  address TEXT NOT NULL,
  variant_id INTEGER NOT NULL REFERENCES variants(id),
  checked BIGINT NOT NULL,
  counted INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (order_id, address)
);

CREATE INDEX IF NOT EXISTS book_rubrics_rubric ON book_rubrics(rubric_id);
CREATE INDEX IF NOT EXISTS variants_book ON variants(book_id);
CREATE INDEX IF NOT EXISTS orders_account ON orders(account_id);
CREATE INDEX IF NOT EXISTS pending_account ON pending_passwords(account_id);
CREATE INDEX IF NOT EXISTS passes_variant ON download_passes(address, variant_id);
)SQL";

// Replaces every occurrence of what in s. The search resumes after the inserted text, so a
// replacement that itself contained what is not expanded again and the loop still ends; for {ID}
// on SQLite it resumes 19 characters on, past INTEGER PRIMARY KEY.
void replaceAll(std::string& s, std::string_view what, std::string_view with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

} // namespace

void createSchema(SqlDb& db) {
    std::string sql = kSchema;
    bool pg = db.dialect() == Dialect::Postgres;
    // PostgreSQL gets an identity column, which still accepts an explicit id; placeOrder relies on
    // this when it inserts its random order numbers. SQLite's INTEGER PRIMARY KEY also takes a
    // given id or makes one.
    replaceAll(sql, "{ID}",
               pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY");
    // BYTEA and BLOB hold the raw bytes of covers and archives.
    replaceAll(sql, "{BLOB}", pg ? "BYTEA" : "BLOB");
    // The whole script runs as one call; the ALTER must follow it because it needs the orders
    // table to exist.
    db.script(sql);
    // Stores made before orders had a payment secret.
    if (pg)
        db.script("ALTER TABLE orders ADD COLUMN IF NOT EXISTS pay_token TEXT");
    else if (db.query("SELECT 1 FROM pragma_table_info('orders') WHERE name = 'pay_token'").empty())
        db.script("ALTER TABLE orders ADD COLUMN pay_token TEXT");
    // The schema row is inserted only if absent, so a store keeps the version recorded on its
    // first run; the two forms differ only in how the duplicate is ignored.
    db.query(pg ? "INSERT INTO meta (name, value) VALUES ('schema', ?) ON CONFLICT DO NOTHING"
                : "INSERT OR IGNORE INTO meta (name, value) VALUES ('schema', ?)",
             {std::to_string(kSchemaVersion)});
    // Codes 1 to 3 match the status script's answers; orders.status references them, so they must
    // exist before any order is written. Duplicates are ignored, so each run leaves existing rows
    // as they are.
    const char* states[][2] = {{"1", "not ordered"}, {"2", "ordered"}, {"3", "paid"}};
    for (auto& s : states)
        db.query(pg ? "INSERT INTO order_status (code, name) VALUES (?, ?) ON CONFLICT DO NOTHING"
                    : "INSERT OR IGNORE INTO order_status (code, name) VALUES (?, ?)",
                 {std::stoi(s[0]), s[1]});
}

// The list is built once, on first call, and returned by reference for the life of the program.
// Its order is the script's: each table comes after those it references, for example accounts and
// variants before orders, and orders before payments, downloads and download_passes.
const std::vector<std::string>& schemaTables() {
    static const std::vector<std::string> tables = {
        "meta",         "accounts", "rubrics",  "publishers",   "series", "covers",   "books",
        "book_rubrics", "variants", "archives", "order_status", "orders", "payments", "downloads",
        "pending_passwords", "download_passes"};
    return tables;
}

} // namespace shopd
