// The purchase scripts: the book card, the order status, the order, the stand-in payment page
// (a page with a button that marks the order paid; nothing is charged), the chunked download of
// a variant's archive, and the books' pages under "files/talmaran/".
#include "password.h"
#include "routes.h"
#include "wire.h"

#include "platform/text.h"

#include <algorithm>
#include <ctime>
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
// A status check lets its address download the variant for this long.
constexpr std::int64_t kPassLifetime = 3600;
// New order numbers: random, nine or ten digits, within the client's 32-bit number.
constexpr std::int64_t kFirstOrderNumber = 100000000, kLastOrderNumber = 2147483647;

std::string nowSql(SqlDb& db) {
    return db.dialect() == Dialect::Postgres ? "now()::text" : "datetime('now')";
}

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
    std::string payToken;
};

std::optional<OrderRow> findOrder(SqlDb& db, std::int64_t account, long long variant) {
    const SqlRows r = db.query("SELECT id, status, copies_left, pay_token FROM orders WHERE "
                               "account_id = ? AND variant_id = ?",
                               {account, std::int64_t(variant)});
    if (r.empty()) return std::nullopt;
    return OrderRow{cellInt(r[0][0]), int(cellInt(r[0][1])), int(cellInt(r[0][2])),
                    cellText(r[0][3])};
}

// Runs fn(db, account, variant) for a request of the buyer (em, ps) about a variant (id) that
// exists; fallback for an unknown account, password or variant.
template <class F, class R = std::invoke_result_t<F, SqlDb&, std::int64_t, long long>>
R forBuyer(Store& store, Accounts& accounts, const httplib::Request& req, R fallback, F fn) {
    const auto account = accounts.signIn(param(req, "em"), param(req, "ps"));
    const long long variant = numberParam(req, "id", -1);
    if (!account || variant < 0) return fallback;
    return store.with([&](SqlDb& db) -> R {
        if (db.query("SELECT 1 FROM variants WHERE id = ?", {std::int64_t(variant)}).empty())
            return fallback;
        return fn(db, *account, variant);
    });
}

// The order status as the card reads it: 1 not ordered, 2 ordered and unpaid (or paid with no
// copy left), 2 + copies left when paid. A paid order's check also lets the asking address
// download the variant, and names the order its finished download counts against.
long long orderStatus(Store& store, Accounts& accounts, const httplib::Request& req,
                      const std::string& address) {
    return forBuyer(store, accounts, req, 0LL,
                    [&](SqlDb& db, std::int64_t account, long long variant) {
                        const auto order = findOrder(db, account, variant);
                        if (!order || order->status < 2) return 1LL;
                        if (order->status == 2) return 2LL;
                        if (order->copiesLeft > 0)
                            db.query("INSERT INTO download_passes (order_id, address, variant_id, "
                                     "checked, counted) VALUES (?, ?, ?, ?, 0) ON CONFLICT "
                                     "(order_id, address) DO UPDATE SET checked = "
                                     "excluded.checked, counted = 0",
                                     {order->id, address, std::int64_t(variant),
                                      std::int64_t(std::time(nullptr))});
                        return 2LL + order->copiesLeft;
                    });
}

// putzakaz: the order number (a new order or the unpaid one) and, after a space, the payment
// page's secret; -2 when it is paid already, 0 on a wrong account or variant. A client reading
// only the leading number still gets the order.
std::string placeOrder(Store& store, Accounts& accounts, const httplib::Request& req) {
    return forBuyer(
        store, accounts, req, std::string("0"),
        [](SqlDb& db, std::int64_t account, long long variant) -> std::string {
            auto order = findOrder(db, account, variant);
            if (order && order->status >= 3) return "-2";
            // A random number: a buyer cannot reach other orders by counting from their own.
            for (int attempt = 0; !order && attempt < 8; ++attempt) {
                db.query("INSERT INTO orders (id, account_id, variant_id, status, copies_left, "
                         "created, pay_token) VALUES (?, ?, ?, 2, 0, " +
                             nowSql(db) + ", ?) ON CONFLICT DO NOTHING",
                         {randomNumber(kFirstOrderNumber, kLastOrderNumber), account,
                          std::int64_t(variant), randomToken()});
                order = findOrder(db, account, variant);
            }
            if (!order) return "0";
            if (order->status < 2 || order->payToken.empty()) {
                // Orders made before payment secrets existed get theirs now.
                db.query("UPDATE orders SET status = 2, pay_token = COALESCE(pay_token, ?) "
                         "WHERE id = ?",
                         {randomToken(), order->id});
                order = findOrder(db, account, variant);
                if (!order) return "0";
            }
            return std::to_string(order->id) + " " + order->payToken;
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
// the e-mail in the link, and the link must carry the order's secret (tk) or the account's
// password (ps); a link with neither gets a form asking for the password.
void payPage(Store& store, Accounts& accounts, const httplib::Request& req,
             httplib::Response& res) {
    const long long orderId = numberParam(req, "id", -1);
    const std::string email = cp1251ToUtf8(lowerCp1251(param(req, "em")));
    struct Found {
        std::string title, variant, token;
        int price = 0, status = 0;
    };
    const auto found = store.with([&](SqlDb& db) -> std::optional<Found> {
        const SqlRows r = db.query(
            "SELECT b.title, v.name, v.price, o.status, o.pay_token FROM orders o JOIN accounts "
            "a ON a.id = o.account_id JOIN variants v ON v.id = o.variant_id JOIN books b ON "
            "b.id = v.book_id WHERE o.id = ? AND a.email = ?",
            {std::int64_t(orderId), email});
        if (r.empty()) return std::nullopt;
        return Found{r[0][0].value_or(""), r[0][1].value_or(""), r[0][4].value_or(""),
                     int(cellInt(r[0][2])), int(cellInt(r[0][3]))};
    });
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
    const auto html = [&](const std::string& body) {
        res.set_content(page("Оплата", body), "text/html; charset=utf-8");
    };
    const bool hasToken = req.has_param("tk"), hasPassword = req.has_param("ps");
    if (!hasToken && !hasPassword) {
        // A link without the secret (an older client): the buyer proves the order is theirs.
        html("<h1>Оплата заказа</h1>\n<p>Введите пароль электронной библиотеки.</p>\n"
             "<form method=\"get\" action=\"pay.php\"><input type=\"hidden\" name=\"id\" "
             "value=\"" +
             std::to_string(orderId) + "\"><input type=\"hidden\" name=\"em\" value=\"" +
             htmlEscape(req.get_param_value("em")) +
             "\"><input id=\"ps\" type=\"password\" name=\"ps\"><button type=\"submit\">"
             "Далее</button></form>");
        return;
    }
    bool allowed = false;
    if (found && hasToken)
        allowed = !found->token.empty() && sameSecret(param(req, "tk"), found->token);
    else if (found)
        allowed = accounts.signIn(param(req, "em"), param(req, "ps")).has_value();
    if (!allowed) {
        // The same answer for an unknown order and a wrong secret: numbers cannot be probed.
        res.status = 404;
        html("<p>Заказ не найден.</p>");
        return;
    }
    const std::string what = htmlEscape(found->title) + " (" +
                             htmlEscape(found->variant.empty() ? "Стандарт" : found->variant) +
                             "), " + std::to_string(found->price) + " руб.";
    const std::string number = std::to_string(orderId);
    if (param(req, "confirm") == "1" && found->status < 3) {
        // Only the request whose update changed the order records the payment: confirmations
        // at the same moment give one payment.
        const bool paid = store.transaction([&](SqlDb& db) {
            if (db.query("UPDATE orders SET status = 3, copies_left = (SELECT copies FROM "
                         "variants WHERE variants.id = orders.variant_id) WHERE id = ? AND "
                         "status < 3 RETURNING id",
                         {std::int64_t(orderId)})
                    .empty())
                return false;
            db.query("INSERT INTO payments (order_id, amount, reference, paid) VALUES (?, ?, "
                     "'stand-in', " +
                         nowSql(db) + ")",
                     {std::int64_t(orderId), found->price});
            return true;
        });
        html("<p id=\"paid\">Заказ " + number + (paid ? " оплачен: " : " уже оплачен: ") + what +
             "</p>");
        return;
    }
    if (found->status >= 3) {
        html("<p id=\"paid\">Заказ " + number + " уже оплачен: " + what + "</p>");
        return;
    }
    // The e-mail URL-encoded: a "+" in it would come back as a space. The button carries the
    // secret, never the password.
    const httplib::Params query = {{"id", number},
                                   {"em", req.get_param_value("em")},
                                   {"tk", found->token},
                                   {"confirm", "1"}};
    std::string hidden;
    for (const auto& [key, value] : query)
        hidden += "<input type=\"hidden\" name=\"" + key + "\" value=\"" + htmlEscape(value) +
                  "\">";
    html("<h1>Оплата заказа " + number + "</h1>\n<p>" + what +
         "</p>\n<p>Это учебная платежная система: деньги не списываются.</p>"
         "\n<form method=\"get\" action=\"pay.php\">" +
         hidden +
         "<button id=\"pay\" type=\"submit\">Оплатить</button></form>\n"
         "<p><a id=\"paylink\" href=\"" +
         htmlEscape(httplib::append_query_params("pay.php", query)) + "\">pay</a></p>");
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

// Whether the address checked a paid order of the variant within the hour.
bool mayDownload(Store& store, const std::string& address, long long variant) {
    return !store
                .with([&](SqlDb& db) {
                    return db.query("SELECT 1 FROM download_passes WHERE address = ? AND "
                                    "variant_id = ? AND checked >= ? LIMIT 1",
                                    {address, std::int64_t(variant),
                                     std::int64_t(std::time(nullptr)) - kPassLifetime});
                })
                .empty();
}

// A finished download from the address: counted once against the paid order of the variant
// whose status the address checked first within the hour and that no download counted since,
// taking one of its copies. A download without such a check is not counted.
void countDownload(Store& store, const std::string& address, long long variant,
                   std::int64_t bytes) {
    store.transaction([&](SqlDb& db) {
        const bool pg = db.dialect() == Dialect::Postgres;
        const SqlRows pass = db.query(
            std::string("SELECT order_id FROM download_passes WHERE address = ? AND variant_id = "
                        "? AND counted = 0 AND checked >= ? ORDER BY checked, order_id LIMIT 1") +
                (pg ? " FOR UPDATE SKIP LOCKED" : ""),
            {address, std::int64_t(variant), std::int64_t(std::time(nullptr)) - kPassLifetime});
        if (pass.empty()) return 0;
        const std::int64_t order = cellInt(pass[0][0]);
        if (db.query("UPDATE download_passes SET counted = 1 WHERE order_id = ? AND address = ? "
                     "AND counted = 0 RETURNING order_id",
                     {order, address})
                .empty())
            return 0;
        db.query("UPDATE orders SET copies_left = copies_left - 1 WHERE id = ? AND copies_left > 0",
                 {order});
        db.query("INSERT INTO downloads (order_id, bytes, finished) VALUES (?, ?, " + nowSql(db) +
                     ")",
                 {order, bytes});
        return 0;
    });
}

// getdistr: at most bs bytes of the archive from offset len. A len at or past the end gives an
// empty payload; a missing, negative or non-numeric len or bs is refused. The chunk that
// reaches the end finishes a download.
void chunk(Store& store, ArchiveFiles& files, const ServerOptions& options,
           const httplib::Request& req, httplib::Response& res) {
    const long long variant = numberParam(req, "id", -1);
    const long long len = numberParam(req, "len", -1);
    const long long bs = numberParam(req, "bs", -1);
    if (variant < 0 || len < 0 || bs < 0 || bs > kMaxChunk) {
        res.status = 400;
        return;
    }
    const std::string address = clientAddress(req, options);
    if (options.guardDownloads && !mayDownload(store, address, variant)) {
        res.status = 403;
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
        if (len + n == file->second) countDownload(store, address, variant, file->second);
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
    const ServerOptions& options = c.options;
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
    c.http.Get("/biblio/getstatus.php", [&store, &accounts, &options](const httplib::Request& req,
                                                                      httplib::Response& res) {
        answerNumber(res, orderStatus(store, accounts, req, clientAddress(req, options)));
    });
    c.http.Get("/biblio/putzakaz.php",
               [&store, &accounts](const httplib::Request& req, httplib::Response& res) {
                   answer(res, placeOrder(store, accounts, req));
               });
    c.http.Get("/biblio/pay.php",
               [&store, &accounts](const httplib::Request& req, httplib::Response& res) {
                   payPage(store, accounts, req, res);
               });
    c.http.Get("/biblio/getdistr.php", [&store, files, &options](const httplib::Request& req,
                                                                 httplib::Response& res) {
        chunk(store, *files, options, req, res);
    });
    c.http.Get(R"(/files/talmaran/(.+))",
               [&store](const httplib::Request& req, httplib::Response& res) {
                   sitePage(store, cp1251ToUtf8(req.matches[1].str()), res);
               });
}

} // namespace shopd
