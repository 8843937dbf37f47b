/*
 * Turns extracts of page markup into text that keeps only inline emphasis, and applies that to
 * each extract of a results page. extractAsText makes one pass over the bytes. Two flags defer
 * whitespace: a space is written only between words. A stack records the emphasis tags written and
 * not yet closed, so each close comes out in nesting order. resultsPageForDisplay finds every
 * extract by the writer's marker strings and copies everything outside the extracts unchanged.
 */
#include "search/extracttext.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Matched against the lower-cased tag name, so "<B>" is written back as "<b>".
constexpr std::array<std::string_view, 7> kEmphasis = {"b", "i", "em", "strong", "u", "sub", "sup"};
// Tags between which the words of a page stand apart.
constexpr std::array<std::string_view, 28> kBlocks = {
    "br",    "p",   "div",    "h1",      "h2",      "h3",         "h4",   "h5",  "h6", "li",
    "ul",    "ol",  "dl",     "dt",      "dd",      "tr",         "td",   "th",  "hr", "img",
    "table", "pre", "center", "caption", "address", "blockquote", "body", "html"};
// Elements whose contents are not text of the page.
constexpr std::array<std::string_view, 3> kHidden = {"title", "style", "script"};

template <size_t N> bool among(const std::array<std::string_view, N>& names, std::string_view n) {
    return std::find(names.begin(), names.end(), n) != names.end();
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where "</name" starts at or after from, letter case ignored; npos when nowhere.
size_t findClosing(std::string_view s, size_t from, std::string_view name) {
    for (size_t at = s.find("</", from); at != std::string_view::npos; at = s.find("</", at + 2)) {
        // Fewer bytes after "</" than the name needs means no later "</" can hold it either, so
        // the search stops.
        if (s.size() - at - 2 < name.size()) return std::string_view::npos;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
            same = lowerAscii(s[at + 2 + k]) == name[k];
        if (same) return at;
    }
    return std::string_view::npos;
}

} // namespace

std::string extractAsText(std::string_view s) {
    std::string out;
    std::vector<std::string_view> open; // emphasis opened in out, innermost last
    // blank: whitespace or a block tag was seen since the last byte written; text: a word has been
    // written. A space is written only when both hold, so leading and trailing blanks vanish and
    // "a \r\n  b" gives "a b".
    bool blank = false, text = false;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (isBlank(c)) {
            blank = true;
            ++i;
            continue;
        }
        if (c != '<') {
            if (blank && text) out += ' ';
            blank = false;
            text = true;
            out += c;
            ++i;
            continue;
        }
        if (s.substr(i, 4) == "<!--") {
            const size_t end = s.find("-->", i + 4);
            // An unclosed comment ends the text: nothing after it is kept.
            if (end == std::string_view::npos) break;
            i = end + 3;
            continue;
        }
        size_t n = i + 1;
        const bool closing = n < s.size() && s[n] == '/';
        if (closing) ++n;
        // "a < b" has a blank after "<", so the "<" is text and is written escaped. A "<" as the
        // last byte falls through to the '>' search, which fails and ends the text.
        if (n < s.size() && !isAsciiLetter(s[n]) && s[n] != '!') {
            // Not a tag: a "<" of the text.
            if (blank && text) out += ' ';
            blank = false;
            text = true;
            out += "&lt;";
            ++i;
            continue;
        }
        const size_t close = s.find('>', i);
        if (close == std::string_view::npos) break; // an unfinished tag ends the text
        std::string name;
        // Only leading letters and digits form the name: "<H1 class=x>" gives "h1", and "<!DOCTYPE
        // ...>" gives an empty name that matches no list, so the tag is dropped.
        while (n < close && (isAsciiLetter(s[n]) || (s[n] >= '0' && s[n] <= '9')))
            name += lowerAscii(s[n++]);
        i = close + 1;
        // An opening hidden tag skips everything up to its closing tag; a lone closing one is
        // simply dropped further on.
        if (!closing && among(kHidden, name)) {
            const size_t end = findClosing(s, i, name);
            if (end == std::string_view::npos) break;
            const size_t endClose = s.find('>', end);
            if (endClose == std::string_view::npos) break;
            i = endClose + 1;
            continue;
        }
        if (among(kBlocks, name)) {
            blank = true;
            continue;
        }
        const auto emphasis = std::find(kEmphasis.begin(), kEmphasis.end(), name);
        if (emphasis == kEmphasis.end()) continue;
        if (!closing) {
            if (blank && text) out += ' '; // the blank before the word it marks
            blank = false;
            out += "<" + name + ">";
            open.push_back(*emphasis);
            continue;
        }
        // A closing tag closes what was opened inside it too; one never opened is dropped.
        if (std::find(open.begin(), open.end(), *emphasis) == open.end()) continue;
        // With b then i open, "</b>" writes "</i></b>" and leaves nothing open.
        while (!open.empty()) {
            const std::string_view last = open.back();
            open.pop_back();
            out += "</" + std::string(last) + ">";
            if (last == *emphasis) break;
        }
    }
    // Innermost first, so the output stays properly nested.
    while (!open.empty()) {
        out += "</" + std::string(open.back()) + ">";
        open.pop_back();
    }
    return out;
}

std::string resultsPageForDisplay(std::string_view page) {
    // The writer puts an extract between a link's line and the next link or the page's end.
    constexpr std::string_view kStart = "</a><br>\r\n<br>";
    constexpr std::string_view kEnd = "...<br>";
    std::string out;
    out.reserve(page.size());
    size_t pos = 0;
    // pos is the first page byte not yet copied. It is left at the "...<br>", so the marker itself
    // is copied unchanged with what follows.
    for (size_t at = page.find(kStart); at != std::string_view::npos; at = page.find(kStart, pos)) {
        const size_t from = at + kStart.size();
        size_t end = std::string_view::npos;
        // A "...<br>" followed by neither the next link nor the page's end belongs to the extract,
        // and the search goes on past it.
        for (size_t e = page.find(kEnd, from); e != std::string_view::npos;
             e = page.find(kEnd, e + 1)) {
            const std::string_view after = page.substr(e + kEnd.size());
            if (after.starts_with("<p><a href=\"") || after.starts_with("</font><p></BODY>")) {
                end = e;
                break;
            }
        }
        // An extract with no proper end, and the rest of the page, is copied as written.
        if (end == std::string_view::npos) break;
        out += page.substr(pos, from - pos);
        out += extractAsText(page.substr(from, end - from));
        pos = end;
    }
    out += page.substr(pos);
    return out;
}
