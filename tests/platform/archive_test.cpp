// Expanding archives made by the command-line archiver at test time, and hostile ones made from
// them by rewriting their headers.
#include "lhafixture.h"
#include "platform/archive.h"

#include "support/testenv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Every file under a folder (relative names), to see that nothing was left behind.
std::vector<std::string> listing(const std::string& dir) {
    // Errors end the walk quietly, so a folder that is missing or unreadable gives an empty or
    // partial listing instead of throwing.
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec))
        out.push_back(fs::relative(it->path(), dir).string());
    // Sorting makes the result independent of the order the directory walk returns entries, so
    // tests can compare whole vectors.
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets a fresh temporary folder holding a source tree to archive, the archive's path and
// a target whose parent folders don't exist yet.
struct Fixture {
    TempDir dir;
    std::string src = dir.file("src");
    std::string archive = dir.file("book.lzh");
    std::string target = dir.file("down/book/7");
    Fixture() {
        // CRLF line ends and a 5000-byte file give the archiver real content to compress; the
        // limit test relies on that file being 5001 bytes with its newline.
        dir.write("src/ebook.ini", "[Description]\r\nRegKey=Demo\r\n");
        dir.write("src/base/contents.txt", std::string(5000, 'x') + "\n");
        dir.write("src/out/tree/p1.htm", "<html>one</html>");
        dir.write("src/user/keep.txt", "from archive");
    }
};

} // namespace

// A first expansion must create every missing folder on the way to the target and leave no working
// folder beside it.
TEST(Archive, ExpandsStoredPathsIntoNewFolders) {
    Fixture f;
    // Only three of the four source files are archived, so user/keep.txt must not appear in the
    // result.
    ASSERT_TRUE(makeLha(f.src, {"ebook.ini", "base/contents.txt", "out/tree/p1.htm"}, f.archive));
    const ArchiveResult r = expandArchive(f.archive, f.target);
    // On failure the error code and the offending entry name are printed to help locate the cause.
    ASSERT_TRUE(r) << int(r.error) << " " << r.entry;
    EXPECT_EQ(r.files, 3u);
    EXPECT_EQ(f.dir.read("down/book/7/base/contents.txt"), f.dir.read("src/base/contents.txt"));
    EXPECT_EQ(f.dir.read("down/book/7/out/tree/p1.htm"), "<html>one</html>");
    // Nothing but the book beside it: the temporary folder went.
    EXPECT_EQ(listing(f.dir.file("down/book")),
              (std::vector<std::string>{"7", "7/base", "7/base/contents.txt", "7/ebook.ini",
                                        "7/out", "7/out/tree", "7/out/tree/p1.htm"}));
}

// The third argument names folders whose existing files survive a replacement: the reader's copy
// wins on a clash, and files only the archive has are added.
TEST(Archive, ReplacingABookMergesTheReadersFilesIntoIt) {
    Fixture f;
    // Every archive brings a user folder of its own, here with a file the reader also has.
    f.dir.write("src/user/bookmark2.txt", "from archive");
    ASSERT_TRUE(makeLha(f.src,
                        {"ebook.ini", "base/contents.txt", "user/keep.txt", "user/bookmark2.txt"},
                        f.archive));
    ASSERT_TRUE(expandArchive(f.archive, f.target));
    // These writes simulate a reader changing an installed book: one file clashes with the
    // archive, one is new in a new subfolder, and one sits outside the kept folder.
    f.dir.write("down/book/7/user/bookmark2.txt", "mine");
    f.dir.write("down/book/7/user/reports/exam1.htm", "my exam");
    f.dir.write("down/book/7/stale.txt", "old");
    ASSERT_TRUE(expandArchive(f.archive, f.target, {"user"}));
    EXPECT_EQ(f.dir.read("down/book/7/user/bookmark2.txt"), "mine");        // the reader's wins
    EXPECT_EQ(f.dir.read("down/book/7/user/reports/exam1.htm"), "my exam"); // kept, in its folder
    EXPECT_EQ(f.dir.read("down/book/7/user/keep.txt"), "from archive");     // what they lacked
    EXPECT_FALSE(fs::exists(f.dir.file("down/book/7/stale.txt")));
    // Nine entries are 7, ebook.ini, base, contents.txt, user, keep.txt, bookmark2.txt, reports
    // and exam1.htm; stale.txt is gone and no working folder remains.
    EXPECT_EQ(listing(f.dir.file("down/book")).size(), 9u);
}

// The fifth argument is a check that sees the staged folder before the swap; returning false must
// abort with Refused and leave the installed book untouched.
TEST(Archive, ARefusedBookLeavesTheOldOneAndAWorkingFolderFollowsTheSwap) {
    Fixture f;
    ASSERT_TRUE(makeLha(f.src, {"ebook.ini", "base/contents.txt"}, f.archive));
    ASSERT_TRUE(expandArchive(f.archive, f.target));
    f.dir.write("down/book/7/ebook.ini", "old book");
    const std::vector<std::string> before = listing(f.target);
    std::string seen;
    const ArchiveResult refused =
        expandArchive(f.archive, f.target, {"user"}, {}, [&](const std::string& staged) {
            // Only the staged folder's parent is recorded, which shows staging happens beside the
            // target rather than elsewhere.
            seen = fs::path(staged).parent_path().string();
            return false;
        });
    EXPECT_EQ(refused.error, ArchiveError::Refused);
    EXPECT_EQ(seen, f.dir.file("down/book"));
    EXPECT_EQ(listing(f.target), before);
    EXPECT_EQ(f.dir.read("down/book/7/ebook.ini"), "old book");
    // The listing of down/book is the target's own entries each prefixed with "7/", plus "7"
    // itself; one more than before means no staged folder was left.
    EXPECT_EQ(listing(f.dir.file("down/book")).size(), before.size() + 1); // nothing beside it

    // The process works inside the book that is replaced: it ends up in the new one.
    const fs::path previous = fs::current_path();
    // The working directory is moved inside the book that will be replaced, to check that it ends
    // up in the new copy after the swap.
    fs::current_path(f.dir.file("down/book/7/base"));
    const ArchiveResult r = expandArchive(f.archive, f.target, {"user"});
    std::error_code ec;
    const fs::path now = fs::current_path(ec);
    // A file is written through the absolute path of the new book and then looked up relative to
    // the working directory; finding it proves the process now sits in the new folder and not in a
    // removed one.
    std::ofstream(f.dir.file("down/book/7/base/written-here.txt")).put('x');
    const bool live = fs::exists("written-here.txt");
    // The old working directory is restored before any ASSERT can return early, so a failure does
    // not leave the process inside the temporary folder.
    fs::current_path(previous);
    ASSERT_TRUE(r);
    EXPECT_FALSE(ec);
    EXPECT_EQ(now.string(), f.dir.file("down/book/7/base"));
    EXPECT_TRUE(live);
}

// Each case damages a freshly made archive and expects a specific error, with the old book
// untouched and nothing new written anywhere under down.
TEST(Archive, HostileArchivesInstallNothing) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> damage; // archive bytes -> hostile bytes
        ArchiveError expected;
    };
    // Names are rewritten in the header, with backslash separators as the archiver stores them, so
    // only the entry's path changes while its data stays valid.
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
        {"a header that starts with a zero byte",
         [](const std::string& a) {
             std::string b = a;
             // The first header byte after entry 0 is zeroed, so the second entry's header begins
             // with a zero byte.
             b[entryEnd(a, 0)] = 0;
             return b;
         },
         ArchiveError::Damaged},
        {"unknown method, checksum made good",
         [](const std::string& a) { return setMethod(a, 1, "-lx5-"); }, ArchiveError::Damaged},
        {"end marker missing", [](const std::string& a) { return a.substr(0, a.size() - 1); },
         ArchiveError::Damaged},
        {"bytes after the end marker",
         [](const std::string& a) { return a + std::string(1, '\0'); }, ArchiveError::Damaged},
        {"a file and a folder of one name",
         [](const std::string& a) {
             // Renaming ebook.ini to base makes a file entry collide with the base folder that
             // contents.txt needs.
             return renameEntries(a, {{"ebook.ini", "base"}});
         },
         ArchiveError::Damaged},
        {"not an archive", [](const std::string&) { return std::string("hello, world\n"); },
         ArchiveError::Damaged},
        {"empty file", [](const std::string&) { return std::string(); }, ArchiveError::Damaged},
    };
    // SCOPED_TRACE tags every failure with the case's name, and a new Fixture per case keeps one
    // case's leftovers from hiding another's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        ASSERT_TRUE(
            makeLha(f.src, {"ebook.ini", "base/contents.txt", "out/tree/p1.htm"}, f.archive, "z0"));
        // f.archive is the same file as book.lzh in the fixture folder, so this overwrites the
        // archive in place with the damaged bytes.
        f.dir.write("book.lzh", c.damage(f.dir.read("book.lzh")));
        // An installed book under the target stays as it was.
        f.dir.write("down/book/7/ebook.ini", "old book");
        const ArchiveResult r = expandArchive(f.archive, f.target, {"user"});
        EXPECT_EQ(r.error, c.expected) << r.entry;
        // Comparing the whole tree under down catches staged folders, partial targets and escaped
        // files such as down/evil.txt in one check.
        EXPECT_EQ(listing(f.dir.file("down")),
                  (std::vector<std::string>{"book", "book/7", "book/7/ebook.ini"}));
        EXPECT_EQ(f.dir.read("down/book/7/ebook.ini"), "old book");
        // This covers the temporary folder's root, which the listing of down cannot see.
        EXPECT_FALSE(fs::exists(f.dir.file("evil.txt")));
    }
}

// Every byte of every header (the end marker's too) changed in turn: an archive either refuses,
// leaving nothing, or expands to exactly the files it was made from. A damaged header never
// yields a book with a file missing or renamed.
TEST(Archive, NoSingleByteHeaderDamageExpandsToOtherFiles) {
    // Each of the three LHA header levels is tried, since each lays its headers out differently.
    for (const char* level : {"0", "1", "2"}) {
        Fixture f;
        // An empty file adds an entry with no data, a case the single-byte damage must also cover.
        f.dir.write("src/empty.txt", "");
        ASSERT_TRUE(makeLha(f.src,
                            {"ebook.ini", "base/contents.txt", "empty.txt", "out/tree/p1.htm"},
                            f.archive, level));
        const std::string good = f.dir.read("book.lzh");
        ASSERT_TRUE(expandArchive(f.archive, f.dir.file("good")));
        std::vector<std::string> want;
        // Folders map to "/" and files to their contents, so a folder and an empty file of one
        // name never compare equal.
        for (const std::string& name : listing(f.dir.file("good")))
            want.push_back(name + "=" +
                           (fs::is_regular_file(f.dir.file("good/" + name))
                                ? f.dir.read("good/" + name)
                                : std::string("/")));
        const auto spans = headerSpans(good);
        ASSERT_GE(spans.size(), 5u) << level; // four entries and the end marker
        int refused = 0, same = 0;
        for (const auto& [start, length] : spans)
            for (size_t at = start; at < start + length; ++at)
                for (const int change : {0x01, 0x80, 0x100}) {
                    std::string bad = good;
                    const uint8_t was = uint8_t(bad[at]);
                    const uint8_t to = change == 0x100 ? 0 : was ^ change;
                    // Zeroing a byte already zero (was = 0x00, change 0x100, to = 0) would test
                    // the good archive again, so it is skipped.
                    if (to == was) continue;
                    bad[at] = char(to);
                    SCOPED_TRACE(std::string("level ") + level + ", byte " + std::to_string(at) +
                                 " to " + std::to_string(to));
                    f.dir.write("bad.lzh", bad);
                    const std::string target = f.dir.file("t");
                    const ArchiveResult r = expandArchive(f.dir.file("bad.lzh"), target);
                    if (!r) {
                        ++refused;
                        ASSERT_FALSE(fs::exists(target));
                        continue;
                    }
                    ++same;
                    std::vector<std::string> got;
                    for (const std::string& name : listing(target))
                        got.push_back(name + "=" +
                                      (fs::is_regular_file(target + "/" + name)
                                           ? f.dir.read("t/" + name)
                                           : std::string("/")));
                    // Any expansion that succeeds must give exactly the original names and
                    // contents; ASSERT stops at the first mismatch so the trace names that byte.
                    ASSERT_EQ(got, want);
                    fs::remove_all(target);
                }
        // At least one refusal shows the damage actually reached the parser's checks and not only
        // bytes it ignores.
        EXPECT_GT(refused, 0);
        std::printf("level %s: %d damaged copies refused, %d expanded to the same files\n", level,
                    refused, same);
    }
}

TEST(Archive, LeftoversOfAKilledExpansionAreRemoved) {
    Fixture f;
    ASSERT_TRUE(makeLha(f.src, {"ebook.ini"}, f.archive));
    // A .part folder named after this target is a leftover of a killed expansion, and a plain
    // expansion of the same target removes it.
    f.dir.write("down/book/.7.part-abcdef/base/half.txt", "half");
    ASSERT_TRUE(expandArchive(f.archive, f.target));
    EXPECT_EQ(listing(f.dir.file("down/book")), (std::vector<std::string>{"7", "7/ebook.ini"}));
    // Those of other targets go only when the caller says it holds the folder's lock.
    f.dir.write("down/book/.12.part-x1y2z3/a.txt", "half");
    f.dir.write("down/book/.13.old-x1y2z3/a.txt", "old");
    f.dir.write("down/book/.hidden.txt", "not ours");
    ASSERT_TRUE(expandArchive(f.archive, f.target));
    EXPECT_TRUE(fs::exists(f.dir.file("down/book/.12.part-x1y2z3")));
    // Called directly, it removes the .part and .old leftovers of every target but leaves other
    // hidden files such as .hidden.txt.
    removeExpansionLeftovers(f.dir.file("down/book"));
    EXPECT_EQ(listing(f.dir.file("down/book")),
              (std::vector<std::string>{".hidden.txt", "7", "7/ebook.ini"}));
}

TEST(Archive, TotalBeyondTheLimitIsRefused) {
    Fixture f;
    ASSERT_TRUE(makeLha(f.src, {"ebook.ini", "base/contents.txt"}, f.archive));
    ArchiveLimits limits;
    // 5000 'x' characters plus a newline make 5001 bytes, so this file alone goes past the
    // 4000-byte limit.
    limits.maxTotalBytes = 4000; // the contents file alone has 5001 bytes
    EXPECT_EQ(expandArchive(f.archive, f.target, {}, limits).error, ArchiveError::TooLarge);
    // A refusal for size must happen before the target folder is created.
    EXPECT_FALSE(fs::exists(f.target));
}
