// Files in the wrong shape where the reader expects a book or settings file: named pipes, sparse
// files of hundreds of gigabytes, files it may not read, symbolic links, INI files with a lone CR,
// two processes writing one INI file.
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "reading/contents.h"
#include "search/bookfile.h"
#include "search/pindex.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A call that blocks for ever ends the test process instead of hanging the run.
struct Deadline {
    // alarm's SIGALRM ends the process by default, so a blocked call fails the run instead of
    // hanging it. The destructor cancels the alarm.
    explicit Deadline(unsigned seconds) { ::alarm(seconds); }
    ~Deadline() { ::alarm(0); }
};

void makePipe(const std::string& native) {
    fs::create_directories(fs::path(native).parent_path());
    // ASSERT in a void helper leaves only the helper; the calling test goes on.
    ASSERT_EQ(::mkfifo(native.c_str(), 0666), 0);
}

void makeSparse(const std::string& native, uint64_t size) {
    fs::create_directories(fs::path(native).parent_path());
    std::ofstream(native, std::ios::binary);
    // Extending the empty file gives a file of any size on disk almost at once.
    fs::resize_file(fs::path(native), size); // creates no blocks
}

// Runs f in a child process as an unprivileged user (the tests may run as root, who reads every
// file); returns the child's exit code.
template <class F> int asNobody(F f) {
    // Exit codes: 90 means the user could not be dropped, 99 means the child ended by a signal.
    // Anything else is the code f returned.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group changes first, since after setuid the process can no longer change its group.
        // 65534 is used as both user and group id.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        ::_exit(f());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

std::string slurp(const std::string& native) {
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(HostileFiles, ConfinedPathsStayInTheFolder) {
    TempDir dir;
    dir.write("book/out/tree/a/page.htm", "x");
    dir.write("secret.txt", "secret");
    // Three links: one leads out to the secret file, one stays inside the book, and one is a
    // folder link back to dir.
    fs::create_symlink(dir.file("secret.txt"), dir.file("book/out/tree/a/link.htm"));
    fs::create_symlink(dir.file("book/out/tree/a/page.htm"), dir.file("book/out/tree/inner.htm"));
    fs::create_symlink(dir.path(), dir.file("book/out/tree/up"));
    // Rows are joined to book as they are, with no separator added.
    const std::string book = readerPath(dir.file("book"), true);
    struct Row {
        const char* what;
        std::string name;
        bool inside;
    };
    const Row rows[] = {
        {"a page in a sub-folder", "out\\tree\\a\\page.htm", true},
        {"slashes", "out/tree/a/page.htm", true},
        {"a file not there yet", "out\\tree\\new\\x.htm", true},
        {"dot-dot that stays inside", "out\\tree\\a\\..\\a\\page.htm", true},
        {"dot-dot out of the book", "out\\tree\\..\\..\\..\\secret.txt", false},
        {"dot-dot out through a missing folder", "out\\nothing\\..\\..\\..\\secret.txt", false},
        {"a link inside that leads out", "out\\tree\\a\\link.htm", false},
        {"a link inside that stays inside", "out\\tree\\inner.htm", true},
        {"a folder link that leads out", "out\\tree\\up\\secret.txt", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(confinedPath(book, book + r.name).empty(), !r.inside) << r.what;
    EXPECT_TRUE(confinedPath(book, readerPath(dir.file("secret.txt"))).empty())
        << "absolute elsewhere";
    EXPECT_TRUE(confinedPath(book, book).empty()) << "the folder itself is no file in it";
    EXPECT_TRUE(confinedPath("", "x").empty()) << "no folder, nothing inside";
}

TEST(HostileFiles, PipesAreRefusedNotWaitedOn) {
    const Deadline deadline(30);
    TempDir dir;
    // Pipes under the names the book readers open: index.ind and index.dat for PIndex,
    // contents.txt for LoadContents.
    for (const char* name : {"pipe.txt", "index.ind", "index.dat", "contents.txt"})
        makePipe(dir.file(name));
    std::string bytes;
    EXPECT_FALSE(readFile(readerPath(dir.file("pipe.txt")), bytes));
    EXPECT_FALSE(isReadable(readerPath(dir.file("pipe.txt"))));
    BookFile f;
    EXPECT_FALSE(f.open(readerPath(dir.file("index.ind"))));
    // Given the name without an extension; it opens index.ind and index.dat from it.
    EXPECT_FALSE(PIndex(readerPath(dir.file("index"))).ok());
    BookContents contents;
    EXPECT_FALSE(LoadContents(readerPath(dir.path(), true), contents).ok);

    // A pipe in place of a settings file: reads give the defaults, writes fail and leave it.
    TIniFile ini(readerPath(dir.file("pipe.txt")));
    EXPECT_EQ(ini.ReadString("s", "k", "def"), "def");
    EXPECT_FALSE(ini.WriteString("s", "k", "v"));
    TempRegistry reg;
    makePipe(reg.dir() + "/machine.reg");
    TRegistry r(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(r.OpenKey("SOFTWARE\\talmaran\\x", true));
    EXPECT_FALSE(r.KeyExists("SOFTWARE\\talmaran\\x"));
    struct stat st;
    // lstat, so that a link left in the pipe's place would show up as a link and fail the check.
    ASSERT_EQ(::lstat((reg.dir() + "/machine.reg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
}

TEST(HostileFiles, HugeFilesAreRefusedNotAllocated) {
    TempDir dir;
    // 200 GiB, as 200 << 30 bytes.
    constexpr uint64_t k200GB = uint64_t(200) << 30;
    makeSparse(dir.file("base/contents.txt"), k200GB);
    makeSparse(dir.file("index.dat"), k200GB);
    std::string bytes;
    EXPECT_FALSE(readFile(readerPath(dir.file("base/contents.txt")), bytes));
    BookContents contents;
    EXPECT_FALSE(LoadContents(readerPath(dir.file("base"), true), contents).ok);
    // An empty but real index.ind, so PIndex gets as far as the huge index.dat.
    dir.write("index.ind", "");
    EXPECT_FALSE(PIndex(readerPath(dir.file("index"))).ok());
    BookFile f;
    // Opening a huge file is allowed; only reading it whole is refused.
    ASSERT_TRUE(f.open(readerPath(dir.file("index.dat"))));
    EXPECT_FALSE(f.readAll(bytes));
    // Just above the limit is refused.
    makeSparse(dir.file("edge.txt"), kMaxWholeFile + 1);
    EXPECT_FALSE(readFile(readerPath(dir.file("edge.txt")), bytes));
}

TEST(HostileFiles, AnUnreadableSettingsFileIsNeverWrittenOver) {
    TempRegistry reg;
    // Creates a key so the registry file exists and holds "kept".
    TRegistry(HKEY_LOCAL_MACHINE).OpenKey("SOFTWARE\\talmaran\\kept", true);
    TempDir dir;
    dir.write("settings.ini", "[s]\r\nkept=1\r\n");
    const std::string regFile = reg.dir() + "/machine.reg";
    const std::string before = slurp(regFile);
    ASSERT_NE(before.find("kept"), std::string::npos);
    // The folders become writable by anyone while the files cannot be read. A writer that replaced
    // the files outright could succeed, so only a refusal after the failed read passes.
    for (const std::string& folder : {reg.dir(), dir.path()})
        ::chmod(folder.c_str(), 0777);
    ::chmod(regFile.c_str(), 0);
    ::chmod(dir.file("settings.ini").c_str(), 0);

    const int code = asNobody([&] {
        TRegistry r(HKEY_LOCAL_MACHINE);
        if (r.OpenKey("SOFTWARE\\talmaran\\new", true)) return 1;
        if (TIniFile(readerPath(dir.file("settings.ini"))).WriteString("s", "new", "2")) return 2;
        if (TIniFile(readerPath(dir.file("settings.ini"))).DeleteKey("s", "kept")) return 3;
        return 0;
    });
    // The child's exit code names which write went through.
    EXPECT_EQ(code, 0) << "a write after a failed read succeeded (1 registry, 2 INI, 3 INI delete)";
    ::chmod(regFile.c_str(), 0644);
    ::chmod(dir.file("settings.ini").c_str(), 0644);
    // Permissions are restored first, so the contents can be compared.
    EXPECT_EQ(slurp(regFile), before);
    EXPECT_EQ(dir.read("settings.ini"), "[s]\r\nkept=1\r\n");
}

TEST(HostileFiles, IniLastLineEndingInALoneCr) {
    struct Case {
        const char* what;
        const char* before;
        const char* section;
        const char* after;
    };
    // Each case ends in a lone CR or in no line ending. After the write, every line ends in CR LF.
    const Case cases[] = {
        {"a key after it", "[s]\r\nA=1\r", "s", "[s]\r\nA=1\r\nB=2\r\n"},
        {"a new section after it", "[s]\r\nA=1\r", "t", "[s]\r\nA=1\r\n[t]\r\nB=2\r\n"},
        {"a plain last line still gets CR LF", "[s]\r\nA=1", "s", "[s]\r\nA=1\r\nB=2\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("x.ini", c.before);
        TIniFile ini(readerPath(dir.file("x.ini")));
        ASSERT_TRUE(ini.WriteString(c.section, "B", "2")) << c.what;
        EXPECT_EQ(dir.read("x.ini"), c.after) << c.what;
        EXPECT_EQ(ini.ReadString("s", "A", ""), "1") << c.what;
        EXPECT_EQ(ini.ReadString(c.section, "B", ""), "2") << c.what;
    }
}

// Two children write 150 keys each into different sections of one file at the same time. Every key
// of both must be there afterwards.
TEST(HostileFiles, TwoProcessesWritingOneIniFileLoseNothing) {
    TempDir dir;
    const std::string path = readerPath(dir.file("ebook.ini"));
    constexpr int kKeys = 150;
    std::vector<pid_t> children;
    for (const char* section : {"one", "two"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            TIniFile ini(path);
            bool ok = true;
            for (int i = 0; i < kKeys; ++i)
                ok = ini.WriteInteger(section, "k" + std::to_string(i), i) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const TIniFile ini(path);
    int found = 0;
    for (const char* section : {"one", "two"})
        for (int i = 0; i < kKeys; ++i)
            found += ini.ReadInteger(section, "k" + std::to_string(i), -1) == i;
    // 2 * 150 = 300 keys read back with their own values.
    EXPECT_EQ(found, 2 * kKeys);
}

TEST(HostileFiles, TheAtomicWriterReplacesALinkInsteadOfFollowingIt) {
    TempDir dir;
    dir.write("outside.txt", "keep me");
    dir.write("user/.keep", "");
    fs::create_symlink(dir.file("outside.txt"), dir.file("user/tmp.htm"));
    // The target is a link to a file outside user/. The write must replace the link and leave
    // outside.txt unchanged.
    ASSERT_TRUE(
        writeFileAtomic(readerPath(dir.file("user/tmp.htm")), "page bytes", Durability::Scratch));
    EXPECT_EQ(dir.read("outside.txt"), "keep me");
    EXPECT_FALSE(fs::is_symlink(dir.file("user/tmp.htm")));
    EXPECT_EQ(dir.read("user/tmp.htm"), "page bytes");
}
