/*
 * Opens a book's index as two mapped files, keeps one open index for reuse across queries, and
 * finds a term's postings by binary search over the fixed-size table entries. The constructor sets
 * ok only when both files open and the table is within kMaxWholeFile. open() hands back the kept
 * index while its base matches and its files are unchanged. Both public lookups call the private
 * one: lookup passes the files' current sizes, lookupOpened the sizes they had when mapped.
 */
#include "search/pindex.h"

#include "platform/paths.h"
#include "search/postings.h"

#include <algorithm>
#include <mutex>

PIndex::PIndex(std::string_view base1251) {
    const std::string base(base1251);
    if (!m_postings.open(base + ".ind")) return;
    // A table larger than any index could hold is damage, not a book.
    if (!m_table.open(base + ".dat") || m_table.size() > kMaxWholeFile) return;
    // One state per table entry, each starting at 0 (not yet checked).
    m_states = std::make_unique<std::atomic<uint8_t>[]>(termCount());
    m_ok = true;
}

std::shared_ptr<const PIndex> PIndex::open(std::string_view base1251) {
    static std::mutex mutex;
    static std::string keptBase;
    static std::shared_ptr<const PIndex> kept;
    std::lock_guard lock(mutex);
    // The same base with changed files opens a new index.
    if (kept && keptBase == base1251 && kept->unchanged()) return kept;
    // A query still running on the index kept before holds it until it ends.
    auto index = std::make_shared<const PIndex>(base1251);
    if (index->ok()) {
        keptBase = base1251;
        kept = index;
    } else {
        // A failed open drops the kept index, so the next call opens the files again.
        keptBase.clear();
        kept.reset();
    }
    return index;
}

PIndex::Lookup PIndex::lookup(int32_t key, Postings& out, PostingList& buffer) const {
    return lookup(key, out, buffer, m_table.currentSize(), m_postings.currentSize());
}

PIndex::Lookup PIndex::lookupOpened(int32_t key, Postings& out, PostingList& buffer) const {
    return lookup(key, out, buffer, m_table.size(), m_postings.size());
}

PIndex::Lookup PIndex::lookup(int32_t key, Postings& out, PostingList& buffer, uint64_t tableSize,
                              uint64_t postingsSize) const {
    out = {};
    if (!m_ok) return Lookup::Absent;
    const char* t = m_table.data();
    // Only whole entries are searched: a 100-byte table gives 8 entries, and its last 4 bytes are
    // ignored.
    const size_t count = size_t(std::min(tableSize, m_table.size())) / kEntrySize;
    size_t lo = 0, hi = count;
    while (lo < hi) {
        // Plain signed comparison: a difference of two keys can overflow.
        const size_t mid = lo + (hi - lo) / 2;
        const int32_t k = int32_t(loadU32(t + mid * kEntrySize));
        if (k < key)
            lo = mid + 1;
        else if (k > key)
            hi = mid;
        else {
            const int32_t offset = int32_t(loadU32(t + mid * kEntrySize + 4));
            const int32_t length = int32_t(loadU32(t + mid * kEntrySize + 8));
            std::string_view block;
            // A negative offset or length read from the entry counts as damage, not as an absent
            // key.
            if (offset < 0 || length < 0 || uint64_t(length) > kMaxWholeFile ||
                !m_postings.view(uint64_t(offset), uint64_t(length), postingsSize, block))
                return Lookup::Damaged;
            // The entry's block lies inside the file as mapped, so its state stays what it was.
            std::atomic<uint8_t>& known = m_states[mid];
            uint8_t state = known.load(std::memory_order_relaxed);
            if (state == 0) {
                // The state is stored as BlockState + 1, so that 0 keeps meaning not yet checked.
                state = uint8_t(uint8_t(checkPostings(block)) + 1);
                known.store(state, std::memory_order_relaxed);
            }
            return takePostings(block, BlockState(state - 1), out, buffer) ? Lookup::Found
                                                                          : Lookup::Damaged;
        }
    }
    return Lookup::Absent;
}
