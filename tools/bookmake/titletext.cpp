/*
 * Turns a contents title into plain Windows-1251 text. decodeReference reads one numeric or named
 * character reference. titleText walks the title, copies ordinary bytes as they are and maps each
 * decoded character to its code-page byte. A character the code page lacks gets a plain substitute
 * from kPlain, else its bare Latin letter, else "?". Each substituted character is tallied in a
 * map keyed by its UTF-8 form. Because the map is taken by reference and only added to, counts and
 * first lines collect over every titleText call that shares it, and describeReplacements turns
 * that map into one warning line.
 */
#include "titletext.h"

#include "platform/text.h"

namespace {

std::string utf8Of(char32_t cp) {
    std::string s;
    appendUtf8(s, cp);
    return s;
}

// Named references an HTML title is likely to hold.
struct Named {
    const char* name;
    char32_t cp;
};
// Searched linearly by exact, case-sensitive name, so "Prime" and "prime" are different entries;
// an unknown name makes decodeReference return 0 and the '&' stays as written.
constexpr Named kNamed[] = {
    {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},
    {"apos", '\''},     {"nbsp", 0xA0},     {"shy", 0xAD},      {"laquo", 0xAB},
    {"raquo", 0xBB},    {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"lsquo", 0x2018},
    {"rsquo", 0x2019},  {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},
    {"bdquo", 0x201E},  {"ndash", 0x2013},  {"mdash", 0x2014},  {"minus", 0x2212},
    {"hellip", 0x2026}, {"bull", 0x2022},   {"middot", 0xB7},   {"copy", 0xA9},
    {"reg", 0xAE},      {"trade", 0x2122},  {"deg", 0xB0},      {"plusmn", 0xB1},
    {"times", 0xD7},    {"divide", 0xF7},   {"sect", 0xA7},     {"para", 0xB6},
    {"euro", 0x20AC},   {"numero", 0x2116}, {"micro", 0xB5},    {"prime", 0x2032},
    {"Prime", 0x2033},  {"larr", 0x2190},   {"uarr", 0x2191},   {"rarr", 0x2192},
    {"darr", 0x2193},   {"harr", 0x2194},   {"lArr", 0x21D0},   {"rArr", 0x21D2},
    {"hArr", 0x21D4},   {"le", 0x2264},     {"ge", 0x2265},     {"ne", 0x2260},
    {"asymp", 0x2248},  {"infin", 0x221E},  {"frac12", 0xBD},   {"frac14", 0xBC},
    {"frac34", 0xBE},   {"sup1", 0xB9},     {"sup2", 0xB2},     {"sup3", 0xB3},
    {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009}, {"zwnj", 0x200C},
    {"zwj", 0x200D},    {"iexcl", 0xA1},    {"iquest", 0xBF},   {"szlig", 0xDF},
    {"eacute", 0xE9},   {"egrave", 0xE8},   {"agrave", 0xE0},   {"aacute", 0xE1},
    {"ouml", 0xF6},     {"uuml", 0xFC},     {"auml", 0xE4},     {"ccedil", 0xE7},
    {"ntilde", 0xF1},   {"oslash", 0xF8},
};

// Plain equivalents of characters Windows-1251 lacks.
struct Plain {
    char32_t cp;
    const char* text; // UTF-8 of characters Windows-1251 has
};
// Checked before the Latin letter table, so entries such as 0xDF "ss" and 0xC6 "AE" take
// precedence; an empty text drops the character entirely, and the UTF-8 text is converted to
// Windows-1251 on use.
constexpr Plain kPlain[] = {
    {0x2190, "<-"},  {0x2192, "->"}, {0x2194, "<->"}, {0x21D0, "<="}, {0x21D2, "=>"},
    {0x21D4, "<=>"}, {0x27F6, "->"}, {0x27F5, "<-"},  {0x2794, "->"}, {0x279C, "->"},
    {0x2010, "-"},   {0x2011, "-"},  {0x2012, "-"},   {0x2015, "—"},  {0x2212, "-"},
    {0x2043, "-"},   {0x201B, "'"},  {0x201F, "„"},   {0x2032, "'"},  {0x2033, "\""},
    {0x275B, "'"},   {0x275C, "'"},  {0x275D, "«"},   {0x275E, "»"},  {0x301D, "«"},
    {0x301E, "»"},   {0x301F, "»"},  {0xFF02, "\""},  {0x2002, " "},  {0x2003, " "},
    {0x2004, " "},   {0x2005, " "},  {0x2006, " "},   {0x2007, " "},  {0x2008, " "},
    {0x2009, " "},   {0x200A, " "},  {0x202F, " "},   {0x205F, " "},  {0x3000, " "},
    {0x200B, ""},    {0x200C, ""},   {0x200D, ""},    {0x2060, ""},   {0xFEFF, ""},
    {0x2264, "<="},  {0x2265, ">="}, {0x2260, "!="},  {0x2248, "~"},  {0x221E, "oo"},
    {0xD7, "x"},     {0xF7, ":"},    {0x2215, "/"},   {0x2044, "/"},  {0xBD, "1/2"},
    {0xBC, "1/4"},   {0xBE, "3/4"},  {0xB9, "1"},     {0xB2, "2"},    {0xB3, "3"},
    {0xA1, "!"},     {0xBF, "?"},    {0xDF, "ss"},    {0xC6, "AE"},   {0xE6, "ae"},
    {0x152, "OE"},   {0x153, "oe"},  {0xDE, "Th"},    {0xFE, "th"},   {0x25CF, "•"},
    {0x25E6, "•"},   {0x2219, "·"},  {0x22C5, "·"},   {0x2605, "*"},  {0x2606, "*"},
    {0x2217, "*"},   {0x2027, "·"},
};

// Latin letters with marks, U+00C0..U+00FF, by their bare letter ('.' where listed above).
constexpr char kLatin1Letters[] =
    "AAAAAA.CEEEEIIIIDNOOOOO.OUUUUY..aaaaaa.ceeeeiiiidnooooo.ouuuuy.y";

// The plain Windows-1251 text for a character the code page lacks; "?" when none is known.
std::string plainEquivalent(char32_t cp) {
    for (const Plain& p : kPlain)
        if (p.cp == cp) return utf8ToCp1251(p.text);
    // Indexed by cp - 0xC0, so U+00E9 is index 41, 'e'; a '.' there sends the character on to "?".
    if (cp >= 0xC0 && cp <= 0xFF && kLatin1Letters[cp - 0xC0] != '.')
        return std::string(1, kLatin1Letters[cp - 0xC0]);
    return "?";
}

} // namespace

size_t decodeReference(std::string_view s, size_t i, char32_t& cp) {
    if (i >= s.size() || s[i] != '&') return 0;
    const size_t semi = s.find(';', i);
    // The ';' must lie within 12 characters of the '&' and not directly after it, so "&;" and a
    // '&' with no ';' nearby are not references.
    if (semi == std::string_view::npos || semi - i > 12 || semi == i + 1) return 0;
    const std::string_view name = s.substr(i + 1, semi - i - 1);
    // name holds at least one character here, since an empty name was rejected above.
    if (name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const size_t from = hex ? 2 : 1;
        if (name.size() == from) return 0;
        char32_t v = 0;
        for (size_t k = from; k < name.size(); ++k) {
            const char c = name[k];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return 0;
            // Stops as soon as the value passes U+10FFFF, which also keeps a long run of digits
            // from growing without bound; e.g. "&#x2192;" gives 0x2192 and returns 8.
            v = v * (hex ? 16 : 10) + char32_t(d);
            if (v > 0x10FFFF) return 0;
        }
        // "&#0;" is rejected, so the caller copies it byte by byte as written.
        if (v == 0) return 0;
        cp = v;
        return semi - i + 1;
    }
    for (const Named& n : kNamed)
        if (name == n.name) {
            cp = n.cp;
            return semi - i + 1;
        }
    return 0;
}

std::string titleText(std::string_view title, int line, TitleReplacements& replaced) {
    std::string out;
    out.reserve(title.size());
    for (size_t i = 0; i < title.size();) {
        char32_t cp = 0;
        const size_t n = decodeReference(title, i, cp);
        if (n == 0) {
            out += title[i++];
            continue;
        }
        i += n;
        // Values below 0x20 include tab, carriage return and line feed, so a title never gains a
        // line break here.
        if (cp == 0xA0 || cp < 0x20 || cp == 0x7F) {
            out += ' '; // a title is one line of plain text
            continue;
        }
        if (cp == 0xAD) continue; // a soft hyphen only marks where a word may break
        // Characters the code page holds become their single byte; a negative result sends the
        // character on to the plain substitutes.
        if (const int byte = cp1251ByteOf(cp); byte >= 0) {
            out += char(byte);
            continue;
        }
        const std::string plain = plainEquivalent(cp);
        out += plain;
        // Keyed by the character in UTF-8, so each distinct character has one entry; only its
        // first occurrence sets the substitute and the line, and later ones just raise count.
        TitleReplacement& r = replaced[utf8Of(cp)];
        if (r.count++ == 0) {
            r.with = plain;
            r.line = line;
        }
    }
    return out;
}

std::string describeReplacements(const TitleReplacements& replaced) {
    std::string s;
    for (const auto& [character, r] : replaced) {
        if (!s.empty()) s += ", ";
        s += "\"" + character + "\" as \"" + cp1251ToUtf8(r.with) + "\" (" +
             std::to_string(r.count) + (r.count == 1 ? " time" : " times") + ", first on line " +
             std::to_string(r.line) + ")";
    }
    return s;
}
