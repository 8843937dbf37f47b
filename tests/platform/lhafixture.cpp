/*
 * Makes archives for tests by running the command-line archiver through the shell, and rewrites
 * level-0 archives in memory to make hostile variants. Most helpers run parse to split the bytes
 * into entries, change fields, and then run emit, which writes each header back with a fresh size
 * byte and checksum. Within the 19 field bytes, the method is at offset 0, the stored size at 5,
 * the expanded size at 9 and the time at 13, and the header level is at 18. entryEnd and
 * flipDataByte walk the raw bytes by the same sizes, and headerSpans also walks level 1 and 2
 * headers without rewriting anything.
 */
#include "lhafixture.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// Reads a little-endian 32-bit value; for bytes 01 02 00 00 it gives 0x201 (513).
uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// Writes v little-endian over four bytes that must already exist in b.
void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// Single-quotes a word for the POSIX shell; each embedded quote becomes '\'' (close, escaped
// quote, reopen), so names with spaces or quotes reach the archiver unchanged.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One level-0 entry: header fields after the two leading bytes, and the stored data.
struct Entry {
    std::string fields; // method .. level (19 bytes)
    std::string name;
    std::string tail; // CRC and any extension
    std::string data;
};

std::vector<Entry> parse(const std::string& a) {
    std::vector<Entry> out;
    size_t at = 0;
    // A zero size byte is the archive's end marker.
    while (at < a.size() && a[at] != 0) {
        const size_t hsize = uint8_t(a[at]);
        // The size byte counts the header after its first two bytes; offset 2 + 18 is the level
        // byte, which must be zero here.
        if (at + 2 + hsize > a.size() || a[at + 2 + 18] != 0)
            throw std::runtime_error("not a level-0 archive");
        const std::string h = a.substr(at + 2, hsize);
        Entry e;
        e.fields = h.substr(0, 19);
        const size_t nlen = uint8_t(h[19]);
        e.name = h.substr(20, nlen);
        // Everything after the name stays opaque in tail, so the CRC and any extension are copied
        // back unchanged.
        e.tail = h.substr(20 + nlen);
        const uint32_t csize = le32(h, 5);
        // The stored size gives how much data follows the header, which is also how far to step to
        // the next entry.
        e.data = a.substr(at + 2 + hsize, csize);
        out.push_back(e);
        at += 2 + hsize + csize;
    }
    return out;
}

std::string emit(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries) {
        // The name's length byte is recomputed, so new names may differ in length from the old
        // ones.
        std::string h = e.fields + char(e.name.size()) + e.name + e.tail;
        unsigned sum = 0;
        for (char c : h)
            sum += uint8_t(c);
        out += char(h.size());
        out += char(sum & 0xFF);
        out += h + e.data;
    }
    // Closes the archive with the zero end marker that parse stops at.
    return out + '\0';
}

} // namespace

bool makeLha(const std::string& folder, const std::vector<std::string>& files,
             const std::string& archive, const std::string& options) {
    // The options go between the archiver's add command and its quiet flag; with "z0" the command
    // starts "lha az0q".
    std::string cmd = "cd " + quoted(folder) + " && lha a" + options + "q " + quoted(archive);
    for (const std::string& f : files)
        cmd += " " + quoted(f);
    // All output is discarded; the result is true only when the shell command exits with status 0.
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

std::string renameEntries(const std::string& archive,
                          const std::vector<std::pair<std::string, std::string>>& names,
                          bool symlink) {
    std::vector<Entry> entries = parse(archive);
    for (Entry& e : entries)
        for (const auto& [from, to] : names) {
            // After a rename, later pairs are compared against the new name, so a pair whose old
            // name equals an earlier pair's new name renames the entry again.
            if (e.name != from) continue;
            e.name = to;
            if (!symlink) continue;
            // A link: a folder-method entry with no data and the Unix extension giving the mode.
            e.fields.replace(0, 5, "-lhd-");
            // Both the stored and the expanded size are zeroed to match the emptied data.
            put32(e.fields, 5, 0);
            put32(e.fields, 9, 0);
            e.data.clear();
            std::string ext = "U";
            ext += e.fields.substr(13, 4);     // time
            ext += std::string("\xFF\xA1", 2); // mode 0120777
            ext += std::string(4, '\0');       // uid, gid
            // The first two bytes of tail are kept (the CRC), and the Unix extension replaces
            // whatever followed.
            e.tail = e.tail.substr(0, 2) + ext;
        }
    return emit(entries);
}

std::string claimSizes(const std::string& archive, uint32_t size) {
    std::vector<Entry> entries = parse(archive);
    for (Entry& e : entries)
        put32(e.fields, 9, size);
    return emit(entries);
}

size_t entryEnd(const std::string& archive, int n) {
    size_t at = 0;
    // Steps over entries 0..n by the header size byte plus the stored size at header offset 2 + 5;
    // n = 0 gives the end of the first entry.
    for (int i = 0; i <= n; ++i)
        at += 2 + uint8_t(archive[at]) + le32(archive, at + 2 + 5);
    return at;
}

std::string flipDataByte(const std::string& archive, int n) {
    std::string out = archive;
    const size_t start = n == 0 ? 0 : entryEnd(archive, n - 1);
    // The first data byte of entry n is XORed with 0x55; the header is untouched, so its checksum
    // still holds and only the data disagrees with it.
    out[start + 2 + uint8_t(archive[start])] ^= 0x55;
    return out;
}

std::string setMethod(const std::string& archive, int n, const std::string& method) {
    std::vector<Entry> entries = parse(archive);
    // at() throws std::out_of_range for an entry that does not exist.
    entries.at(size_t(n)).fields.replace(0, 5, method.substr(0, 5));
    return emit(entries);
}

std::vector<std::pair<size_t, size_t>> headerSpans(const std::string& a) {
    auto le16 = [&](size_t at) {
        return size_t(uint8_t(a.at(at))) | size_t(uint8_t(a.at(at + 1))) << 8;
    };
    std::vector<std::pair<size_t, size_t>> spans;
    size_t at = 0;
    while (at < a.size() && a[at] != 0) {
        // The level byte sits at offset 20 (2 + 18) in all three header levels handled here.
        const int level = uint8_t(a.at(at + 20));
        const size_t compressed = le32(a, at + 7);
        size_t header = 0, data = compressed;
        if (level == 2) {
            // At level 2 the first two bytes are the whole header's length.
            header = le16(at);
        } else if (level == 0 || level == 1) {
            header = 2 + uint8_t(a[at]);
            if (level == 1) {
                // Extended headers follow the base header; the stored size counts them.
                for (size_t next = le16(at + header - 2); next != 0; next = le16(at + header - 2))
                    header += next;
                // At level 1 the stored size also counts the extended headers, so their bytes are
                // subtracted; for a size byte of 30 and one 10-byte extension, header is 42 and
                // data is compressed - 10.
                data = compressed - (header - 2 - uint8_t(a[at]));
            }
        } else {
            throw std::runtime_error("header level " + std::to_string(level));
        }
        spans.emplace_back(at, header);
        at += header + data;
    }
    // The end marker's offset comes last, with length 1.
    spans.emplace_back(at, 1);
    return spans;
}
