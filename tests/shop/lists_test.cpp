// The shop's list answers on inline bytes: rubrics, glossary lists, book lists (whole, cut short,
// with a count larger than the records) and the cleaning of shop texts.
#include "platform/text.h"
#include "shop/booklist.h"
#include "shop/catalog.h"

#include <gtest/gtest.h>

TEST(Rubrics, KeptLinesAndTreeText) {
    const std::string payload = "5\n1,0,1,Math\n2,1,0,Hidden\n\n7,2,1,Algebra\r\n9,1,1,Geo\n"
                                "bad line\n";
    const auto r = parseRubrics(payload);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].id, 1);
    EXPECT_EQ(r[1].id, 7);
    EXPECT_EQ(r[1].depth, 2);
    EXPECT_EQ(r[1].name, "Algebra");
    EXPECT_EQ(r[2].name, "Geo");
    EXPECT_EQ(rubricTreeText(r), "Math\n  Algebra\n Geo\n");

    // Damaged: a count beyond the lines, absurd depths, a long name, no count at all.
    const auto d = parseRubrics("99\n1,-5,1,Neg\n2,2000000000,1," + std::string(200, 'n') + "\n");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].name.size(), 79u);
    EXPECT_EQ(rubricTreeText(d).find(std::string(kMaxRubricDepth + 1, ' ')), std::string::npos);
    EXPECT_TRUE(parseRubrics("").empty());
    EXPECT_TRUE(parseRubrics("x\n1,0,1,A\n").empty());
}

TEST(GlossList, IdsAndNamesWithoutTheLastByte) {
    const auto g = parseGlossList("3\r\n4,Publisher A\r\n\n12,\r\n5,B\r\n");
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].id, 4);
    EXPECT_EQ(g[0].name, "Publisher A");
    EXPECT_EQ(g[1].id, 12);
    EXPECT_EQ(g[1].name, ""); // empty after the comma
    EXPECT_EQ(g[2].name, "B");
    EXPECT_EQ(parseGlossList("2\n7,Z\n").size(), 1u); // fewer lines than the count
}

namespace {

std::string record(std::initializer_list<std::string> fields) {
    std::string out;
    for (const auto& f : fields)
        out += f + '\0';
    return out;
}

std::string countBytes(int16_t n) {
    return std::string{char(uint16_t(n) & 0xFF), char(uint16_t(n) >> 8)};
}

} // namespace

TEST(BookListPayload, WholeTruncatedAndOvercounted) {
    const std::string r0 = record({"11", "Title &amp; more", "2024", "c11.jpg", "Author", "Dev"});
    const std::string r1 = record({"12", "Second", "2025", "c12.jpg", "A2", "D2"});
    BookList whole(countBytes(2) + r0 + r1);
    EXPECT_EQ(whole.count(), 2);
    EXPECT_EQ(whole.present(), 2);
    EXPECT_EQ(whole.field(0, FieldTitle), "Title & more");
    EXPECT_EQ(whole.field(1, FieldCover), "c12.jpg");
    EXPECT_EQ(whole.field(1, FieldDeveloper), "D2");
    EXPECT_EQ(whole.field(2, FieldId), "");
    EXPECT_EQ(whole.field(-1, FieldId), "");

    // Cut in the middle of the second record's title: its id is there, the rest is empty.
    BookList cut(countBytes(2) + r0 + r1.substr(0, 5));
    EXPECT_EQ(cut.count(), 2);
    EXPECT_EQ(cut.field(1, FieldId), "12");
    EXPECT_EQ(cut.field(1, FieldTitle), "Se");
    EXPECT_EQ(cut.field(1, FieldAuthor), "");

    // A count far beyond the records.
    BookList over(countBytes(30000) + r0);
    EXPECT_EQ(over.count(), 30000);
    EXPECT_EQ(over.present(), 1);
    EXPECT_EQ(over.field(29999, FieldTitle), "");

    for (const std::string& tiny : {std::string(), std::string("\x05"), countBytes(-3) + r0}) {
        BookList b(tiny);
        EXPECT_EQ(b.count(), 0);
        EXPECT_EQ(b.field(0, FieldId), "");
    }
}

TEST(CleanShopText, EntityRows) {
    const std::pair<std::string, std::string> rows[] = {
        {"a&amp;b &Amp; &AMP;", "a&b & &"},
        {"&laquo;x&raquo;", "\"x\""},
        {"&#9;", "    "},
        {"&nbsp;", "\x01"},
        {"a\xA0"
         "b",
         "a b"},
        {"&unknown;", "&unknown;"},
        {"&x;", "&x;"}, // one letter: distance 2
        {"&" + std::string(20, 'a') + ";", "&" + std::string(20, 'a') + ";"}, // too far
        {"&trade;&reg;&mdash;", "TM(r)--"},
        {"&eacute;", "\xE9"},
        {"no semicolon &amp", "no semicolon &amp"},
        {"&&amp;", "&&"},
        {w1251("Ёж&lt;"), w1251("Ёж<")},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(cleanShopText(in), out) << in;
}
