#include "bookmarks/bookmarkfile.h"

#include "platform/paths.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::vector<std::string> splitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

std::vector<Bookmark> parseBookmarks(std::string_view bytes) {
    const std::vector<std::string> lines = splitLines(bytes);
    std::vector<Bookmark> marks;
    marks.reserve(lines.size() / 5 + 1);
    for (size_t i = 0; i < lines.size(); i += 5) {
        auto line = [&](size_t k) { return i + k < lines.size() ? lines[i + k] : std::string(); };
        Bookmark m{line(0), line(1), line(2), line(3), line(4)};
        marks.push_back(std::move(m));
    }
    return marks;
}

std::string formatBookmarks(const std::vector<Bookmark>& marks) {
    std::string out;
    for (const Bookmark& m : marks)
        for (const std::string* field : {&m.name, &m.chapter, &m.location, &m.position, &m.book}) {
            out += *field;
            out += kLineEnd;
        }
    return out;
}

std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

BookmarkLoad loadBookmarks(std::string_view path1251, std::vector<Bookmark>& marks) {
    std::string bytes;
    switch (readNativeFileChecked(nativePath(path1251), bytes)) {
    case FileRead::Missing:
        return BookmarkLoad::Missing;
    case FileRead::Failed:
        return BookmarkLoad::Failed;
    case FileRead::Read:
        break;
    }
    marks = parseBookmarks(bytes);
    return BookmarkLoad::Read;
}

bool appendBookmark(std::string_view path1251, const Bookmark& mark) {
    std::string bytes;
    if (readNativeFileChecked(nativePath(path1251), bytes) == FileRead::Failed) return false;
    if (!bytes.empty() && bytes.back() != '\n') bytes += kLineEnd;
    bytes += formatBookmarks({mark});
    return writeFileAtomic(path1251, bytes);
}

bool rewriteBookmarks(std::string_view path1251, const std::vector<Bookmark>& marks) {
    return writeFileAtomic(path1251, formatBookmarks(marks));
}
