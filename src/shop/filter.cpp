#include "filter.h"

namespace {

// A typed apostrophe would end the quoted text early and leave the rest of the clause broken;
// doubled, it stays part of the text.
std::string quoted(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

template <typename Ids>
void appendGroup(std::string& w, const Ids& ids, const char* column, const char* close) {
    w += w.empty() ? "(" : "AND(";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) w += "OR";
        w += std::string(column) + "'" + std::to_string(ids[i]) + "'";
    }
    w += close;
}

} // namespace

FilterClauses buildFilterClauses(const TFiltr& f) {
    FilterClauses c;
    std::string& w = c.where;
    if (!f.rubrics.empty()) {
        c.dop = 1;
        w = "`kat_prod`.`IdProd`=`did`AND(";
        for (size_t i = 0; i < f.rubrics.size(); ++i) {
            if (i) w += "OR";
            w += "`IdKat`='" + std::to_string(f.rubrics[i]) + "'";
        }
        w += ")";
    }
    if (!f.series.empty()) appendGroup(w, f.series, "`Ser` = ", ") ");
    if (!f.publishers.empty()) appendGroup(w, f.publishers, "`Izd`=", ") ");

    struct Text {
        const std::string& text;
        const char* appended;
        const char* alone;
    };
    const Text texts[] = {
        {f.title, "AND LOCATE('%s',UPPER(`dname`))", "LOCATE('%s',UPPER(`dname`))"},
        {f.developer, "AND LOCATE('%s',UPPER(`drazr`))", "LOCATE('%s',UPPER(`drazr`))"},
        {f.author, "AND LOCATE( '%s',UPPER(`dauth`))", "LOCATE('%s',UPPER(`dauth`))"},
        {f.info, "AND LOCATE('%s',UPPER(`dtext`))", "LOCATE('%s',UPPER(`dtext`))"},
    };
    for (const Text& t : texts) {
        if (t.text.empty()) continue;
        std::string form = w.empty() ? t.alone : t.appended;
        form.replace(form.find("%s"), 2, quoted(t.text));
        if (w.empty())
            w = form;
        else
            w += form;
    }
    c.having = kHavingClause;
    return c;
}

FilterClauses rubricClauses(int32_t rubricId) {
    FilterClauses c;
    c.where = "`kat_prod`.`IdProd`=`did`AND `IdKat`='" + std::to_string(rubricId) + "'";
    c.having = kHavingClause;
    c.dop = 1;
    return c;
}
