/*
 * Checks a stored postings block and turns it into the byte span the evaluator walks.
 * checkPostings walks the records once, with bounds checks, and sorts the block into Damaged,
 * EmptyRecords, Ascending or Unordered. takePostings acts on that verdict: it refuses a damaged
 * block, hands an ordered or unordered one back as it is, and copies only the non-empty records of
 * an EmptyRecords block into the caller's PostingList. That copy loop reads record heads without
 * bounds checks, so the state it is given must come from checkPostings on the same bytes.
 */
#include "search/postings.h"

#include <bit>

// loadU32 and loadU16 copy bytes in host order, so the file's words read correctly only on a
// little-endian host; on any other host the build stops rather than misreading.
static_assert(std::endian::native == std::endian::little, "index files are little-endian");

void PostingList::allocate(size_t size) {
    // The buffer only ever grows. A smaller or equal size keeps the current storage and only moves
    // m_size; a larger size gets a fresh uninitialised array, and the old bytes are not carried
    // over.
    if (size > m_capacity) {
        m_data = std::make_unique_for_overwrite<char[]>(size);
        m_capacity = size;
    }
    m_size = size;
}

BlockState checkPostings(std::string_view block) {
    const char* p = block.data();
    const char* const end = p + block.size();
    bool ascending = true, emptyRecords = false, first = true;
    uint32_t last = 0;
    while (p != end) {
        const size_t room = size_t(end - p);
        if (room < 4) return BlockState::Damaged;
        const uint32_t word = loadU32(p);
        // The top byte is the count, and 0xFF escapes to a 16-bit count after the word. For
        // example, word 0x0300002A is document 42 with 3 positions, a 4 + 6 = 10 byte record.
        size_t n = word >> 24, head = 4;
        if (n == 0xFF) {
            if (room < 6) return BlockState::Damaged;
            n = loadU16(p + 4);
            head = 6;
        }
        // The remaining bytes are halved instead of doubling n, so a huge count cannot overflow.
        // For example, with room 9, head 4 and n 3, (9 - 4) / 2 = 2 < 3 and the block is Damaged.
        if ((room - head) / 2 < n) return BlockState::Damaged;
        if (n == 0) {
            emptyRecords = true;
        } else {
            const uint32_t doc = word & 0xFFFFFF;
            // The ascent must be strict: a repeated document number also marks the block
            // Unordered.
            if (!first && doc <= last) ascending = false;
            last = doc;
            first = false;
        }
        p += head + 2 * n;
    }
    // EmptyRecords wins over the order result, because takePostings works out the order again
    // after dropping those records.
    if (emptyRecords) return BlockState::EmptyRecords;
    return ascending ? BlockState::Ascending : BlockState::Unordered;
}

bool takePostings(std::string_view block, BlockState state, Postings& out, PostingList& buffer) {
    // Cleared first, so a Damaged block returns false with out empty.
    out = {};
    switch (state) {
    case BlockState::Damaged:
        return false;
    case BlockState::Ascending:
    case BlockState::Unordered:
        out.bytes = block;
        out.ascending = state == BlockState::Ascending;
        return true;
    case BlockState::EmptyRecords:
        break;
    }
    // A sound block: every record lies inside it.
    buffer.allocate(block.size());
    // The kept records are never longer than the block, so a buffer of block.size() bytes always
    // holds them.
    char* o = buffer.data();
    const char* const end = block.data() + block.size();
    bool ascending = true;
    uint32_t last = 0;
    for (const char* p = block.data(); p != end;) {
        const uint32_t word = loadU32(p);
        const size_t n = (word >> 24) == 0xFF ? loadU16(p + 4) : word >> 24;
        const size_t size = ((word >> 24) == 0xFF ? 6 : 4) + 2 * n;
        if (n != 0) {
            // o is still at the buffer start only before the first kept record, so that record is
            // never compared with last.
            if (o != buffer.data() && (word & 0xFFFFFF) <= last) ascending = false;
            last = word & 0xFFFFFF;
            std::memcpy(o, p, size);
            o += size;
        }
        p += size;
    }
    // Shrinks the list to the bytes actually copied; allocate had set its size to the whole block.
    buffer.resize(size_t(o - buffer.data()));
    out.bytes = buffer.view();
    out.ascending = ascending;
    return true;
}
