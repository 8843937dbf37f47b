/*
 * Checks how paths in the reader's form (Windows-1251 bytes, backslashes, drive letters, any
 * letter case) are mapped onto native UTF-8 files, component by component, matching case without
 * regard to case, Cyrillic included. The same resolution backs the readability and existence
 * checks and the atomic write, which are tested here against missing files, folders, permissions
 * and a forced mid-write failure. The last test changes a folder right after a look-up and expects
 * the next look-up to see the change, both for a folder changed just now and for one whose
 * modification time was set back.
 */
#include "platform/paths.h"
#include "platform/text.h"
#include "support/testenv.h"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A small book folder on disk with mixed-case Latin and Cyrillic names.
struct BookFolder {
    TempDir dir;
    std::string root1251; // the folder in the reader's form, ending with a backslash
    BookFolder() {
        dir.write("Book/ebook.ini", "[Description]\r\n");
        dir.write("Book/image/pic.gif", "GIF89a");
        dir.write("Book/out/tree/p1.htm", "<p>1</p>");
        dir.write("Book/Глава/Файл.htm", "<p>2</p>");
        dir.write("Book/ёлка.txt", "x");
        dir.write("Book/Ж№№№№№№", "x"); // 20 bytes in UTF-8 for 7 in Windows-1251
        // With true, readerPath adds the trailing backslash, so relative reader paths can simply
        // be appended.
        root1251 = readerPath(dir.path(), true);
    }
    // The expected native path: the temporary folder, a slash and the names in UTF-8.
    std::string native(std::string_view rel) const { return dir.path() + "/" + std::string(rel); }
};

} // namespace

TEST(Paths, ResolvesReaderPathsToNativeFiles) {
    BookFolder book;
    struct Row {
        const char* what;
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"exact names", "Book\\image\\pic.gif", "Book/image/pic.gif"},
        {"Latin in other case", "BOOK\\IMAGE\\PIC.GIF", "Book/image/pic.gif"},
        {"Cyrillic in other case", "book\\ГЛАВА\\файл.HTM", "Book/Глава/Файл.htm"},
        {"Ё matches ё", "Book\\ЁЛКА.TXT", "Book/ёлка.txt"},
        {"a name mostly of three-byte characters", "Book\\ж№№№№№№", "Book/Ж№№№№№№"},
        {"doubled backslashes", "Book\\\\out\\\\tree\\\\p1.htm", "Book/out/tree/p1.htm"},
        {"slashes and dots", "Book/./out//tree/./p1.htm", "Book/out/tree/p1.htm"},
        {"missing components kept as written", "BOOK\\out\\New\\Файл.TXT", "Book/out/New/Файл.TXT"},
        {"missing component right under the folder", "Nothing\\Here.txt", "Nothing/Here.txt"},
        {"folder with trailing separator", "book\\OUT\\tree\\", "Book/out/tree/"},
    };
    // The s suffix keeps the embedded NUL in the string; nativePath stops there, so the "..\image"
    // after it is ignored.
    EXPECT_EQ(nativePath(book.root1251 + "book\\ebook.ini\0\\..\\image"s),
              book.native("Book/ebook.ini"))
        << "a NUL ends the path";
    for (const Row& r : rows)
        EXPECT_EQ(nativePath(book.root1251 + w1251(r.in)), book.native(r.out)) << r.what;
}

TEST(Paths, WholeLowerCasedFolderStillResolves) {
    // The reader lower-cases a book folder in place before using it.
    BookFolder book;
    // Even the temporary folder's own part of the path is lower-cased, so matching has to work
    // above the book folder too.
    const std::string lowered = lowerCp1251(book.root1251 + w1251("Book\\Глава\\"));
    EXPECT_EQ(nativePath(lowered + w1251("файл.htm")), book.native("Book/Глава/Файл.htm"));
    EXPECT_TRUE(isReadable(lowered + w1251("ФАЙЛ.HTM")));
}

TEST(Paths, RelativePathsResolveFromTheCurrentFolder) {
    BookFolder book;
    const fs::path previous = fs::current_path();
    // The current folder is set back at the end; EXPECT failures do not return early, so this
    // always runs.
    fs::current_path(book.dir.path());
    // A relative input gives a relative result with the real case of each name.
    EXPECT_EQ(nativePath("BOOK\\IMAGE\\PIC.GIF"), "Book/image/pic.gif");
    EXPECT_TRUE(isReadable("book\\ebook.ini"));
    fs::current_path(previous);
}

TEST(Paths, DriveLettersMapUnderTheDriveRoot) {
    const std::string root = driveRoot();
    ASSERT_FALSE(root.empty());
    // A drive letter becomes a lower-case folder under driveRoot; names that do not exist there
    // are kept as written.
    EXPECT_EQ(nativePath("c:\\talmaran\\download\\"), root + "/c/talmaran/download/");
    EXPECT_EQ(nativePath("D:\\x.txt"), root + "/d/x.txt");
    // Once these folders exist, the same path written in other case resolves to their real names.
    fs::create_directories(root + "/c/Talmaran/Download");
    EXPECT_EQ(nativePath("C:\\TALMARAN\\download\\book.lzh"),
              root + "/c/Talmaran/Download/book.lzh");
    EXPECT_TRUE(folderExists("c:\\talmaran\\"));
    // Removes the folders created above so other tests see the drive root as before.
    fs::remove_all(root + "/c/Talmaran");
}

TEST(Paths, ReadableExistsAndFolder) {
    BookFolder book;
    const std::string ini = book.root1251 + "BOOK\\EBOOK.INI";
    const std::string folder = book.root1251 + "book\\image";
    const std::string missing = book.root1251 + "book\\none.ini";
    EXPECT_TRUE(isReadable(ini));
    EXPECT_TRUE(fileExists(ini));
    EXPECT_FALSE(folderExists(ini));
    // A folder is not readable as a file and not a file, but folderExists accepts it when written
    // with a trailing backslash.
    EXPECT_FALSE(isReadable(folder));
    EXPECT_FALSE(fileExists(folder));
    EXPECT_TRUE(folderExists(folder + "\\"));
    EXPECT_FALSE(isReadable(missing));
    EXPECT_FALSE(fileExists(missing));
    EXPECT_FALSE(folderExists(missing));
    EXPECT_FALSE(isReadable(""));
    // Deleted under the reader's feet: nothing may be cached.
    fs::remove(book.native("Book/ebook.ini"));
    // Right after the file is removed the answer must change.
    EXPECT_FALSE(isReadable(ini));
    // Only when not running as root, whose access ignores permission bits, does a file with mode 0
    // really become unreadable.
    if (geteuid() != 0) {
        book.dir.write("Book/locked.ini", "x");
        chmod(book.native("Book/locked.ini").c_str(), 0);
        EXPECT_FALSE(isReadable(book.root1251 + "book\\locked.ini"));
    }
}

TEST(Paths, ReaderPathConvertsBack) {
    EXPECT_EQ(readerPath("/data/Книги"), w1251("/data/Книги"));
    EXPECT_EQ(readerPath("/data/Книги", true), w1251("/data/Книги\\"));
    // A path that already ends in a separator gets no backslash added.
    EXPECT_EQ(readerPath("/data/", true), "/data/");
}

TEST(Paths, ReadAndAtomicWriteRoundTrip) {
    TempDir dir;
    const std::string base = readerPath(dir.path(), true);
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    // Every byte value once, then 200000 more bytes, so the contents travel unchanged and are not
    // small.
    bytes += std::string(200000, 'x');
    ASSERT_TRUE(writeFileAtomic(base + w1251("Файл.bin"), bytes));
    std::string back;
    // Read back through a name in other case.
    ASSERT_TRUE(readFile(base + w1251("ФАЙЛ.BIN"), back));
    EXPECT_EQ(back, bytes);
    // Replacing keeps a single file (no temporary left behind) and the file's permissions.
    chmod(dir.file("Файл.bin").c_str(), 0600);
    ASSERT_TRUE(writeFileAtomic(base + w1251("файл.bin"), "short"));
    EXPECT_EQ(dir.read("Файл.bin"), "short");
    // Exactly one entry remains in the folder after replacing the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    struct stat st;
    ASSERT_EQ(stat(dir.file("Файл.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_FALSE(readFile(base + "missing.bin", back));
    // A failed read leaves the output empty.
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(readFile(base, back)); // a folder
    EXPECT_FALSE(writeFileAtomic(base + "no\\such\\folder\\f.txt", "x"));
    // Writing to a path that names a folder also fails.
    EXPECT_FALSE(writeFileAtomic(base, "x"));
}

TEST(Paths, FailedWriteLeavesTheOldFileIntact) {
    TempDir dir;
    dir.write("keep.txt", "old contents");
    const std::string path = readerPath(dir.path(), true) + "keep.txt";
    // A child process whose file size limit makes the write fail half-way (a full disk).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, writing past the size limit makes the write call fail instead of
        // killing the child.
        signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes is far below the 100000 the child tries to write, so the write fails
        // part-way.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit ends the child without running the parent's exit handlers; status 0 means the
        // failure was reported, 1 that it was reported as success.
        _exit(writeFileAtomic(path, std::string(100000, 'n')) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The child must have exited normally, not been killed by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as success";
    EXPECT_EQ(dir.read("keep.txt"), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

namespace {

// Makes a folder's or file's contents look old, as a book installed long ago: what was read of
// it may then be kept.
void ageModificationTime(const std::string& native) {
    // UTIME_OMIT leaves the access time alone; the modification time is set to an hour ago.
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, native.c_str(), times, 0), 0);
}

} // namespace

TEST(Paths, AChangedFolderIsListedAgainAtOnce) {
    BookFolder book;
    const std::string page = book.root1251 + "BOOK\\OUT\\TREE\\P2.HTM";
    const std::string tree = book.native("Book/out/tree");
    // Each change right after a look-up: in a folder changed just now, and in an old one whose
    // listing is kept.
    for (const bool aged : {false, true}) {
        SCOPED_TRACE(aged ? "old folder" : "folder changed just now");
        if (aged) ageModificationTime(tree);
        // P2.HTM does not exist yet, so it is kept as written.
        EXPECT_EQ(nativePath(page), book.native("Book/out/tree/P2.HTM")); // missing: as written
        book.dir.write("Book/out/tree/p2.htm", "<p>2</p>");
        EXPECT_EQ(nativePath(page), book.native("Book/out/tree/p2.htm")) << "a new file";
        // Writing the file updated the folder's time, so in the aged pass the folder is set back
        // again before the next look-up.
        if (aged) ageModificationTime(tree);
        EXPECT_EQ(nativePath(page), book.native("Book/out/tree/p2.htm"));
        fs::rename(book.native("Book/out/tree/p2.htm"), book.native("Book/out/tree/Page2.htm"));
        // After the rename the old name no longer matches, while the new name is found at once.
        EXPECT_EQ(nativePath(page), book.native("Book/out/tree/P2.HTM")) << "a renamed file";
        EXPECT_EQ(nativePath(book.root1251 + "book\\out\\tree\\PAGE2.HTM"),
                  book.native("Book/out/tree/Page2.htm"));
        // Removed so the second pass starts from the same files.
        fs::remove(book.native("Book/out/tree/Page2.htm"));
    }
    // A folder replaced by another of the same name (a book installed again).
    ageModificationTime(tree);
    EXPECT_EQ(nativePath(book.root1251 + "BOOK\\OUT\\TREE\\P1.HTM"), tree + "/p1.htm");
    fs::rename(tree, book.native("Book/out/old"));
    book.dir.write("Book/out/tree/P1.htm", "<p>new</p>");
    ageModificationTime(tree);
    // The new folder has the same path and a modification time set back like the old one, yet the
    // new file's real name P1.htm is returned.
    EXPECT_EQ(nativePath(book.root1251 + "BOOK\\OUT\\TREE\\p1.htm"), tree + "/P1.htm");
}
