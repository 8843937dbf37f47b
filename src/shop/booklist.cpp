/*
 * Reads the shop's book list answer and cleans its texts. The constructor walks the stated number
 * of records once. It saves each record's start offset and counts the records that are at least
 * partly in the payload. field then skips zero terminators from a record's start to reach the
 * requested text. It passes that text through cleanShopText, which replaces the table's entities
 * by their bytes.
 */
#include "booklist.h"

#include "platform/text.h"

#include <cstring>

namespace {

struct Entity {
    const char* name;
    const char* bytes;
};

// Searched in order; the replacement bytes are Windows-1251 bytes as they stand.
const Entity kEntities[] = {
    {"NBSP", "\x01"},        {"AACUTE", "\xE1"},
    {"ACIRC", "\xE2"},       {"AELIG", "\xE6"},
    {"AGRAVE", "\xE0"},      {"AMP", "\x26"},
    {"ARING", "\xE5"},       {"ATILDE", "\xE3"},
    {"AUML", "\xE4"},        {"CCEDIL", "\xE7"},
    {"DIVIDE", "\xF7"},      {"EACUTE", "\xE9"},
    {"ECIRC", "\xEA"},       {"EGRAVE", "\xE8"},
    {"ETH", "\xF0"},         {"EUML", "\xEB"},
    {"GT", "\x3E"},          {"IACUTE", "\xED"},
    {"ICIRC", "\xEE"},       {"IGRAVE", "\xEC"},
    {"IUML", "\xEF"},        {"LT", "\x3C"},
    {"NTILDE", "\xF1"},      {"OACUTE", "\xF3"},
    {"OCIRC", "\xF4"},       {"OGRAVE", "\xF2"},
    {"OSLASH", "\xF8"},      {"OTILDE", "\xF5"},
    {"OUML", "\xF6"},        {"QUOT", "\x22"},
    {"SZLIG", "\xDF"},       {"THORN", "\xFE"},
    {"UACUTE", "\xFA"},      {"UCIRC", "\xFB"},
    {"UGRAVE", "\xF9"},      {"UUML", "\xFC"},
    {"YACUTE", "\xFD"},      {"YUML", "\xFF"},
    {"TRADE", "\x54\x4D"},   {"#8212", "\x2D\x2D"},
    {"#9484", "\x03"},       {"#9472", "\x04"},
    {"#9516", "\x05"},       {"#9474", "\x06"},
    {"#9500", "\x07"},       {"#9508", "\x08"},
    {"#9488", "\x0F"},       {"#9492", "\x10"},
    {"#9496", "\x11"},       {"#9524", "\x12"},
    {"#9532", "\x13"},       {"LAQUO", "\x22"},
    {"RAQUO", "\x22"},       {"DEG", "\xB0"},
    {"TILDE", "\x7E"},       {"NDASH", "\x2D"},
    {"MDASH", "\x2D\x2D"},   {"#9", "\x20\x20\x20\x20"},
    {"REG", "\x28\x72\x29"},
};
// The table's size is pinned, so adding or removing an entity needs this count changed as well.
static_assert(std::size(kEntities) == 59);

} // namespace

std::string cleanShopText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&') {
            const size_t semi = text.find(';', i + 1);
            if (semi != std::string_view::npos) {
                const size_t d = semi - i;
                // d is the distance from '&' to ';', so names of 2 to 19 bytes are looked up:
                // "&amp;" gives d = 4 and the name "AMP"; "&#9;" gives d = 3 and the name "#9".
                if (d > 2 && d <= 20) {
                    // Every table name is upper-case, so upper-casing the candidate makes the
                    // lookup ignore case.
                    const std::string name = upperCp1251(text.substr(i + 1, d - 1));
                    const Entity* hit = nullptr;
                    // The table is searched in order and the first matching name is used.
                    for (const Entity& e : kEntities)
                        if (name == e.name) {
                            hit = &e;
                            break;
                        }
                    if (hit) {
                        out += hit->bytes;
                        i = semi + 1;
                        continue;
                    }
                }
            }
        }
        // An '&' that opens no known entity is copied as it is, and the scan goes on from the next
        // byte, so the text after it is kept.
        out += static_cast<unsigned char>(text[i]) == 0xA0 ? ' ' : text[i];
        ++i;
    }
    return out;
}

int32_t bookListCount(std::string_view payload) {
    if (payload.size() < 2) return 0;
    // Byte 0 is the low byte and the result is sign-extended: 05 00 gives 5, FF FF gives -1, which
    // the constructor turns into 0.
    return int16_t(uint16_t(uint8_t(payload[0])) | uint16_t(uint8_t(payload[1])) << 8);
}

BookList::BookList(std::string payload) : m_payload(std::move(payload)) {
    m_count = std::max<int32_t>(0, bookListCount(m_payload));
    const size_t len = m_payload.size();
    // Records begin after the two count bytes.
    size_t pos = 2;
    m_offsets.reserve(size_t(m_count));
    for (int32_t i = 0; i < m_count; ++i) {
        // A stated record that starts past the payload gets the payload length as its offset, so
        // field returns empty for it.
        m_offsets.push_back(std::min(pos, len));
        int zeros = 0;
        // A record ends after its sixth zero, and the scan also stops at the payload's end: count
        // 3 with one whole record and half of a second gives offsets 2, the second start, and the
        // length, and present 2.
        while (pos < len && zeros < 6)
            if (m_payload[pos++] == '\0') ++zeros;
        if (zeros == 6) ++m_present;
        // A record cut by the payload's end is there in part: its complete fields are shown.
        else if (m_offsets.back() < len)
            ++m_present;
    }
}

std::string BookList::field(int32_t i, int f) const {
    if (i < 0 || i >= m_count || f < 0 || f > 5) return {};
    size_t pos = m_offsets[size_t(i)];
    const size_t len = m_payload.size();
    // Each step skips one zero-terminated text: f = 2 passes the id and the title and lands on the
    // date.
    for (int k = 0; k < f && pos < len; ++k) {
        const size_t z = m_payload.find('\0', pos);
        pos = z == std::string::npos ? len : z + 1;
    }
    if (pos >= len) return {};
    // A last text without its terminator runs to the payload's end.
    const size_t end = std::min(m_payload.find('\0', pos), len);
    return cleanShopText(std::string_view(m_payload).substr(pos, end - pos));
}
