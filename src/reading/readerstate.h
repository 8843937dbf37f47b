// What the reader keeps for the user per book, beside the window placement under the user book
// key: the place where the book was left (for "Продолжить чтение") and the page's type size.
#pragma once

#include "reading/contents.h"
#include "reading/history.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A page and the scroll position on it, as the reading history holds it.
struct ReadingPlace {
    int32_t entry = -1; // contents page: the current entry; -1 for a page-file page
    int32_t start = -1; // contents page: the ShowPage range
    int32_t end = -1;
    std::string pageName; // page-file page: the page name (Windows-1251)
    int32_t scroll = 0;

    bool isPageFile() const { return !pageName.empty(); }
};

// The place to keep when the book is left: the history's current page with the viewer's scroll
// position. Nothing when there is no page, and for the start-up page still at its top, which is
// where the book opens anyway: a look at the book does not wipe the place kept before.
std::optional<ReadingPlace> placeToKeep(const ReadingHistory& history, int32_t scroll);

// One text value: "E <entry> <start> <end> <scroll>" or "F <scroll> <page name>". A stored text
// that is damaged in any way parses to nothing.
std::string formatReadingPlace(const ReadingPlace& place);
std::optional<ReadingPlace> parseReadingPlace(std::string_view text);

// Whether a kept place can be shown in this book: its entry exists, its range is ordered and,
// in a page-file book, names an entry with a page; a page-file page belongs to a page-file book.
bool placeFits(const ReadingPlace& place, const BookContents& contents);

// Value "ReadingPlace" under the user root key `key` (the user book key). Loading gives nothing
// when the value is missing or damaged; saving is false when the registry cannot be written.
std::optional<ReadingPlace> loadReadingPlace(const std::string& key);
bool saveReadingPlace(const std::string& key, const ReadingPlace& place);

// The page's type size in percent of the default size, in fixed steps.
inline constexpr int kZoomDefault = 100;
// The step `steps` away from `percent` (after rounding it to the nearest step), held within the
// smallest and the largest step.
int stepZoom(int percent, int steps);
// DWORD value "PageZoom" under the user root key `key`: the default when missing, not a DWORD or
// outside the steps.
int loadPageZoom(const std::string& key);
bool savePageZoom(const std::string& key, int percent);
