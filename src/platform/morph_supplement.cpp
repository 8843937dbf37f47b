/*
 * Turns the supplement's UTF-8 text into lexemes ("lemma: forms") and plain entries ("word" or
 * "word/FLAGS"), and the frequency list into a map from lemma key to count. Both parsers clear
 * their output first and pass each data line to forEachDataLine; the callback returns an empty
 * string for a good line and a message naming the line otherwise.
 */
#include "platform/morph_supplement.h"

#include "platform/morph_affix.h"
#include "platform/morph_lines.h"
#include "platform/morph_number.h"
#include "platform/text.h"

namespace {

// A supplement word must be something the page scanner can count: word letters only, and short
// enough for the library's 256-byte buffers.
bool isWord(std::string_view w) {
    if (w.empty() || w.size() > 255) return false;
    for (unsigned char c : w)
        if (!isWordLetter(c)) return false;
    return true;
}

} // namespace

std::string Supplement::parse(std::string_view text) {
    lexemes.clear();
    entries.clear();
    return forEachDataLine(text, [&](int lineNo, std::string_view line) -> std::string {
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        bool ok = true;
        const std::string cp = utf8ToCp1251(line, &ok);
        if (!ok) return where + "not valid UTF-8";

        const size_t colon = cp.find(':');
        // With no colon, the whole line must be one token: any space or tab rejects it, so two
        // words without a colon are an error rather than two entries.
        if (colon == std::string::npos) {
            SupplementEntry e;
            e.line = lineNo;
            if (!splitDicLine(cp, e.word, e.flags) || !isWord(e.word) ||
                cp.find_first_of(" \t") != std::string::npos)
                return where + "expected \"word\", \"word/FLAGS\" or \"lemma: forms\"";
            entries.push_back(std::move(e));
            return {};
        }
        SupplementLexeme lx;
        lx.line = lineNo;
        lx.lemma = std::string(trimLine(std::string_view(cp).substr(0, colon)));
        if (!isWord(lx.lemma)) return where + "the lemma must be one word of letters";
        std::string_view rest = std::string_view(cp).substr(colon + 1);
        size_t i = 0;
        while (i < rest.size()) {
            // Spaces, tabs and commas are all separators, in runs of any length: "А: Б,, +В" gives
            // the form Б and the join В.
            while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == ','))
                ++i;
            const size_t start = i;
            while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t' && rest[i] != ',') ++i;
            // Trailing separators leave an empty token at the end; the outer loop then stops
            // because i has reached the end.
            if (i == start) continue;
            std::string_view w = rest.substr(start, i - start);
            const bool join = w.front() == '+';
            if (join) w.remove_prefix(1);
            // A lone "+" leaves an empty word, which isWord rejects.
            if (!isWord(w))
                return where + "\"" + cp1251ToUtf8(w) + "\" is not a word of letters";
            (join ? lx.joins : lx.forms).emplace_back(w);
        }
        lexemes.push_back(std::move(lx));
        return {};
    });
}

std::string Supplement::parseFrequency(std::string_view text) {
    frequency.clear();
    return forEachDataLine(text, [&](int lineNo, std::string_view line) -> std::string {
        const size_t space = line.find(' ');
        const std::string_view count =
            space == std::string_view::npos ? "" : line.substr(space + 1);
        bool ok = true;
        const std::string word = utf8ToCp1251(line.substr(0, space), &ok);
        uint64_t n = 0;
        // At most nine digits keeps n below 10^9, so the uint32_t cast cannot overflow.
        bool digits = !count.empty() && count.size() <= 9;
        for (char c : count) {
            digits = digits && c >= '0' && c <= '9';
            n = n * 10 + uint64_t(c - '0');
        }
        if (!ok || !isWord(word) || !digits)
            return "line " + std::to_string(lineNo) + ": expected \"LEMMA COUNT\"";
        // A later line with the same key overwrites the earlier count.
        frequency[morphKey(upperCp1251(word))] = uint32_t(n);
        return {};
    });
}
