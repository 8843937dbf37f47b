// The reading place and type size kept per book: their text, what is kept, damaged values.
#include "platform/registry.h"
#include "reading/readerstate.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

TEST(ReadingPlace, TextRoundTripsAndDamageGivesNothing) {
    ReadingPlace page;
    page.entry = 5;
    page.start = 1200;
    page.end = 3400;
    page.scroll = 77;
    ReadingPlace file;
    file.pageName = "spring/my sky.htm";
    file.scroll = 0;
    for (const ReadingPlace& p : {page, file}) {
        // Each place goes to text and back; both a contents place and a page-file place, its name
        // holding a space, come back equal.
        const auto back = parseReadingPlace(formatReadingPlace(p));
        ASSERT_TRUE(back) << formatReadingPlace(p);
        EXPECT_EQ(back->entry, p.entry);
        EXPECT_EQ(back->start, p.start);
        EXPECT_EQ(back->end, p.end);
        EXPECT_EQ(back->pageName, p.pageName);
        EXPECT_EQ(back->scroll, p.scroll);
    }
    // Each string is a near miss: a missing or extra field, a letter in a number, a negative or
    // oversized value, a doubled or trailing space, an empty or missing name, an unknown or
    // lower-case tag. None may give a partial place.
    for (const char* damaged :
         {"", "E", "E ", "E 5 1200 3400", "E 5 1200 3400 77 9", "E 5 12x0 3400 77",
          "E 5 1200 3400 -1", "E 5 1200 3400 999999999999", "E  5 1200 3400 77",
          "E 5 1200 3400 77 ", "F 10", "F 10 ", "F x page.htm", "X 1 2 3 4", "e 5 1 2 3"})
        EXPECT_FALSE(parseReadingPlace(damaged)) << '"' << damaged << '"';
}

TEST(ReadingPlace, FitsOnlyTheBookItCanBeShownIn) {
    BookContents single;
    ASSERT_TRUE(parseContentsTree("A\nB\nC\n", single.entries).ok);
    BookContents pages = single;
    pages.layout = BookLayout::PageFile;
    ReadingPlace p;
    p.start = 10;
    p.end = 30;
    // A contents place fits only an entry in 0..count-1, with start not past end.
    for (int entry : {-1, 3, 1000}) {
        p.entry = entry;
        EXPECT_FALSE(placeFits(p, single)) << entry;
    }
    p.entry = 2;
    EXPECT_TRUE(placeFits(p, single));
    p.start = 31; // a range backwards
    EXPECT_FALSE(placeFits(p, single));
    ReadingPlace f;
    f.pageName = "a.htm";
    // A page-file place fits only a page-file book.
    EXPECT_FALSE(placeFits(f, single));
    EXPECT_TRUE(placeFits(f, pages));

    // A contents page of a page-file book: the range starts at an entry with a page.
    parsePageNames("a.htm\n\nc.htm\n", pages.count(), pages);
    p.entry = 1;
    // Here the start is read as an entry index and fits only when that entry has a name: 0 and 2
    // do, 1 is empty, 3 is past the entries.
    for (const auto& [start, fits] : {std::pair{0, true}, {1, false}, {2, true}, {3, false}}) {
        p.start = start;
        p.end = start + 1;
        EXPECT_EQ(placeFits(p, pages), fits) << start;
    }
}

TEST(ReadingPlace, TheStartPageAtItsTopKeepsThePlaceBefore) {
    ReadingHistory h;
    // The first contents page at scroll 0 gives no place, while the same page scrolled to 40 does.
    EXPECT_FALSE(placeToKeep(h, 0)); // no page at all
    h.recordContentsPage(0, 10, "", 0, 0);
    EXPECT_FALSE(placeToKeep(h, 0));
    const auto scrolled = placeToKeep(h, 40);
    ASSERT_TRUE(scrolled);
    EXPECT_EQ(scrolled->entry, 0);
    EXPECT_EQ(scrolled->scroll, 40);

    h.recordPageFile("a/b.htm", "", 40);
    const auto file = placeToKeep(h, 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pageName, "a/b.htm");
    // Back on the first page, after reading elsewhere: that is a place too.
    h.back(0);
    // With a later page in the history, the first page at its top is kept as well.
    const auto first = placeToKeep(h, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->start, 0);
    EXPECT_EQ(first->end, 10);
}

TEST(ReadingPlace, RegistryValuesDamagedOrMissing) {
    const std::string key = "SOFTWARE\\talmaran\\t_state";
    EXPECT_FALSE(loadReadingPlace(key)); // no key
    EXPECT_EQ(loadPageZoom(key), kZoomDefault);
    ReadingPlace p;
    p.entry = 1;
    p.start = 2;
    p.end = 3;
    p.scroll = 4;
    ASSERT_TRUE(saveReadingPlace(key, p));
    ASSERT_TRUE(loadReadingPlace(key));
    EXPECT_EQ(loadReadingPlace(key)->scroll, 4);
    ASSERT_TRUE(savePageZoom(key, 150));
    EXPECT_EQ(loadPageZoom(key), 150);

    // Values of the wrong registry type read as missing.
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteInteger("ReadingPlace", 5); // not a string
    EXPECT_FALSE(loadReadingPlace(key));
    reg.WriteString("PageZoom", "150"); // not a DWORD
    EXPECT_EQ(loadPageZoom(key), kZoomDefault);
    // The kept zoom must lie in 50..300; anything outside reads as the default, and 113 snaps to
    // the nearest step, 110.
    for (int32_t absurd : {0, -100, 49, 301, 1 << 30}) {
        reg.WriteInteger("PageZoom", absurd);
        EXPECT_EQ(loadPageZoom(key), kZoomDefault) << absurd;
    }
    reg.WriteInteger("PageZoom", 113); // between steps: the nearest
    EXPECT_EQ(loadPageZoom(key), 110);
}

TEST(PageZoom, StepsHeldWithinTheirRange) {
    struct Case {
        int percent, steps, expected;
    } const cases[] = {
        {100, 1, 110}, {100, -1, 90}, {100, 3, 135},   {300, 1, 300}, {50, -1, 50},
        {104, 0, 100}, {106, 1, 120}, {1000, -1, 250}, {-5, 2, 70},   {100, -99, 50},
    };
    // Out-of-range input is first taken to the nearest step, 1000 to 300 and -5 to 50, then moved,
    // and the result stays within 50..300: 106 becomes 110 then 120, 1000 becomes 300 then 250.
    for (const Case& c : cases)
        EXPECT_EQ(stepZoom(c.percent, c.steps), c.expected) << c.percent << " " << c.steps;
}
