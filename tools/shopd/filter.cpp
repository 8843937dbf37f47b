#include "filter.h"

#include "platform/text.h"

#include <tuple>

namespace shopd {
namespace {

constexpr size_t kMaxClause = 16384; // the reader's clauses fit in 4095 bytes
constexpr size_t kMaxIds = 1024;

class Reader {
  public:
    explicit Reader(std::string_view s) : m_s(s) {}
    bool atEnd() const { return m_pos == m_s.size(); }
    bool empty() const { return m_pos == 0; } // nothing read yet: the clause so far is empty

    size_t pos() const { return m_pos; }
    void reset(size_t p) { m_pos = p; }
    bool peek(std::string_view t) const { return m_s.substr(m_pos, t.size()) == t; }
    bool lit(std::string_view t) {
        if (m_s.substr(m_pos, t.size()) != t) return false;
        m_pos += t.size();
        return true;
    }

    // A decimal as "%d" prints it.
    std::optional<int> number() {
        size_t p = m_pos;
        bool neg = p < m_s.size() && m_s[p] == '-';
        if (neg) ++p;
        size_t start = p;
        long long v = 0;
        while (p < m_s.size() && m_s[p] >= '0' && m_s[p] <= '9' && p - start < 10)
            v = v * 10 + (m_s[p++] - '0');
        if (p == start || v > 2147483647LL + neg) return std::nullopt;
        m_pos = p;
        return int(neg ? -v : v);
    }

    // The text of a quoted literal whose opening quote was read; a doubled quote stands for
    // one. Reads the closing quote.
    std::optional<std::string> quoted() {
        std::string out;
        for (size_t p = m_pos; p < m_s.size(); ++p) {
            if (m_s[p] != '\'') {
                out += m_s[p];
            } else if (p + 1 < m_s.size() && m_s[p + 1] == '\'') {
                out += '\'';
                ++p;
            } else {
                m_pos = p + 1;
                return out;
            }
        }
        return std::nullopt;
    }

  private:
    std::string_view m_s;
    size_t m_pos = 0;
};

// first + ("OR" + item)*, where item is prefix N "'".
bool idList(Reader& r, std::string_view prefix, std::vector<int>& ids) {
    do {
        if (!r.lit(prefix)) return false;
        std::optional<int> n = r.number();
        if (!n || !r.lit("'") || ids.size() >= kMaxIds) return false;
        ids.push_back(*n);
    } while (r.lit("OR"));
    return true;
}

// "(" or "AND(", the ids, ") ".
bool group(Reader& r, std::string_view prefix, std::vector<int>& ids) {
    bool open = r.empty() ? r.lit("(") : r.lit("AND(");
    return open && idList(r, prefix, ids) && r.lit(") ");
}

// A LOCATE fragment on one column, in the form the clause so far calls for.
// Reads nothing when the fragment is not there (a later one may start the same way).
void text(Reader& r, std::string_view appended, std::string_view column, std::string& out) {
    size_t start = r.pos();
    bool first = r.empty();
    if (!(first ? r.lit("LOCATE('") : r.lit(appended))) return;
    std::optional<std::string> t = r.quoted();
    if (!t || t->empty() || !r.lit(",UPPER(`") || !r.lit(column) || !r.lit("`))")) {
        r.reset(start);
        return;
    }
    out = upperText(cp1251ToUtf8(*t));
}

} // namespace

std::optional<BookQuery> parseFilter(std::string_view where, std::string_view having) {
    if (where.size() > kMaxClause) return std::nullopt;
    BookQuery q;
    if (having == "HAVING Count(Distribs.IDPROD)>0")
        q.withVariants = true;
    else if (!having.empty())
        return std::nullopt;

    Reader r(where);
    // The catalogue's clause for one rubric.
    if (r.lit("`kat_prod`.`IdProd`=`did`AND `IdKat`='")) {
        std::optional<int> n = r.number();
        if (!n || !r.lit("'") || !r.atEnd()) return std::nullopt;
        q.rubrics.push_back(*n);
        return q;
    }
    // The filter dialog's: rubrics, series, publishers, then the four texts, each optional.
    if (r.lit("`kat_prod`.`IdProd`=`did`AND(")) {
        if (!idList(r, "`IdKat`='", q.rubrics) || !r.lit(")")) return std::nullopt;
    }
    for (auto [prefix, ids] : {std::pair{std::string_view("`Ser` = '"), &q.series},
                               std::pair{std::string_view("`Izd`='"), &q.publishers}}) {
        std::string open = std::string(r.empty() ? "(" : "AND(") + std::string(prefix);
        if (r.peek(open) && !group(r, prefix, *ids)) return std::nullopt;
    }
    const std::tuple<std::string_view, std::string_view, std::string*> texts[] = {
        {"AND LOCATE('", "dname", &q.title},
        {"AND LOCATE('", "drazr", &q.developer},
        {"AND LOCATE( '", "dauth", &q.author},
        {"AND LOCATE('", "dtext", &q.info}};
    for (auto [appended, column, out] : texts)
        text(r, appended, column, *out);
    if (!r.atEnd()) return std::nullopt;
    return q;
}

} // namespace shopd
