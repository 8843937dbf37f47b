// The catalogue scripts: rubric tree, glossaries, book lists (filter and cart), covers, and the
// info-service page.
#include "filter.h"
#include "routes.h"
#include "wire.h"

#include <algorithm>

namespace shopd {
namespace {

// The book list answer holds a 16-bit count.
constexpr int kMaxBooks = 32767;

// Builds the binary book-list answer: a two-byte count, low byte first, then six fields per book
// (id, title, date, cover, author, developer), each added by appendWireField; only the first
// kMaxBooks rows are written.
std::string bookList(const std::vector<BookRow>& books) {
    std::string out(2, '\0');
    size_t n = std::min<size_t>(books.size(), kMaxBooks);
    // Example: 300 books give bytes 44 and 1, since 300 = 1*256 + 44; the cap of 32767 keeps the
    // high byte below 128.
    out[0] = char(n & 0xFF);
    out[1] = char(n >> 8);
    for (size_t i = 0; i < n; ++i) {
        const BookRow& b = books[i];
        for (const std::string& f :
             {std::to_string(b.id), b.title, b.date, b.cover, b.author, b.developer})
            appendWireField(out, f);
    }
    return out;
}

} // namespace

// Handlers capture store and accounts by reference, so the ShopContext must outlive the server.
void addCatalogueRoutes(ShopContext& c) {
    Store& store = c.store;
    Accounts& accounts = c.accounts;

    c.http.Get("/biblio/getrubs.php", [&store](const httplib::Request&, httplib::Response& res) {
        std::vector<Rubric> rubs = store.rubrics();
        // Text answer: the rubric count on the first line, then one line of id, depth, flag and
        // name per rubric.
        std::string out = std::to_string(rubs.size()) + "\n";
        for (const Rubric& r : rubs) {
            std::string name = wireText(r.name);
            // A newline inside a name would split its line and shift every later rubric, so it
            // becomes a space.
            std::replace(name.begin(), name.end(), '\n', ' ');
            out += std::to_string(r.id) + "," + std::to_string(r.depth) + "," +
                   std::to_string(r.flag) + "," + name + "\n";
        }
        answer(res, out);
    });

    // Each line ends with CR LF: the client drops a line's last byte.
    c.http.Get("/biblio/getglos.php",
               [&store](const httplib::Request& req, httplib::Response& res) {
                   // A missing tip reads as -1; it and any value but 0 (publishers) or 1 (series)
                   // answer an empty list.
                   long long tip = numberParam(req, "tip", -1);
                   if (tip != 0 && tip != 1) return answer(res, "0\r\n");
                   std::vector<GlossEntry> list = tip == 0 ? store.publishers() : store.series();
                   std::string out = std::to_string(list.size()) + "\r\n";
                   for (const GlossEntry& g : list) {
                       std::string name = wireText(g.name);
                       std::replace(name.begin(), name.end(), '\n', ' ');
                       // Both CR and LF are replaced so no name can end its line early.
                       std::replace(name.begin(), name.end(), '\r', ' ');
                       out += std::to_string(g.id) + "," + name + "\r\n";
                   }
                   answer(res, out);
               });

    c.http.Get("/biblio/getdisks.php",
               [&store](const httplib::Request& req, httplib::Response& res) {
                   // A filter that parseFilter cannot read answers an empty list, that is two zero
                   // count bytes.
                   std::optional<BookQuery> q = parseFilter(param(req, "wh"), param(req, "hv"));
                   answer(res, bookList(q ? store.books(*q, kMaxBooks) : std::vector<BookRow>{}));
               });

    c.http.Get("/biblio/korzina.php", [&store, &accounts](const httplib::Request& req,
                                                          httplib::Response& res) {
        // A wrong e-mail or password gives an empty cart rather than an error.
        std::optional<std::int64_t> id = accounts.signIn(param(req, "em"), param(req, "ps"));
        answer(res, bookList(id ? store.cart(*id, kMaxBooks) : std::vector<BookRow>{}));
    });

    c.http.Get("/biblio/loadimg.php",
               [&store](const httplib::Request& req, httplib::Response& res) {
                   std::optional<std::string> bytes = store.cover(textParam(req, "filename"));
                   // An unknown cover name answers an empty body.
                   answer(res, bytes ? *bytes : std::string());
               });

    // Opened in the browser: a plain page naming the book the reader asked about.
    c.http.Get("/info-service.php", [](const httplib::Request& req, httplib::Response& res) {
        std::string key = textParam(req, "RegKey");
        // Escapes the four characters that could close the paragraph or start markup, so the key
        // shows as plain text; for example a<b becomes a&lt;b.
        std::string safe;
        for (char ch : key) {
            switch (ch) {
            case '<':
                safe += "&lt;";
                break;
            case '>':
                safe += "&gt;";
                break;
            case '&':
                safe += "&amp;";
                break;
            case '"':
                safe += "&quot;";
                break;
            default:
                safe += ch;
            }
        }
        res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"
                        "Инфо-сервис</title></head><body><h1>Инфо-сервис</h1><p>Книга: " +
                            safe + "</p><p>Новостей для этой книги пока нет.</p></body></html>",
                        "text/html; charset=utf-8");
    });
}

} // namespace shopd
