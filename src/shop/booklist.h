// The book list answer: a 16-bit count, then per book six zero-terminated texts (id, title,
// development date, cover file name, author, developer). Fields are read cleaned of the HTML
// entities the shop writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum BookField { FieldId = 0, FieldTitle, FieldDate, FieldCover, FieldAuthor, FieldDeveloper };

class BookList {
  public:
    // Takes the payload; records are located only within it.
    explicit BookList(std::string payload);

    // The count the answer states (0 for a payload shorter than two bytes, never negative).
    int32_t count() const { return m_count; }
    // How many records the payload really holds (at most count()).
    int32_t present() const { return m_present; }
    // The cleaned field of record i; empty outside 0..count-1 or beyond the payload.
    std::string field(int32_t i, int f) const;
    const std::string& payload() const { return m_payload; }

  private:
    std::string m_payload;
    int32_t m_count = 0;
    int32_t m_present = 0;
    std::vector<size_t> m_offsets; // start of each record; the payload length past its end
};

// The stated count of a book list payload: its first two bytes, little-endian signed; 0 when
// there are fewer than two.
int32_t bookListCount(std::string_view payload);

// Replaces "&name;" entities of the shop's table (case ignored, 2 < distance <= 20) by their
// bytes, and no-break spaces (A0) by spaces.
std::string cleanShopText(std::string_view text);
