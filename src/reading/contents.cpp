/*
 * Loads a book's contents and answers questions about them. LoadContents builds the tree with
 * parseContentsTree, then fills the record table from offset1.txt or Page.txt, and the file that
 * exists sets the layout. resolveEntry follows redirects through the records, and pageRange turns
 * a record into a start and an end; resolve and nextPage report the outcome. In the page-file
 * layout, entryOfPage maps a file name back to an entry by comparing normalised keys. Indices out
 * of range give a shared zero record or an empty name.
 */
#include "reading/contents.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "reading/linereader.h"

#include <cstring>

namespace {

// These are the shared answers for out-of-range indices; record and pageName return references to
// them.
const EntryRecord kZeroRecord{};
const std::string kNoName;

// Lines as the tree's text loader splits them: CR LF, LF or CR end a line; a final line end
// adds no empty line.
std::vector<std::string_view> treeLines(std::string_view bytes) {
    // For "a\n\nb" the lines are "a", "" and "b", so a blank line still becomes an entry.
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        lines.push_back(bytes.substr(begin, i - begin));
        // A CR directly followed by LF is one line end; a lone CR or a lone LF each ends a line.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    if (begin < bytes.size()) lines.push_back(bytes.substr(begin));
    return lines;
}

// Negative stops the walk in nextPage, and Empty is skipped.
enum class Resolution { Page, Negative, Empty };

} // namespace

const EntryRecord& BookContents::record(int i) const {
    // The zero record has value 0 and no redirect; pageRange reads record(i + 1) even for the last
    // record.
    if (i < 0 || static_cast<std::size_t>(i) >= records.size()) return kZeroRecord;
    return records[static_cast<std::size_t>(i)];
}

const std::string& BookContents::pageName(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= pageNames.size()) return kNoName;
    return pageNames[static_cast<std::size_t>(i)];
}

namespace {

// A page file name as a comparable key: "/" between folders, "." and ".." folded, lower case.
std::string pageKey(std::string_view name) {
    // Empty parts and "." are dropped, and ".." removes the previous part or is ignored at the
    // top, so "a/../../B.htm" and "\b.htm" both give "b.htm".
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at <= name.size()) {
        std::size_t end = name.find_first_of("/\\", at);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string key;
    for (std::string_view part : parts) {
        if (!key.empty()) key += '/';
        key += part;
    }
    return lowerCp1251(key);
}

// Whether an entry's page name may have this key: its file name must be the key's last part
// ignoring case. Spares the full key of nearly every entry (thousands of them in a large book).
bool mayHaveKey(std::string_view entryName, std::string_view keyFile) {
    const std::size_t slash = entryName.find_last_of("/\\");
    const std::string_view file =
        slash == std::string_view::npos ? entryName : entryName.substr(slash + 1);
    if (file.empty() || file == "." || file == "..") return true; // only the full key can tell
    // keyFile is already lower case, so only the entry's bytes are folded; the length test rules
    // out most names before any byte is compared.
    if (file.size() != keyFile.size()) return false;
    for (std::size_t i = 0; i < file.size(); ++i)
        if (lowerCp1251(static_cast<unsigned char>(file[i])) !=
            static_cast<unsigned char>(keyFile[i]))
            return false;
    return true;
}

std::string_view withoutHash(std::string_view anchor) {
    return !anchor.empty() && anchor[0] == '#' ? anchor.substr(1) : anchor;
}

} // namespace

int BookContents::entryOfPage(std::string_view name, std::string_view anchor, int preferred) const {
    // Anything from "#" on is dropped from the name, so only the anchor argument tells apart the
    // entries of one page.
    const std::string key = pageKey(name.substr(0, name.find('#')));
    const std::size_t keySlash = key.rfind('/');
    const std::string_view keyFile = keySlash == std::string::npos
                                         ? std::string_view(key)
                                         : std::string_view(key).substr(keySlash + 1);
    anchor = withoutHash(anchor);
    int first = -1;
    bool preferredMatches = false;
    // The loop also stops at the end of pageNames; parseOffsets clears it, so in the single-store
    // layout no entry is found.
    for (int i = 0; i < count() && static_cast<std::size_t>(i) < pageNames.size(); ++i) {
        const std::string& entryName = pageNames[static_cast<std::size_t>(i)];
        if (entryName.empty()) continue;
        const std::size_t hash = entryName.find('#');
        const std::string_view entryPage = std::string_view(entryName).substr(0, hash);
        // The cheap file-name test runs first, so the full key is built only for entries that pass
        // it.
        if (!mayHaveKey(entryPage, keyFile) || pageKey(entryPage) != key) continue;
        const std::string_view entryAnchor = hash == std::string::npos
                                                 ? std::string_view()
                                                 : std::string_view(entryName).substr(hash + 1);
        // An entry without "#" has an empty anchor, so it matches a call that gives no anchor.
        if (entryAnchor == anchor) return i;
        if (first < 0) first = i;
        preferredMatches = preferredMatches || i == preferred;
    }
    // Example: entries 3 and 7 name the page and neither anchor matches; with preferred 7 the
    // result is 7, with preferred 5 it is 3.
    return preferredMatches ? preferred : first;
}

ResolvedPage BookContents::pageRange(int i) const {
    ResolvedPage page;
    page.entry = i;
    page.start = record(i).value;
    if (layout == BookLayout::PageFile) {
        // A page-file value is the entry's own index; an entry without a name gets an empty range,
        // which resolveEntry reports as no page.
        page.end = pageName(i).empty() ? page.start : page.start + 1;
        return page;
    }
    // The next record's value ends the page, also when that record is a redirect: a book's
    // converter writes the redirect number so that it serves as the end of this page.
    page.end = record(i + 1).value;
    return page;
}

namespace {

Resolution resolveEntry(const BookContents& c, int i, ResolvedPage& page) {
    if (!c.validEntry(i)) return Resolution::Empty;
    // A redirect flag on the entry itself moves to the next entry, whose record is then followed
    // as usual.
    int at = c.record(i).redirect ? i + 1 : i;
    // A chain of redirects is followed; more steps than entries means a cycle.
    for (int steps = 0;; ++steps) {
        if (!c.validEntry(at)) return Resolution::Empty;
        const EntryRecord& r = c.record(at);
        // A negative value ends the chain with no page, even on a redirect record.
        if (r.value < 0) return Resolution::Negative;
        if (!r.redirect) break;
        // After more than count steps some entry has been visited twice, so the chain is a cycle.
        if (steps > c.count()) return Resolution::Empty;
        at = r.value;
    }
    page = c.pageRange(at);
    // The difference is taken in 64 bits so it cannot overflow; for example, start 500 and end 500
    // is no page.
    if (int64_t(page.end) - int64_t(page.start) < 1) return Resolution::Empty;
    return Resolution::Page;
}

} // namespace

std::optional<ResolvedPage> BookContents::resolve(int i) const {
    ResolvedPage page;
    if (resolveEntry(*this, i, page) != Resolution::Page) return std::nullopt;
    return page;
}

std::optional<ResolvedPage> BookContents::nextPage(int current) const {
    // Any current of -1 or below starts at entry 0.
    for (int i = current < -1 ? 0 : current + 1; i < count(); ++i) {
        ResolvedPage page;
        switch (resolveEntry(*this, i, page)) {
        case Resolution::Page:
            return page;
        case Resolution::Negative:
            return std::nullopt;
        case Resolution::Empty:
            break;
        }
    }
    return std::nullopt;
}

std::string BookContents::EntryPath(int index) const {
    std::string path;
    if (!validEntry(index)) return path;
    // Collected from the entry up, joined from the top down: linear however deep the tree.
    std::vector<const std::string*> chain;
    // The top-level ancestor stops the loop before its caption is added: "Intro" under "Part 1"
    // under a top entry gives "Part 1/Intro".
    for (int at = index; entries[at].parent >= 0; at = entries[at].parent)
        chain.push_back(&entries[at].caption);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += **it;
    }
    return path;
}

int BookContents::iconIndex(int index, bool expanded) const {
    // Entries without children and indices outside the tree share icon 1.
    if (!validEntry(index) || entries[index].childCount == 0) return 1;
    if (entries[index].depth == 0) return expanded ? 3 : 4;
    return expanded ? 2 : 0;
}

ReadStatus parseContentsTree(std::string_view bytes, std::vector<TreeEntry>& entries) {
    entries.clear();
    const std::vector<std::string_view> lines = treeLines(bytes);
    entries.reserve(lines.size());
    // Each line cuts open back to depth + 1, so open[depth - 1] is always the nearest earlier
    // entry one level up.
    std::vector<int> open; // open[d] = the last entry seen at depth d
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string_view line = lines[n];
        // Each leading tab or space counts as one level.
        std::size_t indent = 0;
        while (indent < line.size() && (line[indent] == '\t' || line[indent] == ' '))
            ++indent;
        TreeEntry e;
        e.caption = std::string(line.substr(indent));
        // The first line is a top-level entry whatever its indentation.
        e.depth = entries.empty() ? 0 : static_cast<int>(indent);
        const int previous = entries.empty() ? 0 : entries.back().depth;
        // Depth may fall by any amount but rise by at most one, which keeps a slot at depth - 1 in
        // open. For example, depths 0, 1, 3 fail on the third line with the limit 2.
        if (!entries.empty() && e.depth > previous + 1) {
            entries.clear();
            // Lines in the message are numbered from 1, and the caption is cut to its first 80
            // bytes.
            return ReadStatus::failure(w1251("Ошибка в файле contents.txt, строка ") +
                                       std::to_string(n + 1) + w1251(": уровень вложенности ") +
                                       std::to_string(e.depth) + w1251(" больше допустимого ") +
                                       std::to_string(previous + 1) + " (\"" +
                                       e.caption.substr(0, 80) + "\")");
        }
        e.parent = e.depth == 0 ? -1 : open[static_cast<std::size_t>(e.depth - 1)];
        if (e.parent >= 0) ++entries[static_cast<std::size_t>(e.parent)].childCount;
        open.resize(static_cast<std::size_t>(e.depth) + 1);
        open[static_cast<std::size_t>(e.depth)] = static_cast<int>(entries.size());
        entries.push_back(std::move(e));
    }
    return ReadStatus::success();
}

void parseOffsets(std::string_view bytes, int entryCount, BookContents& contents) {
    // recordCount indexes records for each line read, so readLimitedLines must return no more than
    // room lines; records past the file keep value 0.
    const std::size_t room = static_cast<std::size_t>(entryCount) + 2;
    contents.layout = BookLayout::SingleStore;
    contents.records.assign(room, EntryRecord{});
    contents.pageNames.clear();
    contents.recordCount = 0;
    for (const std::string& line : readLimitedLines(bytes, room)) {
        EntryRecord& r = contents.records[static_cast<std::size_t>(contents.recordCount++)];
        // After a leading "#", the number that follows is a redirect target; otherwise the whole
        // line is the value.
        const bool redirect = !line.empty() && line[0] == '#';
        r.redirect = redirect ? 1 : 0;
        r.value = readDecimal(std::string_view(line).substr(redirect ? 1 : 0));
    }
}

void parsePageNames(std::string_view bytes, int entryCount, BookContents& contents) {
    const std::size_t room = static_cast<std::size_t>(entryCount) + 2;
    contents.layout = BookLayout::PageFile;
    contents.records.assign(room, EntryRecord{});
    contents.pageNames.assign(room, std::string());
    contents.recordCount = 0;
    for (std::string& line : readLimitedLines(bytes, room)) {
        const std::size_t k = static_cast<std::size_t>(contents.recordCount++);
        contents.records[k].value = static_cast<int32_t>(k);
        // The name is a C string: it ends at a zero byte, and its line feed goes.
        line.resize(std::strlen(line.c_str()));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        contents.pageNames[k] = std::move(line);
    }
}

ReadStatus LoadContents(const std::string& basePath1251, BookContents& contents) {
    // Reset first, so every failure leaves the contents empty.
    contents = BookContents();
    const std::string treePath = basePath1251 + "contents.txt";
    std::string bytes;
    if (!readFile(treePath, bytes))
        return ReadStatus::failure(w1251("Не удается открыть файл ") + "\"" + treePath + "\"");
    if (ReadStatus s = parseContentsTree(bytes, contents.entries); !s) return s;

    const int n = contents.count();
    const std::string offsets = basePath1251 + "offset1.txt";
    std::string table;
    // The existence of offset1.txt alone picks the layout; whether it can be read plays no part.
    if (fileExists(offsets)) {
        readFile(offsets, table); // unreadable: no entry has a page
        parseOffsets(table, n, contents);
    } else {
        readFile(basePath1251 + "Page.txt", table); // missing: no entry has a page
        parsePageNames(table, n, contents);
    }
    // Reading the record table never fails the load.
    return ReadStatus::success();
}
