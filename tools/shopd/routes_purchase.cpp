// The purchase scripts: the book card, the order status, the order, the stand-in payment page
// (a page with a button that marks the order paid; nothing is charged), the chunked download of
// a variant's archive, and the books' pages under "files/talmaran/".
#include "routes.h"
#include "wire.h"

#include "platform/text.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <unistd.h>

namespace shopd {
namespace {

// The card answer holds a one-byte count; the client keeps 20.
constexpr size_t kMaxCardVariants = 20;
// The largest chunk one download request may ask for.
constexpr long long kMaxChunk = 1 << 20;

std::string cardPayload(SqlDb& db, int bookId, bool& found) {
    const SqlRows book = db.query("SELECT b.info, b.site_page, COALESCE(p.name, '') FROM books b "
                                  "LEFT JOIN publishers p ON p.id = b.publisher_id WHERE b.id = ?",
                                  {bookId});
    found = !book.empty();
    if (!found) return {};
    const SqlRows vars = db.query(
        "SELECT id, price, name, size FROM variants WHERE book_id = ? ORDER BY id", {bookId});
    std::string out;
    for (int i = 0; i < 3; ++i)
        appendWireField(out, book[0][size_t(i)].value_or(""));
    const size_t n = std::min(vars.size(), kMaxCardVariants);
    out += char(n);
    for (size_t i = 0; i < n; ++i)
        for (const auto& cell : vars[i])
            appendWireField(out, cell.value_or(""));
    return out;
}

struct OrderRow {
    std::int64_t id = 0;
    int status = 1;
    int copiesLeft = 0;
};

std::optional<OrderRow> findOrder(SqlDb& db, std::int64_t account, long long variant) {
    const SqlRows r = db.query(
        "SELECT id, status, copies_left FROM orders WHERE account_id = ? AND variant_id = ?",
        {account, std::int64_t(variant)});
    if (r.empty()) return std::nullopt;
    return OrderRow{cellInt(r[0][0]), int(cellInt(r[0][1])), int(cellInt(r[0][2]))};
}

// Runs fn(db, account, variant) for a request of the buyer (em, ps) about a variant (id) that
// exists; 0 for an unknown account, password or variant.
template <class F>
long long forBuyer(Store& store, Accounts& accounts, const httplib::Request& req, F fn) {
    const auto account = accounts.signIn(param(req, "em"), param(req, "ps"));
    const long long variant = numberParam(req, "id", -1);
    if (!account || variant < 0) return 0;
    return store.with([&](SqlDb& db) -> long long {
        if (db.query("SELECT 1 FROM variants WHERE id = ?", {std::int64_t(variant)}).empty())
            return 0;
        return fn(db, *account, variant);
    });
}

// The order status as the card reads it: 1 not ordered, 2 ordered and unpaid, 2 + copies left
// when paid.
long long orderStatus(Store& store, Accounts& accounts, const httplib::Request& req) {
    return forBuyer(store, accounts, req, [](SqlDb& db, std::int64_t account, long long variant) {
        const auto order = findOrder(db, account, variant);
        if (!order || order->status < 2) return 1LL;
        return order->status == 2 ? 2LL : 2LL + order->copiesLeft;
    });
}

// putzakaz: the order number (a new order or the unpaid one), -2 when it is paid already, 0 on
// a wrong account or variant.
long long placeOrder(Store& store, Accounts& accounts, const httplib::Request& req) {
    return forBuyer(store, accounts, req, [](SqlDb& db, std::int64_t account, long long variant) {
        auto order = findOrder(db, account, variant);
        if (order && order->status >= 3) return -2LL;
        if (!order) {
            const bool pg = db.dialect() == Dialect::Postgres;
            db.query(std::string("INSERT INTO orders (account_id, variant_id, status, copies_left, "
                                 "created) VALUES (?, ?, 2, 0, ") +
                         (pg ? "now()::text" : "datetime('now')") + ")" +
                         (pg ? " ON CONFLICT DO NOTHING" : ""),
                     {account, std::int64_t(variant)});
            order = findOrder(db, account, variant);
        } else if (order->status < 2) {
            db.query("UPDATE orders SET status = 2 WHERE id = ?", {order->id});
        }
        return order ? (long long)order->id : 0LL;
    });
}

std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body>\n" + body + "\n</body></html>\n";
}

// The stand-in payment system: the page names the order and offers one button; the button's
// request (confirm=1) marks the order paid with the variant's copies. The order must belong to
// the e-mail in the link.
void payPage(Store& store, const httplib::Request& req, httplib::Response& res) {
    const long long orderId = numberParam(req, "id", -1);
    const std::string email = cp1251ToUtf8(lowerCp1251(param(req, "em")));
    struct Found {
        std::string title, variant;
        int price = 0, status = 0;
    };
    const auto found = store.with([&](SqlDb& db) -> std::optional<Found> {
        const SqlRows r =
            db.query("SELECT b.title, v.name, v.price, o.status FROM orders o JOIN accounts a ON "
                     "a.id = o.account_id JOIN variants v ON v.id = o.variant_id JOIN books b ON "
                     "b.id = v.book_id WHERE o.id = ? AND a.email = ?",
                     {std::int64_t(orderId), email});
        if (r.empty()) return std::nullopt;
        return Found{r[0][0].value_or(""), r[0][1].value_or(""), int(cellInt(r[0][2])),
                     int(cellInt(r[0][3]))};
    });
    res.set_header("Cache-Control", "no-store");
    if (!found) {
        res.status = 404;
        res.set_content(page("Оплата", "<p>Заказ не найден.</p>"), "text/html; charset=utf-8");
        return;
    }
    const std::string what = htmlEscape(found->title) + " (" +
                             htmlEscape(found->variant.empty() ? "Стандарт" : found->variant) +
                             "), " + std::to_string(found->price) + " руб.";
    if (param(req, "confirm") == "1" && found->status < 3) {
        store.with([&](SqlDb& db) {
            const bool pg = db.dialect() == Dialect::Postgres;
            const std::string now = pg ? "now()::text" : "datetime('now')";
            db.query("UPDATE orders SET status = 3, copies_left = (SELECT copies FROM variants "
                     "WHERE variants.id = orders.variant_id) WHERE id = ? AND status < 3",
                     {std::int64_t(orderId)});
            db.query("INSERT INTO payments (order_id, amount, reference, paid) VALUES (?, ?, "
                     "'stand-in', " +
                         now + ")",
                     {std::int64_t(orderId), found->price});
            return 0;
        });
        res.set_content(page("Оплата", "<p id=\"paid\">Заказ " + std::to_string(orderId) +
                                           " оплачен: " + what + "</p>"),
                        "text/html; charset=utf-8");
        return;
    }
    if (found->status >= 3) {
        res.set_content(page("Оплата", "<p id=\"paid\">Заказ " + std::to_string(orderId) +
                                           " уже оплачен: " + what + "</p>"),
                        "text/html; charset=utf-8");
        return;
    }
    // The e-mail URL-encoded: a "+" in it would come back as a space.
    const std::string link = htmlEscape(httplib::append_query_params(
        "pay.php",
        {{"id", std::to_string(orderId)}, {"em", req.get_param_value("em")}, {"confirm", "1"}}));
    res.set_content(
        page("Оплата", "<h1>Оплата заказа " + std::to_string(orderId) + "</h1>\n<p>" + what +
                           "</p>\n<p>Это учебная платежная система: деньги не списываются.</p>"
                           "\n<form method=\"get\" action=\"pay.php\"><input type=\"hidden\" "
                           "name=\"id\" value=\"" +
                           std::to_string(orderId) +
                           "\"><input type=\"hidden\" name=\"em\" value=\"" +
                           htmlEscape(req.get_param_value("em")) +
                           "\"><input type=\"hidden\" name=\"confirm\" value=\"1\">"
                           "<button id=\"pay\" type=\"submit\">Оплатить</button></form>\n"
                           "<p><a id=\"paylink\" href=\"" +
                           link + "\">pay</a></p>"),
        "text/html; charset=utf-8");
}

// Variant archives are served from files beside the store, written once from the store's
// bytes, so a chunk is one read of the file and not a fetch of the whole archive.
class ArchiveFiles {
  public:
    explicit ArchiveFiles(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // The archive's file and length; nullopt for an unknown variant.
    std::optional<std::pair<std::string, std::int64_t>> file(Store& store, long long variant) {
        std::lock_guard lock(m_mutex);
        const auto it = m_known.find(variant);
        if (it != m_known.end()) return it->second;
        const auto bytes = store.with([&](SqlDb& db) -> std::optional<std::string> {
            const SqlRows r = db.query("SELECT bytes FROM archives WHERE variant_id = ?",
                                       {std::int64_t(variant)});
            if (r.empty() || !r[0][0]) return std::nullopt;
            return *r[0][0];
        });
        if (!bytes) return std::nullopt;
        std::error_code ec;
        std::filesystem::create_directories(m_folder, ec);
        const std::string path = (m_folder / (std::to_string(variant) + ".lzh")).string();
        const std::string temp = path + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(bytes->data(), std::streamsize(bytes->size()));
            if (!out) return std::nullopt;
        }
        if (std::rename(temp.c_str(), path.c_str()) != 0) return std::nullopt;
        return m_known[variant] = std::make_pair(path, std::int64_t(bytes->size()));
    }

  private:
    std::filesystem::path m_folder;
    std::mutex m_mutex;
    std::map<long long, std::pair<std::string, std::int64_t>> m_known;
};

// getdistr: at most bs bytes of the archive from offset len. A len at or past the end gives an
// empty payload; a missing, negative or non-numeric len or bs is refused.
void chunk(Store& store, ArchiveFiles& files, const httplib::Request& req, httplib::Response& res) {
    const long long variant = numberParam(req, "id", -1);
    const long long len = numberParam(req, "len", -1);
    const long long bs = numberParam(req, "bs", -1);
    if (variant < 0 || len < 0 || bs < 0 || bs > kMaxChunk) {
        res.status = 400;
        return;
    }
    const auto file = files.file(store, variant);
    if (!file) {
        res.status = 404;
        return;
    }
    const std::int64_t n =
        std::max<std::int64_t>(0, std::min<std::int64_t>(bs, file->second - len));
    std::string bytes(size_t(n), '\0');
    if (n > 0) {
        const int fd = ::open(file->first.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = fd >= 0 ? ::pread(fd, bytes.data(), size_t(n), off_t(len)) : -1;
        if (fd >= 0) ::close(fd);
        if (got != n) {
            res.status = 500;
            return;
        }
    }
    answer(res, bytes);
}

// A book's page on the download server: its title, author and description, for the card's
// "Описание на сайте".
void sitePage(Store& store, const std::string& name, httplib::Response& res) {
    const auto row = store.with([&](SqlDb& db) -> std::optional<SqlRow> {
        const SqlRows r = db.query("SELECT title, author, developer, info FROM books WHERE "
                                   "site_page = ? ORDER BY id LIMIT 1",
                                   {name});
        if (r.empty()) return std::nullopt;
        return r[0];
    });
    if (!row) {
        res.status = 404;
        res.set_content(page("Нет страницы", "<p>Страница не найдена.</p>"),
                        "text/html; charset=utf-8");
        return;
    }
    res.set_content(page(htmlEscape((*row)[0].value_or("")),
                         "<h1>" + htmlEscape((*row)[0].value_or("")) + "</h1>\n<p>" +
                             htmlEscape((*row)[1].value_or("")) + "</p>\n<p>" +
                             htmlEscape((*row)[2].value_or("")) + "</p>\n<p>" +
                             htmlEscape((*row)[3].value_or("")) + "</p>"),
                    "text/html; charset=utf-8");
}

} // namespace

void addPurchaseRoutes(ShopContext& c) {
    Store& store = c.store;
    Accounts& accounts = c.accounts;
    auto files = std::make_shared<ArchiveFiles>(c.folder / "archives");

    c.http.Get("/biblio/getkart.php",
               [&store](const httplib::Request& req, httplib::Response& res) {
                   const long long id = numberParam(req, "id", -1);
                   bool found = false;
                   const std::string payload = id < 0 ? std::string() : store.with([&](SqlDb& db) {
                       return cardPayload(db, int(id), found);
                   });
                   if (!found) {
                       res.status = 404;
                       return;
                   }
                   answer(res, payload);
               });
    c.http.Get("/biblio/getstatus.php",
               [&store, &accounts](const httplib::Request& req, httplib::Response& res) {
                   answerNumber(res, orderStatus(store, accounts, req));
               });
    c.http.Get("/biblio/putzakaz.php",
               [&store, &accounts](const httplib::Request& req, httplib::Response& res) {
                   answerNumber(res, placeOrder(store, accounts, req));
               });
    c.http.Get("/biblio/pay.php", [&store](const httplib::Request& req, httplib::Response& res) {
        payPage(store, req, res);
    });
    c.http.Get("/biblio/getdistr.php",
               [&store, files](const httplib::Request& req, httplib::Response& res) {
                   chunk(store, *files, req, res);
               });
    c.http.Get(R"(/files/talmaran/(.+))",
               [&store](const httplib::Request& req, httplib::Response& res) {
                   sitePage(store, cp1251ToUtf8(req.matches[1].str()), res);
               });
}

} // namespace shopd
