// Word patterns: compiling "*" and "?" into segments and matching dictionary words.
#include "platform/text.h"
#include "search/wordpattern.h"

#include <gtest/gtest.h>

namespace {

bool matches(const char* pattern, const char* word) {
    return matchesPattern(compilePattern(w1251(pattern)), w1251(word));
}

TEST(WordPattern, Table) {
    struct Case {
        const char* pattern;
        const char* word;
        bool match;
    };
    const Case cases[] = {
        {"ЗАКОН", "ЗАКОН", true},
        {"ЗАКОН", "ЗАКОНА", false},
        {"ЗАКОН", "ЗАКО", false},
        {"ЗАКОН*", "ЗАКОН", true},
        {"ЗАКОН*", "ЗАКОНА", true},
        {"ЗАКОН*", "ЗАКОНОДАТЕЛЬСТВО", true},
        {"ЗАКОН*", "БЕЗЗАКОН", false},
        {"*ЗАКОН", "ЗАКОН", true},
        {"*ЗАКОН", "БЕЗЗАКОН", true},
        {"*ЗАКОН", "ЗАКОНА", false},
        {"*ЗАКОН", "АКОН", false},
        {"*", "", true},
        {"*", "ЛЮБОЕ", true},
        {"***", "Я", true},
        {"?", "Я", true},
        {"?", "", false},
        {"?", "ОН", false},
        {"??", "ОН", true},
        {"", "", true},
        {"", "А", false},
        // A "?" before a "*" asks for at least one letter in the run...
        {"ДОМ?*А", "ДОМНА", true},
        {"ДОМ?*А", "ДОМА", false},
        {"ДОМ*А", "ДОМА", true},
        {"ДОМ*?А", "ДОМА", false},
        {"ДОМ*??*А", "ДОМИНА", true},
        {"ДОМ*??*А", "ДОМНА", false},
        // ...except in a run that ends the pattern.
        {"ДОМ?*", "ДОМ", true},
        {"ДОМ*?", "ДОМ", true},
        {"ДОМ??*", "ДО", false},
        // "?" inside a segment stands for one letter; the rest is compared byte for byte.
        {"Д?М", "ДОМ", true},
        {"Д?М", "ДОМА", false},
        {"*О?Т*", "МОСТИК", true},
        {"*ОСТ*", "МОСТ", true},
        {"*ОСТ*", "ОСТОВ", true},
        {"*ОСТ*", "ОТСТ", false},
        {"*ост*", "МОСТ", false},
        // A middle segment taken at its first place still lets the later ones fit.
        {"*А*АБ", "ААБАБ", true},
        {"А*БВ*Г", "АБВБВГ", true},
        {"А*БВ*Г", "АБВГВ", false},
        {"*АБ*АБ", "АБ", false},
        {"*АБ*АБ", "АБАБ", true},
        {"??*АБ", "ХАБ", false},
        {"??*АБ", "ХХАБ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.pattern, c.word), c.match) << c.pattern << " / " << c.word;
}

TEST(WordPattern, Segments) {
    // Runs of "*" collapse, "?" after a "*" raises the next gap, "?" before it moves there too.
    const WordPattern p = compilePattern("A?**?B??*C*");
    ASSERT_EQ(p.segments.size(), 4u);
    EXPECT_EQ(p.segments[0].text, "A");
    EXPECT_EQ(p.segments[1].text, "B");
    EXPECT_EQ(p.segments[1].minGap, 2u);
    EXPECT_EQ(p.segments[2].text, "C");
    EXPECT_EQ(p.segments[2].minGap, 2u);
    EXPECT_EQ(p.segments[3].text, "");
}

TEST(WordPattern, LongPatterns) {
    // More segments and longer segment texts than a dictionary word ever needs still compile
    // and match whole, with no limit cutting them.
    std::string word, pattern;
    for (int i = 0; i < 300; ++i) {
        word += "AB";
        pattern += "A*";
    }
    pattern += "B";
    EXPECT_EQ(compilePattern(pattern).segments.size(), 301u);
    EXPECT_TRUE(matchesPattern(compilePattern(pattern), word));
    EXPECT_FALSE(matchesPattern(compilePattern(pattern + "A*B"), word));
    const std::string longWord(5000, 'X');
    EXPECT_TRUE(matchesPattern(compilePattern(longWord), longWord));
    EXPECT_TRUE(matchesPattern(compilePattern("*" + longWord.substr(100) + "*"), longWord));
    EXPECT_FALSE(matchesPattern(compilePattern(longWord + "?"), longWord));
    EXPECT_FALSE(matchesPattern(compilePattern(longWord + "*X"), longWord));
    // A pattern far longer than any word: many "*" never cost more than a pass per segment.
    EXPECT_FALSE(matchesPattern(compilePattern(std::string(100000, '?') + "*S"), "SHORT"));
    std::string stars;
    for (int i = 0; i < 50000; ++i)
        stars += "A*";
    EXPECT_FALSE(matchesPattern(compilePattern(stars + "B"), std::string(1000, 'A')));
}

} // namespace
