// Word patterns of the pattern search: "*" stands for any run of characters (none included), "?"
// for exactly one; the pattern is anchored at both ends of the word and compared byte for byte
// with upper-case Windows-1251 words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PatternSegment {
    std::string text;  // may hold "?"
    size_t minGap = 0; // characters the "*" before the segment must cover at least
};

// Segment 0 is anchored at the start of the word; each later one follows a "*"; the last one
// must reach the end of the word. Runs of "*" collapse; "?" next to a "*" raises the minimum
// gap of the run it belongs to. Segments and their texts have no length limit.
struct WordPattern {
    std::vector<PatternSegment> segments;
    size_t length = 0; // of the pattern text
};

WordPattern compilePattern(std::string_view pattern);

// An empty pattern matches only an empty word. A "*" that ends the pattern matches any rest,
// also a shorter one than the "?" next to it ask for.
bool matchesPattern(const WordPattern& pattern, std::string_view word);
