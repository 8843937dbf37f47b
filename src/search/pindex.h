// Reader of a book's full-text index: the term table "index.dat" (12-byte entries key, offset,
// length, sorted by signed key) and the postings file "index.ind". The term table is read into
// memory; the postings file is mapped and its blocks are read in place.
#pragma once

#include "search/bookfile.h"
#include "search/postings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class PIndex {
public:
    enum class Lookup { Found, Absent, Damaged };

    // base1251: the index's folder and base name without extension (BasePath + "index").
    // Opens and maps base + ".ind"; when that works, reads base + ".dat" whole.
    explicit PIndex(std::string_view base1251);

    // The index at base1251, opened by an earlier call and kept open as long as its files stay as
    // they were (the same files, sizes and times), else opened anew. Opening costs a query more
    // than the rest of it; the index of the book being read is kept, one index at a time.
    static std::shared_ptr<const PIndex> open(std::string_view base1251);

    // True when both files could be read. The postings file alone is not usable: without its term
    // table no block can be found in it.
    bool ok() const { return m_ok; }
    size_t termCount() const { return m_table.size() / kEntrySize; }
    // Whether both files are still the ones opened, unchanged.
    bool unchanged() const { return m_postings.unchanged() && m_tableFile.unchanged(); }

    // The normalised posting list of key (postings.h) into list. Absent keys and damaged entries
    // (a block outside the postings file, a record running past its block) leave list empty.
    // Checks the postings file's size now before reading its block.
    Lookup lookup(int32_t key, PostingList& list) const;
    // The same with the postings file's size checked by the caller: a query that has just had its
    // index from open() reads every term with the size found there, one check per query in place
    // of one per term.
    Lookup lookup(int32_t key, PostingList& list, uint64_t postingsSizeNow) const;
    // The postings file's size now (0 when unknown).
    uint64_t postingsSizeNow() const { return m_postings.currentSize(); }
    // The size it had when mapped, which open() checked it still has.
    uint64_t postingsSize() const { return m_postings.size(); }

    static constexpr size_t kEntrySize = 12;

private:
    MappedFile m_postings;
    BookFile m_tableFile;
    std::string m_table; // the whole term table; a remainder shorter than an entry is ignored
    bool m_ok = false;
};
