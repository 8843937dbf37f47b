// One term's postings, walked in place: the block as the postings file stores it, read from the
// index's mapping (or from a buffer for a block that had to be changed or was handed in).
//
// Stored block: records in ascending document order. A record starts with a little-endian
// uint32 whose low 24 bits are the document number. Top byte 0x00..0xFE: it is the count n and n
// uint16 positions follow. Top byte 0xFF: a uint16 count n follows, then n uint16 positions.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

inline uint32_t loadU32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // the reader runs on little-endian machines only, as the files are little-endian
}
inline uint16_t loadU16(const char* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// One record of a block: its document and positions.
struct Record {
    uint32_t document = 0;
    uint32_t count = 0;               // at least 1
    const char* positions = nullptr;  // count uint16s; the next record starts after them
    const char* end() const { return positions + 2 * size_t(count); }
};

// Reads the record at r, which lies before end. False when it has no positions or runs past end.
// The walk checks every record it enters: a block is checked whole before it is walked, but the
// pages of a mapping can still change under a query (a file written in place), and the walk must
// then stay inside the block, whatever it finds.
inline bool readRecord(const char* r, const char* end, Record& rec) {
    const size_t room = size_t(end - r);
    if (room < 4) return false;
    const uint32_t word = loadU32(r);
    rec.document = word & 0xFFFFFF;
    uint32_t n = word >> 24;
    const char* p = r + 4;
    if (n == 0xFF) {
        if (room < 6) return false;
        n = loadU16(r + 4);
        p = r + 6;
    }
    if (n == 0 || 2 * size_t(n) > size_t(end - p)) return false;
    rec.count = n;
    rec.positions = p;
    return true;
}

// A buffer for postings that cannot be walked where they are stored: a block that had to be
// changed, or one handed in. Its bytes are not cleared when it is made: every byte is written
// right after.
class PostingList {
public:
    // Room for size bytes, which become the list; what they held is not cleared.
    void allocate(size_t size);
    // Shortens the list to size bytes (at most its size).
    void resize(size_t size) { m_size = size < m_size ? size : m_size; }
    void assign(std::string_view bytes) {
        allocate(bytes.size());
        if (m_size) std::memcpy(m_data.get(), bytes.data(), m_size);
    }
    void clear() { m_size = 0; }
    char* data() { return m_data.get(); }
    const char* data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string_view view() const { return {m_data.get(), m_size}; }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// A term's postings as the evaluator walks them: a sound block without position-less records.
struct Postings {
    std::string_view bytes;
    // Whether the records' documents strictly ascend, as in every sound block; the evaluator's
    // shortcuts rely on it and fall back to the plain walk for a block where they do not.
    bool ascending = false;
    bool empty() const { return bytes.empty(); }
};

// What checking a stored block finds.
enum class BlockState : uint8_t {
    Ascending,    // sound, documents strictly ascend
    Unordered,    // sound, documents out of order
    EmptyRecords, // sound, but some records have no positions: they must be dropped first
    Damaged,      // a record runs past the end of the block
};
BlockState checkPostings(std::string_view block);

// The evaluator's postings of a stored block in the given state (checkPostings): the block
// itself, or, with records without positions, a copy without them in buffer (a document that
// holds the term holds it somewhere; with none the evaluator's cursor would have nothing to stand
// on). False, with out empty, for a damaged block.
bool takePostings(std::string_view block, BlockState state, Postings& out, PostingList& buffer);
// The same, checking the block first.
inline bool takePostings(std::string_view block, Postings& out, PostingList& buffer) {
    return takePostings(block, checkPostings(block), out, buffer);
}
