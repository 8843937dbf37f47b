// The results page and the query history on bytes: the two extract rules, the page of each
// layout, and the history's order.
#include "platform/paths.h"
#include "platform/text.h"
#include "search/doctable.h"
#include "search/queryhistory.h"
#include "search/resultspage.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

namespace {

// Builds runs of one byte so the cases can cross the 300- and 512-byte limits of the extract rules
// without long literals.
std::string repeat(char c, size_t n) {
    return std::string(n, c);
}

} // namespace

// Each case gives a stored entry's markup and the plain text storeExtract must return. The cases
// probe the 512-byte cut, the rule that past 300 output bytes the next tag ends the extract, and
// markup nesting.
TEST(ResultsPage, StoreExtract) {
    struct Case {
        const char* what;
        std::string text;
        std::string want;
    };
    // A stray '>' is dropped but the spaces around it stay, hence two spaces in "a  b". The nested
    // "<<x>>" goes as one tag.
    const Case cases[] = {
        {"markup is left out, nested depth included", "<p>Один <b>два</b> <<x>>три</p>",
         "Один два три"},
        {"a stray > outside a tag is dropped", "a > b", "a  b"},
        {"no tags: cut at 512 bytes", repeat('x', 700), repeat('x', 512)},
        {"past 300 bytes the next tag ends it", repeat('y', 301) + "<b>zz", repeat('y', 301)},
        {"at exactly 300 bytes a tag does not end it", repeat('y', 300) + "<b>zz</b>",
         repeat('y', 300) + "zz"},
        {"a tag inside a tag past 300 does not end it",
         "<" + repeat('q', 5) + ">" + repeat('y', 301) + "<a<b>>c", repeat('y', 301)},
        {"empty entry", "", ""},
    };
    // Streaming `what` into the failure message names the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(storeExtract(c.text), c.want) << c.what;
}

// The cases cover where a page file's extract starts and where it stops. It starts after the '>'
// of the first "IMG" tag, or of the first "img" if there is no "IMG", or at the start. It stops
// before "Дата" or at 512 bytes, then loses an unfinished tag and any trailing tags and spaces.
TEST(ResultsPage, PageFileExtract) {
    const std::string date = w1251("Дата");
    struct Case {
        const char* what;
        std::string file;
        std::string want;
    };
    // 508 'w' plus "<font color=red>" is 524 bytes. The 512-byte cut leaves "<font" open, so it
    // goes, leaving 508 'w'. With 500 'w' plus "<b>x</b>  <i>", the cut leaves "<i" open. It goes,
    // then the trailing spaces and "</b>" go, leaving "<b>x".
    const Case cases[] = {
        {"starts after the first IMG tag, keeps markup, drops trailing tags and spaces",
         "<html><IMG src=a.gif> Text <b>bold</b> end </p>  <br>", " Text <b>bold</b> end"},
        {"IMG is found before img", "<img src=1> one <IMG src=2> two", " two"},
        {"img when there is no IMG", "head <img src=1> one", " one"},
        {"IMG without a closing > starts at the beginning", "abc IMG", "abc IMG"},
        {"stops before Дата", "<IMG> words " + date + ": 2001", " words"},
        {"Дата before the picture is not looked at", date + "<IMG>after", "after"},
        {"an unfinished tag at the 512-byte cut goes", repeat('w', 508) + "<font color=red>",
         repeat('w', 508)},
        {"a finished tag at the end goes with the trailing rule",
         repeat('w', 500) + "<b>x</b>  <i>", repeat('w', 500) + "<b>x"},
        {"only markup and spaces", "<IMG><p> <br> ", ""},
        {"never ends inside a tag left open before a finished one", "a<b<c>", "a"},
        {"nor once the trailing tags and spaces are gone", "one <b two <i>", "one"},
        {"a tag closed before the cut stays", "a<b>c<d e", "a<b>c"},
        {"no picture: from the start", "plain text", "plain text"},
    };
    // The same per-row message as the store cases.
    for (const Case& c : cases)
        EXPECT_EQ(pageFileExtract(c.file), c.want) << c.what;
}

// The store holds two entries back to back. The results page maps each document number n to entry
// n-1 and keeps the order of the docs list.
TEST(ResultsPage, SingleStoreBytes) {
    const std::string store = "<p>First page text</p><p>Second</p>";
    // Answers only for entries 0 and 1. It gives each a caption and a view of its part of the
    // store, and returns false for any other entry so the caller leaves that document off.
    auto entry = [&](int32_t n, std::string& caption, std::string_view& text) {
        if (n < 0 || n > 1) return false;
        caption = n == 0 ? w1251("Первая") : w1251("Вторая");
        // Offset 22 is the length of "<p>First page text</p>": 3 + 15 + 4.
        text = n == 0 ? std::string_view(store).substr(0, 22) : std::string_view(store).substr(22);
        return true;
    };
    // Every single-store page, found or not, is wrapped in this exact head and tail.
    const std::string head = "<HTML><HEAD><TITLE></TITLE></HEAD><BODY><font size=\"2\"><p>\r\n";
    const std::string tail = "</font><p></BODY></HTML>";
    const std::vector<int32_t> docs = {2, 7, 1}; // 7 is not in the book and is left off
    // Documents 2 and 1 become hrefs "1" and "0" in the order given, not sorted. Document 7 asks
    // for entry 6, which entry refuses, so it gets no line.
    EXPECT_EQ(resultsPageSingleStore(docs, entry, false),
              head + "<p><a href=\"1\">" + w1251("Вторая") + "</a><br>\r\n" + "<p><a href=\"0\">" +
                  w1251("Первая") + "</a><br>\r\n" + tail);
    // With extracts on, each link line is followed by "<br>", the storeExtract of the entry's text
    // and "...<br>".
    EXPECT_EQ(resultsPageSingleStore(docs, entry, true),
              head + "<p><a href=\"1\">" + w1251("Вторая") + "</a><br>\r\n<br>Second...<br>" +
                  "<p><a href=\"0\">" + w1251("Первая") + "</a><br>\r\n<br>First page text...<br>" +
                  tail);
    // Document 0 asks for entry -1 and 7 for entry 6, so {7, 0} finds nothing, just like the empty
    // list. Both give the not-found sentence between head and tail.
    for (const std::vector<int32_t>& none : {std::vector<int32_t>{}, std::vector<int32_t>{7, 0}})
        EXPECT_EQ(resultsPageSingleStore(none, entry, true),
                  head + w1251("По Вашему запросу ничего не найдено") + tail)
            << "no document, or none the book has";
}

// files.dat holds 6-byte records: a 4-byte offset into files.ind, then the byte lengths of the
// name and the title that start there. Document n is the record at byte 6*n.
TEST(ResultsPage, PageFileBytesAndMissingPages) {
    TempDir dir;
    // files.dat: record 0 unused, then two documents; files.ind: name then title.
    const std::string ind = "a.htmA"
                            "sub\\b.htmBee";
    // The all-zero first record takes slot 0, so documents number from 1.
    std::string dat(6, '\0');
    // Appends the offset in the machine's byte order, then the two length bytes.
    auto record = [&](uint32_t offset, uint8_t name, uint8_t title) {
        dat.append(reinterpret_cast<const char*>(&offset), 4);
        dat += char(name);
        dat += char(title);
    };
    record(0, 5, 1);
    // Offset 6 skips "a.htmA"; "sub\\b.htm" is 9 bytes and "Bee" is 3.
    record(6, 9, 3);
    record(400, 9, 3); // points past files.ind
    dir.write("base/files.dat", dat);
    dir.write("base/files.ind", ind);
    dir.write("out/a.htm", "<IMG src=x>Alpha\ntext</p>");
    DocumentTable table;
    // ASSERT stops the test here, so the page is never built from a table that failed to open.
    ASSERT_TRUE(table.open(readerPath(dir.file("base"), true)));
    const std::vector<int32_t> docs = {2, 3, 1};
    // Pages are read under "out/" of the given folder. Document 2's file does not exist, so it
    // gets an empty "<br>...<br>". Document 3's record points past files.ind, so it is left off.
    // Document 1's extract starts after the IMG tag, turns "\n" into "\r\n" and loses the trailing
    // "</p>".
    EXPECT_EQ(resultsPagePageFile(docs, table, readerPath(dir.path(), true), true),
              "<HTML><HEAD><TITLE></TITLE></HEAD><BODY><font size=\"2\"><p>\r\n"
              "<p><a href=\"sub\\b.htm\">Bee</a><br>\r\n<br>...<br>"
              "<p><a href=\"a.htm\">A</a><br>\r\n<br>Alpha\r\ntext...<br>"
              "</font><p></BODY></HTML>");
}

TEST(ResultsPage, PageFileExtractsStayInsideThePagesFolder) {
    // A document table names its pages; names that leave the pages folder get no extract,
    // whatever the file they name holds.
    TempDir dir;
    // Each name climbs out of out/ and then out of the pages folder, with '/' or '\\' separators
    // or through a subfolder.
    const std::string names[] = {"../../secret.txt", "..\\..\\secret.txt", "tree/../../../secret.txt"};
    std::string ind, dat(6, '\0');
    for (const std::string& name : names) {
        // Each record's offset is where its name is about to be appended, and its title is the
        // single byte "T".
        const uint32_t offset = uint32_t(ind.size());
        dat.append(reinterpret_cast<const char*>(&offset), 4);
        dat += char(name.size());
        dat += char(1);
        ind += name + "T";
    }
    const uint32_t offset = uint32_t(ind.size());
    dat.append(reinterpret_cast<const char*>(&offset), 4);
    // 8 is the length of "../x.htm".
    dat += char(8);
    dat += char(1);
    ind += "../x.htmT"; // out\..\x.htm: inside the pages folder, read
    dir.write("book/base/files.dat", dat);
    dir.write("book/base/files.ind", ind);
    dir.write("book/secret.txt", "<IMG>PASSWORD"); // beside the pages folder, not in it
    dir.write("book/pages/x.htm", "<IMG>inside");
    dir.write("book/pages/out/tree/page.htm", "<p>a page of the book");
    DocumentTable table;
    ASSERT_TRUE(table.open(readerPath(dir.file("book/base"), true)));
    // Documents 1 to 3 are the escaping names and 4 is the one that stays inside.
    const std::string page = resultsPagePageFile(std::vector<int32_t>{1, 2, 3, 4}, table,
                                                 readerPath(dir.file("book/pages"), true), true);
    // Nothing of secret.txt may reach the page under any of the three spellings.
    EXPECT_EQ(page.find("PASSWORD"), std::string::npos) << page;
    // The inside name is still followed and gets its extract, so the check does not pass just by
    // dropping every "..".
    EXPECT_NE(page.find("<br>inside...<br>"), std::string::npos) << page;
}

// Parsing splits on "\r\n" or "\n" and drops empty lines. rememberQuery moves a known query to the
// top, or puts a new one there, keeping the rest in order. Each line is written with "\r\n" after
// it.
TEST(QueryHistory, ReadRememberWrite) {
    EXPECT_EQ(parseQueryHistory("ONE\r\nTWO\n\r\nTHREE"),
              (std::vector<std::string>{"ONE", "TWO", "THREE"}));
    std::vector<std::string> h = {"ONE", "TWO", "THREE"};
    rememberQuery(h, "THREE");
    EXPECT_EQ(h, (std::vector<std::string>{"THREE", "ONE", "TWO"}));
    rememberQuery(h, "NEW");
    EXPECT_EQ(h, (std::vector<std::string>{"NEW", "THREE", "ONE", "TWO"}));
    // Remembering the query already on top changes nothing.
    rememberQuery(h, "NEW");
    EXPECT_EQ(queryHistoryBytes(h), "NEW\r\nTHREE\r\nONE\r\nTWO\r\n");
    // No cap on lines or their length.
    const std::string big(1 << 20, 'X');
    // The 1 MiB line survives a write and a read back whole.
    std::vector<std::string> many = parseQueryHistory(queryHistoryBytes({big, "A"}));
    for (int i = 0; i < 300; ++i)
        rememberQuery(many, std::to_string(i));
    // 2 read lines plus 300 new ones. None is dropped, and big sits at index 300 behind the 300
    // newer queries.
    ASSERT_EQ(many.size(), 302u);
    EXPECT_EQ(many[300], big);
}

// Moving a line to the top leaves every other line in its order, wherever the line stood.
TEST(QueryHistory, MoveToTopKeepsTheOrderOfTheRest) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* query;
        Lines after;
    };
    const Case cases[] = {
        {"A", {"A", "B", "C", "D", "E"}},
        {"B", {"B", "A", "C", "D", "E"}},
        {"C", {"C", "A", "B", "D", "E"}},
        {"D", {"D", "A", "B", "C", "E"}},
        {"E", {"E", "A", "B", "C", "D"}},
    };
    // Each case starts from a fresh five-line history, so the cases stay independent.
    for (const Case& c : cases) {
        Lines h = {"A", "B", "C", "D", "E"};
        rememberQuery(h, c.query);
        EXPECT_EQ(h, c.after) << c.query;
    }
}
