// The bookmark file: records as read from whole and damaged files, appending and rewriting.
#include "bookmarks/bookmarkfile.h"
#include "platform/paths.h"
#include "support/testenv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<std::vector<std::string>> fields(const std::vector<Bookmark>& marks) {
    std::vector<std::vector<std::string>> out;
    for (const Bookmark& m : marks) out.push_back({m.name, m.chapter, m.location, m.position, m.book});
    return out;
}

} // namespace

TEST(BookmarkFile, Records) {
    using F = std::vector<std::vector<std::string>>;
    const struct {
        const char* what;
        std::string bytes;
        F expected;
    } rows[] = {
        {"empty file", "", {}},
        {"two records, CR LF", "a\r\nb\r\n3\r\n40\r\n1\r\nc\r\nd\r\nx.htm\r\n0\r\n1\r\n",
         {{"a", "b", "3", "40", "1"}, {"c", "d", "x.htm", "0", "1"}}},
        {"LF only, no end on the last line", "a\nb\n3\n40\n1", {{"a", "b", "3", "40", "1"}}},
        {"short last record kept, missing lines empty", "a\r\nb\r\n3\r\n40\r\n1\r\nc\r\nd\r\n",
         {{"a", "b", "3", "40", "1"}, {"c", "d", "", "", ""}}},
        {"empty lines are lines", "\r\n\r\n\r\n\r\n\r\n", {{"", "", "", "", ""}}},
        {"a CR inside a line stays", "a\rb\r\nc\r\n1\r\n2\r\n1\r\n", {{"a\rb", "c", "1", "2", "1"}}},
    };
    for (const auto& r : rows) EXPECT_EQ(fields(parseBookmarks(r.bytes)), r.expected) << r.what;
}

TEST(BookmarkFile, LongLineStaysWholeAndRecordsStayInStep) {
    const std::string longName(1 << 20, '\xE0');
    const std::string bytes = longName + "\r\nch\r\n5\r\n7\r\n1\r\nnext\r\nch2\r\n6\r\n8\r\n1\r\n";
    const std::vector<Bookmark> marks = parseBookmarks(bytes);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].name, longName);
    EXPECT_EQ(marks[1].name, "next");
    EXPECT_EQ(marks[1].position, "8");
    EXPECT_EQ(formatBookmarks(marks), bytes); // a rewrite gives back what was read
}

TEST(BookmarkFile, AppendAndRewrite) {
    TempDir dir;
    const std::string path = dir.file("bookmark2.txt");
    const Bookmark a{"a", "b", "3", "40", "1"};
    ASSERT_TRUE(appendBookmark(path, a)); // creates the file
    ASSERT_TRUE(appendBookmark(path, {"c", "d", "x.htm", "0", "1"}));
    EXPECT_EQ(dir.read("bookmark2.txt"), "a\r\nb\r\n3\r\n40\r\n1\r\nc\r\nd\r\nx.htm\r\n0\r\n1\r\n");

    // A file cut inside its last line: the new record still starts on a line of its own.
    dir.write("bookmark2.txt", "a\r\nb\r\n3\r\n40\r\n1\r\nc\r\nd");
    ASSERT_TRUE(appendBookmark(path, a));
    std::vector<Bookmark> marks;
    ASSERT_EQ(loadBookmarks(path, marks), BookmarkLoad::Read);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[1].chapter, "d");
    EXPECT_EQ(marks[1].location, "a"); // the damaged record takes the next lines, as the reader did

    // A file ending in a lone CR (cut between the two bytes of a line end): only the LF is added.
    dir.write("bookmark2.txt", "a\r\nb\r\n3\r\n40\r\n1\r");
    ASSERT_TRUE(appendBookmark(path, {"c", "d", "x.htm", "0", "1"}));
    EXPECT_EQ(dir.read("bookmark2.txt"), "a\r\nb\r\n3\r\n40\r\n1\r\nc\r\nd\r\nx.htm\r\n0\r\n1\r\n");
    ASSERT_TRUE(rewriteBookmarks(path, {a}));
    EXPECT_EQ(dir.read("bookmark2.txt"), "a\r\nb\r\n3\r\n40\r\n1\r\n");
    ASSERT_TRUE(rewriteBookmarks(path, {}));
    EXPECT_EQ(dir.read("bookmark2.txt"), "");
    ASSERT_EQ(loadBookmarks(path, marks), BookmarkLoad::Read);
    EXPECT_TRUE(marks.empty());
}

// Two readers on one user folder add bookmarks at the same moment: every one is kept, each
// process's in its order.
TEST(BookmarkFile, TwoProcessesAddingAtOnceLoseNothing) {
    TempDir dir;
    const std::string path = dir.file("bookmark2.txt");
    constexpr int kAdds = 200;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (const char* who : {"A", "B"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            char c;
            ::close(go[1]);
            if (::read(go[0], &c, 1) != 0) ::_exit(3); // both start when the pipe closes
            for (int i = 0; i < kAdds; ++i)
                if (!appendBookmark(path, {who, "ch", std::to_string(i), "0", "1"})) ::_exit(2);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<Bookmark> marks;
    ASSERT_EQ(loadBookmarks(path, marks), BookmarkLoad::Read);
    EXPECT_EQ(marks.size(), size_t(2 * kAdds));
    std::map<std::string, int> next;
    for (const Bookmark& m : marks) {
        EXPECT_EQ(m.chapter, "ch");
        EXPECT_EQ(m.location, std::to_string(next[m.name]++));
    }
    EXPECT_EQ(next["A"], kAdds);
    EXPECT_EQ(next["B"], kAdds);
}

TEST(BookmarkFile, MissingAndUnreadable) {
    TempDir dir;
    std::vector<Bookmark> marks;
    EXPECT_EQ(loadBookmarks(dir.file("bookmark2.txt"), marks), BookmarkLoad::Missing);
    std::filesystem::create_directory(dir.file("dir.txt")); // not a file: not written over
    EXPECT_EQ(loadBookmarks(dir.file("dir.txt"), marks), BookmarkLoad::Failed);
    EXPECT_FALSE(appendBookmark(dir.file("dir.txt"), {}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("dir.txt")));

    // Other files that are there but cannot be read: neither is written over.
    ASSERT_EQ(::mkfifo(dir.file("pipe.txt").c_str(), 0644), 0);
    dir.write("huge.txt", "a\r\nb\r\n0\r\n0\r\n1\r\n");
    std::filesystem::resize_file(dir.file("huge.txt"), kMaxWholeFile + 1); // sparse
    dir.write("locked.txt", "a\r\nb\r\n0\r\n0\r\n1\r\n");
    ::chmod(dir.file("locked.txt").c_str(), 0);
    for (const char* name : {"pipe.txt", "huge.txt", "locked.txt"}) {
        const std::string path = dir.file(name);
        if (std::string(name) == "locked.txt" && ::access(path.c_str(), R_OK) == 0)
            continue; // the superuser reads it anyway
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        EXPECT_EQ(loadBookmarks(path, marks), BookmarkLoad::Failed) << name;
        EXPECT_FALSE(appendBookmark(path, {})) << name;
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << name;
        EXPECT_EQ(after.st_size, before.st_size) << name;
        EXPECT_EQ(after.st_mtime, before.st_mtime) << name;
    }
}

TEST(BookmarkFile, OneLine) {
    EXPECT_EQ(oneLine("a\r\nb\nc"), "a  b c");
    EXPECT_EQ(oneLine("plain"), "plain");
}
