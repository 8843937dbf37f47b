// "books.dat", the downloaded-books file: one record per installed book, newest last, no header.
// Record: 32-bit id, 32-bit cover length m, m cover bytes, then title, author, developer and
// variant name as zero-terminated Windows-1251 texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct BookEntry {
    int32_t id = 0;
    std::string cover; // picture bytes (JPEG), may be empty
    std::string title, author, developer, variant;
};

// The whole file in one buffer with the start of each record.
class BooksDat {
  public:
    // Reads the file (reader path); a missing file is an empty list. False (and an empty list)
    // when the file exists but cannot be read: it must not be written over then. A damaged file
    // keeps every whole record before the damage: a cover length that is negative or runs past the
    // end, or a text without its terminator, ends the list there.
    bool load(const std::string& path1251);
    void parse(std::string bytes);

    int32_t count() const { return int32_t(m_offsets.size()); }
    BookEntry record(int32_t i) const;
    int32_t id(int32_t i) const;
    // The buffer of the whole records (what a rewrite keeps).
    const std::string& bytes() const { return m_bytes; }

    // Drops every record with the id.
    void remove(int32_t id);
    void append(const BookEntry& e);
    // Writes the buffer atomically, so a crash leaves the old file or the new one.
    bool save(const std::string& path1251) const;

  private:
    std::string m_bytes;
    std::vector<size_t> m_offsets;
};

std::string encodeBookEntry(const BookEntry& e);
