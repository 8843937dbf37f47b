#include "search/wordpattern.h"

namespace {

bool fitsAt(std::string_view word, size_t at, std::string_view text) {
    if (at > word.size() || word.size() - at < text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '?' && text[i] != word[at + i]) return false;
    return true;
}

} // namespace

WordPattern compilePattern(std::string_view pattern) {
    WordPattern out;
    out.length = pattern.size();
    out.segments.emplace_back();
    bool afterStar = false;
    for (const char c : pattern) {
        if (c == '*') {
            if (afterStar) continue;
            std::string& text = out.segments.back().text;
            size_t gap = 0;
            while (!text.empty() && text.back() == '?') {
                text.pop_back();
                ++gap;
            }
            out.segments.emplace_back().minGap = gap;
            afterStar = true;
        } else if (c == '?' && afterStar) {
            ++out.segments.back().minGap;
        } else {
            out.segments.back().text += c;
            afterStar = false;
        }
    }
    return out;
}

bool matchesPattern(const WordPattern& pattern, std::string_view word) {
    const std::vector<PatternSegment>& segs = pattern.segments;
    if (segs.empty() || !fitsAt(word, 0, segs[0].text)) return false;
    if (segs.size() == 1) return word.size() == pattern.length;
    // Every middle segment taken at its first fitting place leaves the most room for the ones
    // after it, so no other place needs trying: the answer is that of trying every place, and
    // the time stays linear in the segments however many there are.
    size_t at = segs[0].text.size();
    for (size_t d = 1; d + 1 < segs.size(); ++d) {
        const std::string& t = segs[d].text;
        size_t p = at + segs[d].minGap;
        while (p < word.size() && !fitsAt(word, p, t))
            ++p;
        if (p >= word.size()) return false;
        at = p + t.size();
    }
    const PatternSegment& last = segs.back();
    if (last.text.empty()) return true;
    if (word.size() - at < last.text.size()) return false;
    const size_t p = word.size() - last.text.size();
    return p - at >= last.minGap && fitsAt(word, p, last.text);
}
