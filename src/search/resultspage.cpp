#include "search/resultspage.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "search/doctable.h"

namespace {

constexpr size_t kExtractMax = 512;
constexpr size_t kExtractSoft = 300; // past this a tag ends the store extract

// The page is built with "\n" line ends and written as a text file: every "\n" becomes CR LF,
// also those inside titles and extracts.
std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A string as a C string argument would print it: up to its first NUL.
std::string_view cText(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

void pageHead(std::string& page) {
    page += "<HTML><HEAD><TITLE></TITLE></HEAD><BODY><font size=\"2\"><p>\n";
}

void link(std::string& page, std::string_view href, std::string_view text) {
    page += "<p><a href=\"";
    page += cText(href);
    page += "\">";
    page += cText(text);
    page += "</a><br>\n";
}

void extract(std::string& page, std::string_view text) {
    page += "<br>";
    page += cText(text);
    page += "...<br>";
}

// Documents the book cannot name are left off, so "nothing found" follows what was written.
std::string pageTail(std::string& page, int links) {
    if (links == 0) page += w1251("По Вашему запросу ничего не найдено");
    page += "</font><p></BODY></HTML>";
    return withCrLf(page);
}

} // namespace

std::string storeExtract(std::string_view text) {
    std::string out;
    int depth = 0;
    for (char c : text) {
        if (out.size() >= kExtractMax) break;
        if (c == '<') {
            if (++depth == 1 && out.size() > kExtractSoft) break;
        } else if (c == '>') {
            if (depth > 0) --depth;
        } else if (depth == 0) {
            out += c;
        }
    }
    return out;
}

namespace {

// The text without the tags and spaces at its end, scanning back: ">" enters a tag, "<" leaves it.
std::string_view withoutTrailingTags(std::string_view text) {
    bool inTag = false;
    for (size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c == '>') {
            inTag = true;
        } else if (c == '<') {
            inTag = false;
        } else if (!inTag && c != ' ') {
            return text.substr(0, i + 1);
        }
    }
    return {};
}

} // namespace

std::string pageFileExtract(std::string_view file) {
    size_t start = 0;
    size_t img = file.find("IMG");
    if (img == std::string_view::npos) img = file.find("img");
    if (img != std::string_view::npos) {
        const size_t close = file.find('>', img);
        if (close != std::string_view::npos) start = close + 1;
    }
    std::string_view text = file.substr(start);
    if (const size_t date = text.find(w1251("Дата")); date != std::string_view::npos)
        text = text.substr(0, date);
    text = text.substr(0, kExtractMax);
    // An unfinished tag at the end goes, then trailing tags and spaces; what is left may end
    // inside an earlier tag ("a<b<c>" leaves "a<b"), so again until it ends outside every tag.
    for (;;) {
        const size_t open = text.rfind('<');
        const size_t close = text.rfind('>');
        if (open != std::string_view::npos && (close == std::string_view::npos || close < open))
            text = text.substr(0, open);
        const std::string_view kept = withoutTrailingTags(text);
        if (kept.size() == text.size()) return std::string(text);
        text = kept;
    }
}

std::string resultsPageSingleStore(std::span<const int32_t> documents,
                                   const StoreEntryLookup& entry, bool annotate) {
    std::string page;
    pageHead(page);
    int links = 0;
    for (int32_t d : documents) {
        std::string caption;
        std::string_view text;
        if (d < 1 || !entry(d - 1, caption, text)) continue;
        link(page, std::to_string(d - 1), caption);
        ++links;
        if (annotate) extract(page, storeExtract(text));
    }
    return pageTail(page, links);
}

std::string resultsPagePageFile(std::span<const int32_t> documents, const DocumentTable& table,
                                const std::string& pagesPath, bool annotate) {
    std::string page;
    pageHead(page);
    int links = 0;
    for (int32_t d : documents) {
        DocumentEntry e;
        if (!table.entry(d, e)) continue;
        link(page, e.pageName, e.title);
        ++links;
        if (!annotate) continue;
        // The name comes from the book: a file outside the pages folder is no page of it.
        const std::string path = confinedPath(pagesPath, pagesPath + "out\\" + e.pageName);
        std::string file;
        extract(page, !path.empty() && readFile(path, file) ? pageFileExtract(file) : std::string());
    }
    return pageTail(page, links);
}
