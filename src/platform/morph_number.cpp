/*
 * Turns words into lookup keys and lemma numbers. morphKey upper-cases and folds Ё byte by byte,
 * and morphHashNumber hashes a key to a positive 31-bit number. LemmaNumbers reads LEMMA NUMBER
 * lines of an overrides file and gives a key its listed number, or else its hash.
 */
#include "platform/morph_number.h"

#include "platform/morph_lines.h"
#include "platform/text.h"

// A 32-bit FNV-1a hash with the top bit cleared, and 0 moved to 1, so every result lies in
// 1..2147483647, the range parse accepts for overrides; an empty key gives 0x811C9DC5 & 0x7FFFFFFF
// = 18652613.
int32_t morphHashNumber(std::string_view key) {
    uint32_t h = 2166136261u;
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    const int32_t n = int32_t(h & 0x7FFFFFFFu);
    return n == 0 ? 1 : n;
}

std::string morphKey(std::string_view word) {
    // Byte for byte, so the key is as long as the word, which must already be in Windows-1251.
    std::string key(word.size(), '\0');
    for (size_t i = 0; i < word.size(); ++i)
        key[i] = char(foldYo(upperCp1251(static_cast<unsigned char>(word[i]))));
    return key;
}

std::string LemmaNumbers::parse(std::string_view text) {
    // A parse replaces earlier overrides; after an error, those of the lines before it remain.
    m_overrides.clear();
    return forEachDataLine(text, [&](int lineNo, std::string_view line) -> std::string {
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        const size_t space = line.find_first_of(" \t");
        if (space == std::string_view::npos) return where + "expected LEMMA NUMBER";
        std::string_view num = line.substr(space + 1);
        while (!num.empty() && (num.front() == ' ' || num.front() == '\t')) num.remove_prefix(1);
        // Ten digits keep stoll in range; 2147483648 passes here and is refused by the range check
        // below.
        if (num.empty() || num.size() > 10 ||
            num.find_first_not_of("0123456789") != std::string_view::npos)
            return where + "malformed number";
        const long long value = std::stoll(std::string(num));
        if (value <= 0 || value > 0x7FFFFFFF) return where + "number out of range 1..2147483647";
        bool ok = true;
        // The lemma is keyed with morphKey, so two spellings that differ only in case or Ё get one
        // key and the second is refused as listed twice.
        const std::string key = morphKey(utf8ToCp1251(line.substr(0, space), &ok));
        if (!ok) return where + "lemma is not valid UTF-8";
        if (!m_overrides.emplace(key, int32_t(value)).second) return where + "lemma listed twice";
        return {};
    });
}

int32_t LemmaNumbers::number(std::string_view key) const {
    // With no overrides the lookup, and the string it builds, is skipped.
    if (!m_overrides.empty()) {
        const auto it = m_overrides.find(std::string(key));
        if (it != m_overrides.end()) return it->second;
    }
    return morphHashNumber(key);
}
