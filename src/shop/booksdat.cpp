/*
 * Keeps books.dat as one byte buffer plus the start offset of each record. parse walks the buffer
 * with recordEnd and keeps only the whole records before the first damaged one. record and id
 * decode at a stored offset. remove rebuilds the buffer without the matching ids and parses it
 * again. append adds encodeBookEntry's bytes at the end, and save writes the buffer as it is.
 */
#include "shop/booksdat.h"

#include "platform/paths.h"

#include <cstring>

namespace {

// Little-endian: the byte at at+3 is shifted in first and ends in the top byte. The caller must
// ensure four bytes exist from at.
int32_t le32(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b[at + i]);
    return int32_t(v);
}

void put32(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out += char(uint32_t(v) >> (8 * i));
}

// The end of the record at pos, 0 when it is not whole.
size_t recordEnd(std::string_view b, size_t pos) {
    // The caller keeps pos below the size, so the subtraction cannot wrap; the 8 bytes are the id
    // and the cover length.
    if (b.size() - pos < 8) return 0;
    const int32_t m = le32(b, pos + 4);
    // Comparing m with the bytes left, rather than computing pos+8+m, keeps a huge length from
    // overflowing.
    if (m < 0 || size_t(m) > b.size() - pos - 8) return 0;
    size_t at = pos + 8 + size_t(m);
    // Four zero-terminated texts follow the cover: title, author, developer, variant.
    for (int t = 0; t < 4; ++t) {
        const size_t z = b.find('\0', at);
        if (z == std::string_view::npos) return 0;
        at = z + 1;
    }
    return at;
}

// Needs a terminator at or after at, which recordEnd has checked for every stored record.
std::string textAt(std::string_view b, size_t& at) {
    const size_t z = b.find('\0', at);
    std::string s(b.substr(at, z - at));
    at = z + 1;
    return s;
}

} // namespace

bool BooksDat::load(const std::string& path1251) {
    std::string bytes;
    const FileRead read = readNativeFileChecked(nativePath(path1251), bytes);
    // Any outcome other than Read, a missing file included, gives an empty list; only Failed makes
    // load return false.
    parse(read == FileRead::Read ? std::move(bytes) : std::string());
    return read != FileRead::Failed;
}

void BooksDat::parse(std::string bytes) {
    m_offsets.clear();
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = recordEnd(bytes, pos);
        if (end == 0) break;
        m_offsets.push_back(pos);
        pos = end;
    }
    // Bytes after the last whole record are dropped, so a later save writes only whole records.
    bytes.resize(pos);
    m_bytes = std::move(bytes);
}

// No range check: i must be in 0..count()-1.
int32_t BooksDat::id(int32_t i) const {
    return le32(m_bytes, m_offsets[size_t(i)]);
}

BookEntry BooksDat::record(int32_t i) const {
    BookEntry e;
    const size_t pos = m_offsets[size_t(i)];
    e.id = le32(m_bytes, pos);
    const size_t m = size_t(le32(m_bytes, pos + 4));
    e.cover = m_bytes.substr(pos + 8, m);
    size_t at = pos + 8 + m;
    e.title = textAt(m_bytes, at);
    e.author = textAt(m_bytes, at);
    e.developer = textAt(m_bytes, at);
    e.variant = textAt(m_bytes, at);
    return e;
}

void BooksDat::remove(int32_t id) {
    std::string kept;
    kept.reserve(m_bytes.size());
    for (size_t i = 0; i < m_offsets.size(); ++i) {
        // A record runs to the next record's start, or to the buffer's end for the last one.
        const size_t end = i + 1 < m_offsets.size() ? m_offsets[i + 1] : m_bytes.size();
        if (le32(m_bytes, m_offsets[i]) != id)
            kept.append(m_bytes, m_offsets[i], end - m_offsets[i]);
    }
    parse(std::move(kept));
}

void BooksDat::append(const BookEntry& e) {
    // The offset is taken before appending, so it is the new record's start.
    m_offsets.push_back(m_bytes.size());
    m_bytes += encodeBookEntry(e);
}

bool BooksDat::save(const std::string& path1251) const {
    return writeFileAtomic(path1251, m_bytes);
}

std::string encodeBookEntry(const BookEntry& e) {
    std::string out;
    put32(out, e.id);
    put32(out, int32_t(e.cover.size()));
    out += e.cover;
    // A zero inside a text would end it early and shift the next record's start.
    for (const std::string* t : {&e.title, &e.author, &e.developer, &e.variant}) {
        out += t->substr(0, t->find('\0'));
        out += '\0';
    }
    return out;
}
