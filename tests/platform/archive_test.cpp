// Expanding archives made by the command-line archiver at test time, and hostile ones made from
// them by rewriting their headers.
#include "lhafixture.h"
#include "platform/archive.h"

#include "support/testenv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Every file under a folder (relative names), to see that nothing was left behind.
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec))
        out.push_back(fs::relative(it->path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

struct Fixture {
    TempDir dir;
    std::string src = dir.file("src");
    std::string archive = dir.file("book.lzh");
    std::string target = dir.file("down/book/7");
    Fixture() {
        dir.write("src/ebook.ini", "[Description]\r\nRegKey=Demo\r\n");
        dir.write("src/base/contents.txt", std::string(5000, 'x') + "\n");
        dir.write("src/out/tree/p1.htm", "<html>one</html>");
        dir.write("src/user/keep.txt", "from archive");
    }
};

} // namespace

TEST(Archive, ExpandsStoredPathsIntoNewFolders) {
    Fixture f;
    ASSERT_TRUE(makeLha(f.src, {"ebook.ini", "base/contents.txt", "out/tree/p1.htm"}, f.archive));
    const ArchiveResult r = expandArchive(f.archive, f.target);
    ASSERT_TRUE(r) << int(r.error) << " " << r.entry;
    EXPECT_EQ(r.files, 3u);
    EXPECT_EQ(f.dir.read("down/book/7/base/contents.txt"), f.dir.read("src/base/contents.txt"));
    EXPECT_EQ(f.dir.read("down/book/7/out/tree/p1.htm"), "<html>one</html>");
    // Nothing but the book beside it: the temporary folder went.
    EXPECT_EQ(listing(f.dir.file("down/book")),
              (std::vector<std::string>{"7", "7/base", "7/base/contents.txt", "7/ebook.ini",
                                        "7/out", "7/out/tree", "7/out/tree/p1.htm"}));
}

TEST(Archive, ReplacingABookKeepsTheNamedFoldersOfTheOldOne) {
    Fixture f;
    ASSERT_TRUE(makeLha(f.src, {"ebook.ini", "base/contents.txt"}, f.archive));
    ASSERT_TRUE(expandArchive(f.archive, f.target));
    f.dir.write("down/book/7/user/bookmark2.txt", "mine");
    f.dir.write("down/book/7/stale.txt", "old");
    ASSERT_TRUE(expandArchive(f.archive, f.target, {"user"}));
    EXPECT_EQ(f.dir.read("down/book/7/user/bookmark2.txt"), "mine");
    EXPECT_FALSE(fs::exists(f.dir.file("down/book/7/stale.txt")));
    EXPECT_EQ(listing(f.dir.file("down/book")).size(), 6u); // 7, base, contents, ini, user, bm
}

TEST(Archive, HostileArchivesInstallNothing) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> damage; // archive bytes -> hostile bytes
        ArchiveError expected;
    };
    const std::vector<Case> cases = {
        {"parent folder",
         [](const std::string& a) {
             return renameEntries(a, {{"base\\contents.txt", "../../evil.txt"}});
         },
         ArchiveError::Unsafe},
        {"parent folder deeper",
         [](const std::string& a) {
             return renameEntries(a, {{"base\\contents.txt", "base/../../../x"}});
         },
         ArchiveError::Unsafe},
        {"backslash parent",
         [](const std::string& a) {
             return renameEntries(a, {{"base\\contents.txt", "..\\..\\evil.txt"}});
         },
         ArchiveError::Unsafe},
        {"absolute name",
         [](const std::string& a) {
             return renameEntries(a, {{"base\\contents.txt", "/tmp/evil.txt"}});
         },
         ArchiveError::Unsafe},
        {"drive name",
         [](const std::string& a) {
             return renameEntries(a, {{"base\\contents.txt", "c:\\evil.txt"}});
         },
         ArchiveError::Unsafe},
        {"symbolic link",
         [](const std::string& a) {
             return renameEntries(a, {{"base\\contents.txt", "lnk|/etc/passwd"}}, true);
         },
         ArchiveError::Unsafe},
        {"bomb: entries claim gigabytes",
         [](const std::string& a) { return claimSizes(a, 0xF0000000u); }, ArchiveError::TooLarge},
        {"truncated in an entry's data",
         [](const std::string& a) { return a.substr(0, a.size() - 40); }, ArchiveError::Damaged},
        {"truncated between entries",
         [](const std::string& a) { return a.substr(0, entryEnd(a, 1)); }, ArchiveError::Damaged},
        {"truncated in a header",
         [](const std::string& a) { return a.substr(0, entryEnd(a, 1) + 10); },
         ArchiveError::Damaged},
        {"changed byte in data", [](const std::string& a) { return flipDataByte(a, 1); },
         ArchiveError::Damaged},
        {"not an archive", [](const std::string&) { return std::string("hello, world\n"); },
         ArchiveError::Damaged},
        {"empty file", [](const std::string&) { return std::string(); }, ArchiveError::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        ASSERT_TRUE(
            makeLha(f.src, {"ebook.ini", "base/contents.txt", "out/tree/p1.htm"}, f.archive, "z0"));
        f.dir.write("book.lzh", c.damage(f.dir.read("book.lzh")));
        // An installed book under the target stays as it was.
        f.dir.write("down/book/7/ebook.ini", "old book");
        const ArchiveResult r = expandArchive(f.archive, f.target, {"user"});
        EXPECT_EQ(r.error, c.expected) << r.entry;
        EXPECT_EQ(listing(f.dir.file("down")),
                  (std::vector<std::string>{"book", "book/7", "book/7/ebook.ini"}));
        EXPECT_EQ(f.dir.read("down/book/7/ebook.ini"), "old book");
        EXPECT_FALSE(fs::exists(f.dir.file("evil.txt")));
    }
}

TEST(Archive, LeftoversOfAKilledExpansionAreRemoved) {
    Fixture f;
    ASSERT_TRUE(makeLha(f.src, {"ebook.ini"}, f.archive));
    f.dir.write("down/book/.7.part-abcdef/base/half.txt", "half");
    ASSERT_TRUE(expandArchive(f.archive, f.target));
    EXPECT_EQ(listing(f.dir.file("down/book")), (std::vector<std::string>{"7", "7/ebook.ini"}));
}

TEST(Archive, TotalBeyondTheLimitIsRefused) {
    Fixture f;
    ASSERT_TRUE(makeLha(f.src, {"ebook.ini", "base/contents.txt"}, f.archive));
    ArchiveLimits limits;
    limits.maxTotalBytes = 4000; // the contents file alone has 5001 bytes
    EXPECT_EQ(expandArchive(f.archive, f.target, {}, limits).error, ArchiveError::TooLarge);
    EXPECT_FALSE(fs::exists(f.target));
}
