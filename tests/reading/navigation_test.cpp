// Link kinds in their order, task links, and the reading history.
#include "platform/paths.h"
#include "platform/text.h"
#include "reading/history.h"
#include "reading/links.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

namespace {

// Three contexts over one three-entry book, each copied from the one before and then changed, so
// all point at the same contents; entry 0 runs 0..10, entry 1 10..30, and entry 2 is a redirect.
struct Book {
    BookContents contents;
    LinkContext single, pageFile, pelvar;
    Book() {
        EXPECT_TRUE(parseContentsTree("A\nB\nC\n", contents.entries).ok);
        parseOffsets("0\n10\n#30\n30\n", contents.count(), contents);
        single.pagesPath = "P\\";
        single.userPath = "U\\";
        single.workingFolder = "W";
        single.currentEntry = 0;
        single.contents = &contents;
        pageFile = single;
        pageFile.layout = BookLayout::PageFile;
        pageFile.currentPageName = "ch/page.htm";
        pelvar = pageFile;
        pelvar.pelvar = true;
    }
};

} // namespace

TEST(Links, KindsInTheirOrder) {
    const Book b;
    struct Case {
        const char* what;
        const LinkContext& ctx;
        std::string address;
        LinkKind kind;
        std::string target;
        std::string anchor;
    };
    // Order decides: a $ address is a task even though it holds #http, and http anywhere, in any
    // case, makes a web link. Only lower-case .avi is video, joined to the working folder as
    // written; other documents go under the pages folder with slashes turned to backslashes. The
    // .mp3 loses its folder and is upper-cased under docs. Anchor and numbered links drop the #,
    // page links keep it.
    const Case cases[] = {
        {"continuation", b.single, "kovrex_next", LinkKind::Continuation, "", ""},
        {"task before anything else", b.single, "$1,20#http", LinkKind::Task, "", ""},
        {"anchor", b.pageFile, "#sec2", LinkKind::Anchor, "", "sec2"},
        {"http in the middle", b.single, "see-http-page.htm", LinkKind::Web, "see-http-page.htm",
         ""},
        {"upper-case HTTP", b.pageFile, "HTTP://X", LinkKind::Web, "HTTP://X", ""},
        {"mail", b.single, "mailto:a@b", LinkKind::Web, "mailto:a@b", ""},
        {"video", b.single, "v/film.avi", LinkKind::Video, "W\\v/film.avi", ""},
        {"AVI in capitals is no video", b.single, "film.AVI", LinkKind::ShellDocument,
         "P\\film.AVI", ""},
        {"numbered contents link", b.single, "2#part", LinkKind::NumberedEntry, "", "part"},
        {"document", b.single, "docs/a.doc", LinkKind::ShellDocument, "P\\docs\\a.doc", ""},
        {"sound from docs", b.single, "sub/Song.mp3", LinkKind::ShellDocument,
         "P\\\\docs\\SONG.MP3", ""},
        {"relative page (Pelvar)", b.pelvar, "next%20one.htm#a", LinkKind::RelativePage,
         "ch\\next one.htm", "#a"},
        {"outside out\\tree", b.pageFile, "..\\..\\docs/x.pdf", LinkKind::OutsideFile,
         "P\\out\\tree\\..\\docs\\x.pdf", ""},
        {"page file, its anchor split off", b.pageFile, "other/p.htm#z", LinkKind::PageFile,
         "other/p.htm", "#z"},
        {"../../ with slashes is a page file", b.pageFile, "../../x.htm", LinkKind::PageFile,
         "../../x.htm", ""},
    };
    for (const Case& k : cases) {
        const LinkAction a = classifyLink(k.address, k.ctx);
        EXPECT_EQ(a.kind, k.kind) << k.what;
        EXPECT_EQ(a.target, k.target) << k.what;
        EXPECT_EQ(a.anchor, k.anchor) << k.what;
    }
}

// The shell's working folder is the user folder for web and outside links, and the target's own
// folder, without a trailing backslash, for a document.
TEST(Links, ShellWorkingFolders) {
    const Book b;
    EXPECT_EQ(classifyLink("http://x", b.single).workFolder, "U\\");
    EXPECT_EQ(classifyLink("docs/a.doc", b.single).workFolder, "P\\docs");
    EXPECT_EQ(classifyLink("..\\..\\a.pdf", b.pageFile).workFolder, "U\\");
}

TEST(Links, ContinuationAndNumberedTargets) {
    Book b;
    // Continuation from entry 0 gives entry 1's page.
    LinkAction a = classifyLink("kovrex_next", b.single);
    EXPECT_FALSE(a.doNothing);
    EXPECT_EQ(a.page.entry, 1);
    b.single.currentEntry = 1; // entry 2 redirects past the contents: no next page
    EXPECT_TRUE(classifyLink("kovrex_next", b.single).doNothing);

    a = classifyLink("1#top", b.single); // N = 1: the page of entry 0
    EXPECT_FALSE(a.doNothing);
    EXPECT_EQ(a.page.entry, 0);
    EXPECT_EQ(a.page.start, 0);
    EXPECT_EQ(a.page.end, 10);
    // Only results classified as numbered links are checked, since an address such as # may be
    // classified as another kind.
    for (const char* outOfRange : {"0#a", "4#a", "-1#a", "#"}) {
        const LinkAction r = classifyLink(outOfRange, b.single);
        if (r.kind == LinkKind::NumberedEntry) {
            EXPECT_TRUE(r.doNothing) << outOfRange;
        }
    }
    // Offsets are re-read in place, and the contexts see them through their contents pointer.
    parseOffsets("0\n10\n20\n30\n", b.contents.count(), b.contents);
    a = classifyLink("3#end", b.single); // N = the entry count: the last entry's page
    EXPECT_FALSE(a.doNothing);
    EXPECT_EQ(a.page.entry, 2);
    EXPECT_EQ(a.page.start, 20);
    EXPECT_EQ(a.page.end, 30);
}

// The video target is checked for reading: an existing file gives no message, a missing one a
// cp1251 message ending in its full path.
TEST(Links, VideoCheck) {
    TempDir dir;
    dir.write("clip.avi", "RIFF");
    Book b;
    b.single.workingFolder = readerPath(dir.path());
    LinkAction a = classifyLink("clip.avi", b.single);
    EXPECT_TRUE(a.targetReadable);
    EXPECT_TRUE(a.message.empty());
    a = classifyLink("lost.avi", b.single);
    EXPECT_FALSE(a.targetReadable);
    EXPECT_EQ(a.message, w1251("Не могу открыть файл ") + b.single.workingFolder + "\\lost.avi");
}

TEST(Links, TaskLinks) {
    struct Case {
        const char* address;
        bool valid;
        int k, n, m;
        bool doNothing;
    };
    // $k,n takes an optional third number m, which defaults to 1. $9,1 and $x,y both count as
    // valid yet do nothing, $x,y with zeros; $3, lacking n, is invalid.
    const Case cases[] = {
        {"$5,7", true, 5, 7, 1, false},     {"$5,7,3", true, 5, 7, 3, false},
        {"$1,120", true, 1, 120, 1, false}, {"$9,1", true, 9, 1, 1, true},
        {"$3", false, 0, 0, 1, true},       {"$x,y", true, 0, 0, 1, true},
    };
    const Book b;
    for (const Case& k : cases) {
        const LinkAction a = classifyLink(k.address, b.single);
        EXPECT_EQ(a.kind, LinkKind::Task) << k.address;
        EXPECT_EQ(a.task.valid, k.valid) << k.address;
        EXPECT_EQ(a.task.k, k.k) << k.address;
        EXPECT_EQ(a.task.n, k.n) << k.address;
        EXPECT_EQ(a.task.m, k.m) << k.address;
        EXPECT_EQ(a.doNothing, k.doNothing) << k.address;
    }
}

// The scroll passed to each record, back or forward call is stored on the page being left: 77
// lands on the x entry, 120 on the page file, 5 back on the x entry. Recording the same page and
// anchor again adds nothing.
TEST(History, RecordBackForward) {
    ReadingHistory h;
    h.reset();
    EXPECT_FALSE(h.canGoBack());
    EXPECT_TRUE(h.recordContentsPage(0, 10, "", 0, 0));
    EXPECT_FALSE(h.recordContentsPage(0, 10, "", 0, 55)); // the same page: one entry
    EXPECT_EQ(h.at(0).scroll, 55);                        // but the place is kept
    EXPECT_TRUE(h.recordContentsPage(0, 10, "x", 0, 0));  // another anchor: a new entry
    EXPECT_TRUE(h.recordPageFile("a/b.htm", "", 77));
    EXPECT_FALSE(h.recordPageFile("a/b.htm", "", 0));
    EXPECT_EQ(h.count(), 3);
    EXPECT_TRUE(h.canGoBack());
    EXPECT_FALSE(h.canGoForward());

    const HistoryEntry* e = h.back(120);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->anchor, "x");
    EXPECT_EQ(e->scroll, 77);
    EXPECT_EQ(h.at(2).scroll, 120);
    EXPECT_TRUE(h.canGoForward());
    e = h.forward(5);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->isPageFile());
    // A page-file entry has start and contents entry both -1.
    EXPECT_EQ(e->start, -1);
    EXPECT_EQ(e->contentsEntry, -1);
    EXPECT_FALSE(h.forward(0));

    // Back, then a new page: the forward part goes.
    h.back(0);
    h.back(0);
    // A new page recorded at position 0 drops entries 1 and 2 before it is appended.
    EXPECT_TRUE(h.recordContentsPage(50, 60, "", 4, 0));
    EXPECT_EQ(h.count(), 2);
    EXPECT_FALSE(h.canGoForward());
    EXPECT_EQ(h.at(1).contentsEntry, 4);
}

TEST(History, DropsTheOldestAndKeepsLongTexts) {
    ReadingHistory h;
    // 252 pages into a history of 251: the oldest, start 0, is dropped and the position stays on
    // the last.
    for (int i = 0; i < 252; ++i)
        h.recordContentsPage(i, i + 1, "", i, 0);
    EXPECT_EQ(h.count(), 251);
    EXPECT_EQ(h.position(), 250);
    EXPECT_EQ(h.at(0).start, 1); // the first page went
    int backs = 0;
    // back stops returning entries at position 0, after 250 steps.
    while (h.back(0))
        ++backs;
    EXPECT_EQ(backs, 250);

    const std::string longName = std::string(200, 'p') + ".htm";
    const std::string longAnchor(100, 'a');
    h.reset();
    // A 204-byte name and a 100-byte anchor come back whole.
    h.recordPageFile(longName, longAnchor, 0);
    EXPECT_EQ(h.at(0).pageName, longName);
    EXPECT_EQ(h.at(0).anchor, longAnchor);
}
