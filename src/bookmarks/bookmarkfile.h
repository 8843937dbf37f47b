// The bookmark file "bookmark2.txt" of a book's user folder: five text lines per bookmark (name,
// chapter, location, scroll position, the digit 1), Windows-1251, lines ending in CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kBookmarkFileName = "bookmark2.txt";

struct Bookmark {
    std::string name;     // "Закладка"
    std::string chapter;  // "Глава"
    std::string location; // "Файл": the contents entry index, or the page name (page-file layout)
    std::string position; // "Позиция": the viewer's scroll position
    std::string book = "1";
};

// Every record of the file in order. A short last record is kept with its missing lines empty,
// and a line of any length stays whole, so that rewriting the list loses nothing that was read.
std::vector<Bookmark> parseBookmarks(std::string_view bytes);

// The records as the file holds them.
std::string formatBookmarks(const std::vector<Bookmark>& marks);

// A text typed into a one-line field as it may stand on one line of the file: a line break in it
// would shift every later record.
std::string oneLine(std::string_view text);

enum class BookmarkLoad { Read, Missing, Failed };

// Reads the bookmark file (a reader path). Failed: it exists but cannot be read; nothing may be
// written over it then.
BookmarkLoad loadBookmarks(std::string_view path1251, std::vector<Bookmark>& marks);

// Appends one record (the add command), at the file's end and never by rewriting it, so readers
// adding to one file at once keep every record. A file whose last line has no line end (or only
// its CR) gets one first, so the new record starts on a line of its own. False when the file
// cannot be read or written.
bool appendBookmark(std::string_view path1251, const Bookmark& mark);

// Writes the whole file from the list, atomically.
bool rewriteBookmarks(std::string_view path1251, const std::vector<Bookmark>& marks);
