// The contents files: tree depth rule, entry table, page names, resolving entries, paths, icons.
#include "platform/paths.h"
#include "platform/text.h"
#include "reading/contents.h"
#include "reading/linereader.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

namespace {

// Builds a single-store book: the tree must parse, then the offsets are read against the entry
// count it gave, which sizes the record table.
BookContents singleStore(std::string_view tree, std::string_view offsets) {
    BookContents c;
    EXPECT_TRUE(parseContentsTree(tree, c.entries).ok);
    parseOffsets(offsets, c.count(), c);
    return c;
}

} // namespace

TEST(ContentsTree, DepthParentsAndChildren) {
    std::vector<TreeEntry> e;
    // CR LF, LF and a last line without a line end; tabs and spaces each count one level.
    ASSERT_TRUE(parseContentsTree("Title\r\n\tOne\r\n\t Two\n \tThree\n\tFour\nTop", e).ok);
    ASSERT_EQ(e.size(), 6u);
    // Traced from the text: Title is depth 0; \tOne is 1 under Title; \t Two and space-tab Three
    // are 2 under One; \tFour is back to 1 under Title; Top is 0 with parent -1. Title and One
    // count only their direct children, 2 each.
    const int depth[] = {0, 1, 2, 2, 1, 0};
    const int parent[] = {-1, 0, 1, 1, 0, -1};
    const int children[] = {2, 2, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(e[i].depth, depth[i]) << i;
        EXPECT_EQ(e[i].parent, parent[i]) << i;
        EXPECT_EQ(e[i].childCount, children[i]) << i;
    }
    // Captions lose their indentation and line end, and the last line counts even without one.
    EXPECT_EQ(e[2].caption, "Two");
    EXPECT_EQ(e[5].caption, "Top");
}

TEST(ContentsTree, EdgeShapes) {
    std::vector<TreeEntry> e;
    ASSERT_TRUE(parseContentsTree("", e).ok); // a 0-byte file: no entries
    EXPECT_TRUE(e.empty());
    // Two leading tabs on the first line still give depth 0, and the next line, at one tab,
    // becomes its child.
    ASSERT_TRUE(parseContentsTree("\t\tIndented title\n\tChild\n", e).ok);
    EXPECT_EQ(e[0].depth, 0); // the first line is a top-level entry
    EXPECT_EQ(e[1].parent, 0);
    // The same vector ends with 3 entries, not 2 + 3, so each parse replaces what it held.
    ASSERT_TRUE(parseContentsTree("A\n\nB\n", e).ok); // an empty line is an entry
    EXPECT_EQ(e.size(), 3u);
}

TEST(ContentsTree, DepthJumpNamesTheLine) {
    std::vector<TreeEntry> e;
    const ReadStatus s = parseContentsTree("Title\n\tOne\n\t\t\tDeep\n", e);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.message.find(w1251("строка 3")), std::string::npos) << cp1251ToUtf8(s.message);
    EXPECT_NE(s.message.find("Deep"), std::string::npos);
    EXPECT_TRUE(e.empty());
}

TEST(LineReader, TextModeAndTheLimit) {
    // CR LF becomes LF, a CR not followed by LF stays in the text, and each line keeps its LF.
    EXPECT_EQ(readLimitedLines("1\r\n2\n\r3", 10), (std::vector<std::string>{"1\n", "2\n", "\r3"}));
    const std::string longLine(300, 'x');
    const auto lines = readLimitedLines(longLine + "\n5\n", 10);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 254u);
    EXPECT_EQ(lines[1], std::string(46, 'x') + "\n");
    // Exactly 254 bytes fill the first piece, so the LF follows as a line of its own.
    EXPECT_EQ(readLimitedLines(std::string(254, 'y') + "\n", 10).size(),
              2u); // the '\n' is read on its own
    EXPECT_EQ(readLimitedLines("1\n2\n3\n4\n", 2).size(), 2u);
}

TEST(Offsets, RecordsRedirectsAndGarbage) {
    // Four entries give 4 + 2 = 6 records, so the seventh line, 1, is never read. #3 sets both the
    // value and the redirect flag, leading spaces are skipped, 12abc keeps its leading digits and
    // xyz gives 0.
    BookContents c = singleStore("A\nB\nC\nD\n", "0\r\n#3\r\n  -7\r\n12abc\r\nxyz\r\n99\r\n1\r\n");
    ASSERT_EQ(c.records.size(), 6u); // room for entries + 2, reading stops there
    EXPECT_EQ(c.recordCount, 6);
    EXPECT_EQ(c.layout, BookLayout::SingleStore);
    EXPECT_EQ(c.records[0].value, 0);
    EXPECT_EQ(c.records[1].value, 3);
    EXPECT_EQ(c.records[1].redirect, 1);
    EXPECT_EQ(c.records[2].value, -7);
    EXPECT_EQ(c.records[3].value, 12);
    EXPECT_EQ(c.records[4].value, 0); // garbage reads as 0
    EXPECT_EQ(c.records[5].value, 99);
    // A short file leaves the remaining records zero.
    c = singleStore("A\nB\n", "5\n");
    // recordCount counts only the lines read: 1 here, out of 4 records for two entries.
    EXPECT_EQ(c.recordCount, 1);
    EXPECT_EQ(c.records[1].value, 0);
    EXPECT_EQ(c.records[3].value, 0);
}

TEST(PageNames, NamesAnchorsAndEmptyLines) {
    BookContents c;
    ASSERT_TRUE(parseContentsTree("A\nB\nC\n", c.entries).ok);
    parsePageNames("a/b.htm#x\r\n\nc.htm", c.count(), c);
    EXPECT_EQ(c.layout, BookLayout::PageFile);
    EXPECT_EQ(c.pageName(0), "a/b.htm#x");
    EXPECT_EQ(c.pageName(1), "");
    EXPECT_EQ(c.pageName(2), "c.htm");
    EXPECT_EQ(c.pageName(99), "");
    // In this layout each record holds its own entry index, not a byte offset, and none is a
    // redirect.
    EXPECT_EQ(c.records[2].value, 2);
    EXPECT_EQ(c.records[2].redirect, 0);
}

TEST(Resolve, Table) {
    struct Case {
        const char* what;
        const char* offsets;
        int entry;
        int shown; // -1 = nothing to show
        int start, end;
    };
    // Each case runs on five entries, so 7 records. A redirect on the asked entry hands over to
    // the next entry and its number is ignored; a redirect met after that names its target, so #0
    // #4 on entry 0 goes 0, 1, 4 and shows 100..200. A page needs start < end: 0 #5 gives entry 0
    // the range 0..5, while 10 #3 ends below its start. Cycles, targets outside 0..4 and negative
    // values give nothing.
    const Case cases[] = {
        {"plain page", "0\n10\n20\n30\n40\n50\n", 1, 1, 10, 20},
        {"redirect passes to the next entry; its number is not used", "#3\n250\n300\n", 0, 1, 250,
         300},
        {"redirect then redirect: the second names the entry", "#0\n#4\n7\n8\n100\n200\n", 0, 4,
         100, 200},
        {"negative value: nothing", "-1\n10\n", 0, -1, 0, 0},
        {"redirect to a negative entry: nothing", "#0\n#2\n-5\n", 0, -1, 0, 0},
        {"empty range", "10\n10\n20\n", 0, -1, 0, 0},
        {"no extra last line: the last entry ends at 0", "0\n10\n20\n30\n40\n", 4, -1, 0, 0},
        {"a redirect's number ends the page before it", "0\n#5\n30\n40\n50\n60\n", 0, 0, 0, 5},
        {"a redirect's number below the start: nothing", "10\n#3\n30\n40\n50\n60\n", 0, -1, 0, 0},
        {"the next record ends the page, also two redirects in a row", "0\n#3\n#3\n30\n40\n50\n", 0, 0, 0, 3},
        {"a chain of redirects is followed hop by hop", "#0\n#2\n#3\n#4\n100\n200\n", 0, 4,
         100, 200},
        {"redirect cycle", "#0\n#2\n#1\n0\n", 0, -1, 0, 0},
        {"a chain longer than the contents", "#0\n#2\n#3\n#4\n#1\n200\n", 0, -1, 0, 0},
        {"a cycle between entries whose ranges are pages", "#0\n#3\n50\n#1\n60\n70\n", 0, -1,
         0, 0},
        {"redirect target past the contents", "#0\n#900\n0\n", 0, -1, 0, 0},
        {"negative redirect target", "#0\n#-3\n0\n", 0, -1, 0, 0},
        {"entry outside the contents", "0\n10\n", 7, -1, 0, 0},
        {"offsets near the int limits do not overflow", "2147483647\n-2147483647\n", 0, -1, 0, 0},
    };
    for (const Case& k : cases) {
        const BookContents c = singleStore("A\nB\nC\nD\nE\n", k.offsets);
        const auto page = c.resolve(k.entry);
        if (k.shown < 0) {
            EXPECT_FALSE(page) << k.what;
            continue;
        }
        ASSERT_TRUE(page) << k.what;
        EXPECT_EQ(page->entry, k.shown) << k.what;
        EXPECT_EQ(page->start, k.start) << k.what;
        EXPECT_EQ(page->end, k.end) << k.what;
    }
}

TEST(Resolve, PageFileLayout) {
    BookContents c;
    ASSERT_TRUE(parseContentsTree("A\nB\n", c.entries).ok);
    // Entry 0 has an empty name and entry 1 names b.htm; a page-file range is the entry index and
    // the next, 1..2.
    parsePageNames("\nb.htm\n", c.count(), c);
    EXPECT_FALSE(c.resolve(0)); // an empty line: no page
    const auto page = c.resolve(1);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->start, 1);
    EXPECT_EQ(page->end, 2);
}

TEST(NextPage, WalksOverRedirectsAndEmptyEntries) {
    // Entry 1 has an empty range, entry 2 redirects to the next entry, whose page is shown.
    const BookContents c = singleStore("A\nB\nC\nD\nE\n", "0\n10\n#10\n10\n20\n30\n");
    // From entry 0: entry 1 runs 10 to 10, the redirect's number, an empty range, so it is passed
    // over; entry 2 is a redirect, so the walk goes on to entry 3, whose range 10..20 is shown.
    auto next = c.nextPage(0);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->entry, 3);
    EXPECT_EQ(next->start, 10);
    EXPECT_EQ(next->end, 20);
    EXPECT_FALSE(c.nextPage(4)); // the last entry
    // A negative value on the way stops the walk.
    const BookContents stop = singleStore("A\nB\nC\n", "0\n-1\n10\n20\n");
    // Entry 1 holds -1, and the walk ends there instead of reaching entry 2's range 10..20.
    EXPECT_FALSE(stop.nextPage(0));
}

TEST(EntryPathAndIcons, FollowTheTree) {
    BookContents c;
    ASSERT_TRUE(
        parseContentsTree("Title\n\tPart\n\t\tChapter\n\t\t\tSection\nOther\n", c.entries).ok);
    // A path joins captions from depth 1 down, so the top-level Title never appears, and indices
    // outside 0..4 give an empty string.
    EXPECT_EQ(c.EntryPath(0), "");
    EXPECT_EQ(c.EntryPath(1), "Part");
    EXPECT_EQ(c.EntryPath(3), "Part/Chapter/Section");
    EXPECT_EQ(c.EntryPath(-1), "");
    EXPECT_EQ(c.EntryPath(99), "");
    // The top entry with children takes 3 open and 4 closed, a deeper entry with children 2 and 0,
    // and a leaf 1.
    EXPECT_EQ(c.iconIndex(0, true), 3);
    EXPECT_EQ(c.iconIndex(0, false), 4);
    EXPECT_EQ(c.iconIndex(1, true), 2);
    EXPECT_EQ(c.iconIndex(1, false), 0);
    EXPECT_EQ(c.iconIndex(3, false), 1);
    EXPECT_EQ(c.iconIndex(4, true), 1); // a top-level entry without children is a page
}

TEST(LoadContents, LayoutsAndDamagedFiles) {
    TempDir dir;
    const std::string base = readerPath(dir.path(), true);
    BookContents c;

    // The same BookContents is reused across loads; with no contents.txt the load fails and the
    // message names that file.
    ReadStatus s = LoadContents(base, c); // no contents.txt
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.message.find("contents.txt"), std::string::npos);

    dir.write("contents.txt", "");
    ASSERT_TRUE(LoadContents(base, c).ok); // 0 bytes: no entries, no pages
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.layout, BookLayout::PageFile);
    EXPECT_FALSE(c.resolve(0));

    dir.write("contents.txt", "A\n\t\t\tB\n");
    // A jump from depth 0 to depth 3 fails the load and leaves no entries.
    s = LoadContents(base, c);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(c.count(), 0);

    dir.write("contents.txt", "A\nB\n");
    // With neither offset1.txt nor Page.txt the layout is page-file and neither entry has a page.
    ASSERT_TRUE(LoadContents(base, c).ok); // no offset1.txt and no Page.txt
    EXPECT_EQ(c.layout, BookLayout::PageFile);
    EXPECT_FALSE(c.resolve(0));
    EXPECT_FALSE(c.resolve(1));

    dir.write("offset1.txt", "0\n5\n9\n");
    // Adding offset1.txt makes the next load single-store; entry 1 runs from 5 to 9.
    ASSERT_TRUE(LoadContents(base, c).ok);
    EXPECT_EQ(c.layout, BookLayout::SingleStore);
    ASSERT_TRUE(c.resolve(1));
    EXPECT_EQ(c.resolve(1)->end, 9);
}

TEST(PageNames, EntryOfAPageFile) {
    BookContents c;
    ASSERT_TRUE(parseContentsTree("A\nB\nC\nD\nE\nF\n", c.entries).ok);
    // One name per entry: entry 3 has none, and entry 4 differs from entry 1 only in case and
    // anchor.
    parsePageNames("start.htm\nch/a.htm\nch/a.htm#x\n\nCh/A.htm#y\nother/b.htm\n", c.count(), c);
    struct Case {
        const char* what;
        const char* name;
        const char* anchor;
        int preferred;
        int entry;
    };
    // A name matches after backslashes become slashes, . and .. fold away and case is ignored; an
    // anchor matches with or without #. When no entry has the anchor, the preferred entry wins if
    // it shows that page (4), otherwise the first entry with the page (1).
    const Case cases[] = {
        {"a page of one entry", "start.htm", "", -1, 0},
        {"the entry without an anchor", "ch/a.htm", "", -1, 1},
        {"the entry with the same anchor", "ch/a.htm", "#x", -1, 2},
        {"an anchor given without its #", "ch/a.htm", "y", -1, 4},
        {"backslashes, \".\", \"..\" and letter case", "CH\\.\\sub\\..\\A.HTM", "#x", -1, 2},
        {"another anchor: the preferred entry", "ch/a.htm", "#z", 4, 4},
        {"another anchor, no preferred one: the first", "ch/a.htm", "#z", 0, 1},
        {"an anchor in the name", "other/b.htm#q", "", -1, 5},
        {"a page outside the contents", "other/c.htm", "", -1, -1},
        {"no name", "", "", -1, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.entryOfPage(k.name, k.anchor, k.preferred), k.entry) << k.what;
}
