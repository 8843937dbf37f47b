// The results page "search1.htm" of the word, term and pattern searches: a link per found
// document, optionally with a short extract of its text under it. Everything Windows-1251.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class DocumentTable;

// Plain text of a single-store entry for the results page: the entry's store bytes with the
// markup left out, at most 512 bytes; past 300 bytes it stops before the next tag.
std::string storeExtract(std::string_view entryText);

// The opening of a page file for the results page: from after the first picture's tag, up to
// "Дата" and at most 512 bytes, an unfinished tag and trailing tags and spaces cut off. Markup
// inside it stays.
std::string pageFileExtract(std::string_view pageFile);

// What the writer needs of a single-store book: the caption of a contents entry and its text in
// the page store. False for an entry the book does not have (its document is left off the page).
using StoreEntryLookup =
    std::function<bool(int32_t entry, std::string& caption, std::string_view& text)>;

// The bytes of the results page, CR LF line ends. Single-store layout: a document d links to
// contents entry d - 1 by its number.
std::string resultsPageSingleStore(std::span<const int32_t> documents,
                                   const StoreEntryLookup& entry, bool annotate);
// Page-file layout: a document links to its page name (relative to "out\" of the pages folder);
// extracts come from pagesPath + "out\" + name. Documents the table lacks are left off.
std::string resultsPagePageFile(std::span<const int32_t> documents, const DocumentTable& table,
                                const std::string& pagesPath, bool annotate);
