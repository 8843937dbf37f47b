// Reader of a book's full-text index: the term table "index.dat" (12-byte entries key, offset,
// length, sorted by signed key) and the postings file "index.ind". Both are mapped and read in
// place: the term table's pages are the system's file cache, not memory of the reader's own.
#pragma once

#include "search/bookfile.h"
#include "search/postings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class PIndex {
public:
    enum class Lookup { Found, Absent, Damaged };

    // base1251: the index's folder and base name without extension (BasePath + "index").
    // Opens and maps base + ".ind" and base + ".dat".
    explicit PIndex(std::string_view base1251);

    // The index at base1251, opened by an earlier call and kept open as long as its files stay as
    // they were (the same files, sizes and times), else opened anew. Opening costs a query more
    // than the rest of it; the index of the book being read is kept, one index at a time.
    static std::shared_ptr<const PIndex> open(std::string_view base1251);

    // True when both files could be read. The postings file alone is not usable: without its term
    // table no block can be found in it.
    bool ok() const { return m_ok; }
    size_t termCount() const { return size_t(m_table.size()) / kEntrySize; }
    // Whether both files are still the ones opened, unchanged.
    bool unchanged() const { return !cut() && m_postings.unchanged() && m_table.unchanged(); }
    // Whether a page of either mapping was found cut from its file while being read: what was
    // read from it since then is zeros, not the index.
    bool cut() const { return m_postings.cut() || m_table.cut(); }
    // Whether either file was cut or written since it was mapped, so that what was read from it
    // may not be the index. One check of each file after a query, which reads them in place.
    bool changedSinceOpened() const {
        return m_postings.changedSinceOpened() || m_table.changedSinceOpened();
    }

    // The postings of key (postings.h), in place in the mapping or, when they had to be changed,
    // in buffer; they stay valid while this index and buffer live. Absent keys and damaged entries
    // (a block outside the postings file, a record running past its block) leave out empty.
    // Checks both files' sizes now before reading them: a file cut since it was mapped is read
    // only as far as it still goes.
    Lookup lookup(int32_t key, Postings& out, PostingList& buffer) const;
    // The same for a query that has just had its index from open(), which found both files as
    // they were when mapped: they are read with the sizes they had then, one check per query in
    // place of two per term.
    Lookup lookupOpened(int32_t key, Postings& out, PostingList& buffer) const;

    static constexpr size_t kEntrySize = 12;

private:
    Lookup lookup(int32_t key, Postings& out, PostingList& buffer, uint64_t tableSize,
                  uint64_t postingsSize) const;

    MappedFile m_postings;
    MappedFile m_table; // a remainder shorter than an entry is ignored
    bool m_ok = false;
    // Per term table entry, its block's state once checked (BlockState + 1, 0 before): a block of
    // files that stay as they were is checked by the first query that reads it, not by every one.
    std::unique_ptr<std::atomic<uint8_t>[]> m_states;
};
