/*
 * Tests the file-backed registry, in which each root is a text file in the directory of a fresh
 * TempRegistry and TRegistry opens backslash key paths to read and write string and DWORD values.
 * The tests check exact round trips and case-blind names. They check that a file changed or
 * replaced by someone else is read again, and that a rewrite puts a new file in place, which shows
 * as a new inode. They also check that damaged files keep their valid entries and that two
 * processes writing one root lose nothing. Forked children report their outcome through the exit
 * status.
 */
#include "platform/registry.h"
#include "platform/text.h"
#include "support/testenv.h"

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Reads in binary mode, so CR, NUL and high bytes reach the comparisons unchanged; a file that
// cannot be opened yields an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Truncates and writes the exact bytes, with no newline translation; used to plant damaged or
// stray files before a TRegistry reads the root.
void putFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Key path used by most tests, converted by w1251 so that the key name itself holds non-ASCII
// bytes.
const std::string kBook = w1251("SOFTWARE\\talmaran\\Книга");

} // namespace

TEST(Registry, RootsLiveWhereTheEnvironmentSays) {
    TempRegistry reg;
    // Each root maps to its own file, named after the root, inside the temporary directory.
    EXPECT_EQ(registryFile(HKEY_LOCAL_MACHINE), reg.dir() + "/machine.reg");
    EXPECT_EQ(registryFile(HKEY_CURRENT_USER), reg.dir() + "/user.reg");

    TRegistry machine(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey(kBook, true));
    ASSERT_TRUE(machine.WriteString("BasePath", "c:\\book\\"));
    TRegistry user(HKEY_CURRENT_USER);
    EXPECT_FALSE(user.OpenKey(kBook, false)); // the roots are separate
    // Opening a missing key without create fails and writes nothing, so the user root's file is
    // never made.
    EXPECT_FALSE(fs::exists(reg.dir() + "/user.reg"));
}

TEST(Registry, ValuesRoundTripExactly) {
    TempRegistry reg;
    // All 256 byte values, including NUL and the control bytes, must come back unchanged after the
    // file's escaping.
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    // The cases cover quotes, backslashes, CR LF and tab, an empty value, the empty (default)
    // name, and a name holding a quote, an equals sign and a backslash, all of which the line
    // format must escape.
    const std::pair<std::string, std::string> strings[] = {
        {"BasePath", w1251("c:\\talmaran\\Книги\\1\\")},
        {"Quoted", "say \"hi\" \\ bye"},
        {"Lines", "one\r\ntwo\tthree"},
        {"Every byte", everyByte},
        {"Empty", ""},
        {"", "default value"},
        {w1251("Имя \"странное\"=\\"), "x"},
    };
    // Both ends of the int32 range check that DWORDs keep their sign through the hex form.
    const std::pair<std::string, int32_t> numbers[] = {
        {"Zero", 0}, {"Minus", -1}, {"Max", INT32_MAX}, {"Min", INT32_MIN}, {"Colour", 0x00FF8040}};
    {
        // The writer lives in its own scope, so the values are read back through a second
        // TRegistry after the first is gone.
        TRegistry r(HKEY_CURRENT_USER);
        ASSERT_TRUE(r.OpenKey(kBook, true));
        for (const auto& [name, value] : strings)
            ASSERT_TRUE(r.WriteString(name, value)) << name;
        for (const auto& [name, value] : numbers)
            ASSERT_TRUE(r.WriteInteger(name, value)) << name;
    }
    TRegistry r(HKEY_CURRENT_USER);
    ASSERT_TRUE(r.OpenKeyReadOnly(kBook));
    for (const auto& [name, value] : strings)
        EXPECT_EQ(r.ReadString(name), value) << name;
    for (const auto& [name, value] : numbers)
        EXPECT_EQ(r.ReadInteger(name), value) << name;
    // One name per entry: 7 strings plus 5 numbers make 12, the empty name counting as one.
    EXPECT_EQ(r.GetValueNames().size(), std::size(strings) + std::size(numbers));

    // The file is UTF-8 text, one value a line: control bytes never appear raw.
    const std::string text = fileText(registryFile(HKEY_CURRENT_USER));
    EXPECT_TRUE(isValidUtf8(text));
    // Every byte below 0x20 other than the newline must be escaped, including the CR and tab of
    // "Lines" and the control bytes of "Every byte".
    EXPECT_TRUE(std::none_of(text.begin(), text.end(),
                             [](char c) { return (unsigned char)c < 0x20 && c != '\n'; }));
    // Name and value are quoted and each backslash is doubled; the Windows-1251 path is stored as
    // UTF-8, which is what the plain literal matches.
    EXPECT_NE(text.find("\"BasePath\"=\"c:\\\\talmaran\\\\Книги\\\\1\\\\\""), std::string::npos)
        << text;
    // A DWORD is written as eight lower-case hex digits of its 32-bit pattern, so -1 becomes
    // ffffffff.
    EXPECT_NE(text.find("\"Minus\"=dword:ffffffff"), std::string::npos) << text;

    // Writing what is already there leaves the file alone (no new file replaces it).
    struct stat before {
    }, after{};
    // The inode tells whether the file was replaced: a rewrite puts a new file in place, which has
    // a new inode, while an untouched file keeps its old one.
    ASSERT_EQ(stat(registryFile(HKEY_CURRENT_USER).c_str(), &before), 0);
    ASSERT_TRUE(r.WriteInteger("Minus", -1));
    // "basepath" differs only in case from "BasePath", so this rewrites the same value with the
    // same text.
    ASSERT_TRUE(r.WriteString("basepath", strings[0].second));
    ASSERT_EQ(stat(registryFile(HKEY_CURRENT_USER).c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    // A real change writes a new file, so the inode differs.
    ASSERT_TRUE(r.WriteInteger("Minus", -2));
    ASSERT_EQ(stat(registryFile(HKEY_CURRENT_USER).c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
}

TEST(Registry, KeysAndValueNamesIgnoreCase) {
    TempRegistry reg;
    TRegistry w(HKEY_CURRENT_USER);
    // Written with one spelling and read with another below, so the match must ignore case,
    // including the Cyrillic letters.
    ASSERT_TRUE(w.OpenKey(w1251("Software\\Talmaran\\КНИГА"), true));
    ASSERT_TRUE(w.WriteInteger("Font1Size", 12));
    TRegistry r(HKEY_CURRENT_USER);
    ASSERT_TRUE(r.OpenKey(w1251("software\\TALMARAN\\книга"), false));
    EXPECT_EQ(r.ReadInteger("FONT1SIZE"), 12);
    EXPECT_TRUE(r.ValueExists("font1size"));
    // Writing through another spelling replaces the value and keeps its first spelling.
    ASSERT_TRUE(r.WriteInteger("font1SIZE", 14));
    EXPECT_EQ(r.GetValueNames(), std::vector<std::string>{"Font1Size"});
    EXPECT_EQ(w.ReadInteger("Font1Size"), 14);
    // Doubled and outer backslashes do not make another key.
    EXPECT_TRUE(r.OpenKey(w1251("\\software\\\\talmaran\\книга\\"), false));
    EXPECT_EQ(r.ReadInteger("Font1Size"), 14);
}

TEST(Registry, ReadingAValueOfTheWrongKindOrAMissingOneFails) {
    TempRegistry reg;
    TRegistry r(HKEY_CURRENT_USER);
    ASSERT_TRUE(r.OpenKey(kBook, true));
    ASSERT_TRUE(r.WriteString("Background1Color", "16777215"));
    ASSERT_TRUE(r.WriteInteger("Font1Color", 255));
    EXPECT_EQ(r.ReadInteger("Background1Color"), std::nullopt); // a string, not a DWORD
    EXPECT_EQ(r.ReadInteger("Font2Color"), std::nullopt);       // missing
    EXPECT_EQ(r.ReadString("Font1Color"), "");                  // a DWORD, not a string
    EXPECT_EQ(r.ReadString("Font1Name"), "");
    EXPECT_EQ(r.ReadInteger("Font1Color"), 255);

    // A TRegistry with no open key refuses both reads and writes, and CloseKey returns an open one
    // to that state.
    TRegistry closed(HKEY_CURRENT_USER);
    EXPECT_EQ(closed.ReadInteger("Font1Color"), std::nullopt);
    EXPECT_FALSE(closed.WriteString("x", "y"));
    r.CloseKey();
    EXPECT_FALSE(r.WriteInteger("x", 1));
}

TEST(Registry, AFileChangedBesideTheReaderIsReadAgainAtOnce) {
    TempRegistry reg;
    TRegistry r(HKEY_CURRENT_USER);
    ASSERT_TRUE(r.OpenKey(kBook, true));
    ASSERT_TRUE(r.WriteInteger("Zoom", 1));
    const std::string file = registryFile(HKEY_CURRENT_USER);
    // Edited in place right after a read (same size, so within one time-stamp tick only the bytes
    // tell), then the same in a file last changed long ago, whose parsed form is kept.
    const auto editInPlace = [&](const char* from, const char* to) {
        std::string text = fileText(file);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(from).size(), to);
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f << text;
    };
    // Leaves the access time alone (UTIME_OMIT) and sets the modification time one hour back, so
    // the file looks long unchanged.
    const auto age = [&] {
        const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    EXPECT_EQ(r.ReadInteger("Zoom"), 1);
    editInPlace("dword:00000001", "dword:00000002");
    EXPECT_EQ(r.ReadInteger("Zoom"), 2);
    age();
    // After aging, the cached parse must still agree with the bytes, giving 2 rather than a stale
    // value.
    EXPECT_EQ(r.ReadInteger("Zoom"), 2);
    editInPlace("dword:00000002", "dword:00000003");
    EXPECT_EQ(r.ReadInteger("Zoom"), 3);
    age();
    EXPECT_EQ(r.ReadInteger("Zoom"), 3);
    // Written by another process (a new file in its place), and removed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TRegistry other(HKEY_CURRENT_USER);
        _exit(other.OpenKey(kBook, false) && other.WriteInteger("Zoom", 4) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(r.ReadInteger("Zoom"), 4);
    // With the file gone the root is empty: the value reads as missing and the key no longer
    // exists.
    fs::remove(file);
    EXPECT_EQ(r.ReadInteger("Zoom"), std::nullopt);
    EXPECT_FALSE(r.KeyExists(kBook));
}

TEST(Registry, KeysAreCreatedListedAndDeleted) {
    TempRegistry reg;
    TRegistry r(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(r.OpenKey("software\\talmaran", false));
    EXPECT_FALSE(fs::exists(registryFile(HKEY_LOCAL_MACHINE))); // reading writes nothing
    ASSERT_TRUE(r.OpenKey("SOFTWARE\\talmaran\\one", true));
    ASSERT_TRUE(r.WriteString("BasePath", "a"));
    ASSERT_TRUE(r.OpenKey("SOFTWARE\\talmaran\\Two\\deep", true));
    // The current path keeps the spelling used to open it.
    EXPECT_EQ(r.CurrentPath(), "SOFTWARE\\talmaran\\Two\\deep");
    // Creating a deep key also creates every key above it, which therefore exists.
    EXPECT_TRUE(r.KeyExists("software\\TALMARAN"));
    EXPECT_TRUE(r.KeyExists("software\\talmaran\\two"));
    EXPECT_FALSE(r.KeyExists("software\\talmaran\\three"));
    ASSERT_TRUE(r.OpenKey("software\\talmaran", false));
    // Child names are listed with the spelling they were created with.
    EXPECT_EQ(r.GetKeyNames(), (std::vector<std::string>{"one", "Two"}));

    ASSERT_TRUE(r.OpenKey("software\\talmaran\\one", false));
    // Deletion ignores case; a second delete of the same value fails because it is gone.
    EXPECT_TRUE(r.DeleteValue("BASEPATH"));
    EXPECT_FALSE(r.DeleteValue("BasePath"));
    EXPECT_FALSE(r.ValueExists("BasePath"));

    ASSERT_TRUE(r.OpenKey("software\\talmaran\\Twofold", true)); // shares the deleted key's prefix
    // Deleting a key removes its whole subtree, as the check on "two\\deep" shows, but not a
    // sibling that shares its prefix.
    EXPECT_TRUE(r.DeleteKey("Software\\Talmaran\\TWO"));
    EXPECT_FALSE(r.KeyExists("software\\talmaran\\two\\deep"));
    EXPECT_TRUE(r.KeyExists("software\\talmaran\\twofold"));
    EXPECT_TRUE(r.KeyExists("software\\talmaran\\one"));
    EXPECT_FALSE(r.DeleteKey("software\\talmaran\\two"));
    // A control byte in a key name makes the open fail, even with create.
    EXPECT_FALSE(r.OpenKey(std::string("bad\x01name"), true));
}

TEST(Registry, LeftoverTemporaryFileAndFailedWriteLeaveTheRootIntact) {
    TempRegistry reg;
    TRegistry r(HKEY_CURRENT_USER);
    ASSERT_TRUE(r.OpenKey(kBook, true));
    ASSERT_TRUE(r.WriteString("Font1Name", "Arial"));
    const std::string file = registryFile(HKEY_CURRENT_USER);
    const std::string before = fileText(file);

    // What a crash in the middle of a write leaves behind: a half-written temporary file.
    putFile(reg.dir() + "/.user.reg.tmp-AbC123", "[garb");
    // Reading ignores the stray temporary file beside the root.
    EXPECT_EQ(r.ReadString("Font1Name"), "Arial");

    // A write that fails half-way (file size limit in a child process, like a full disk).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write beyond the limit fails with an error instead of killing
        // the child; the limit of 64 bytes is far below the 4000-byte value.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        TRegistry c(HKEY_CURRENT_USER);
        const bool ok = c.OpenKey(kBook, false) && c.WriteString("Big", std::string(4000, 'b'));
        // Exit codes are inverted here: 0 means the write was reported as failed.
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as success";
    // The failed write must leave the root file unchanged, byte for byte.
    EXPECT_EQ(fileText(file), before);

    // The parent can still write afterwards, and the earlier value survives.
    ASSERT_TRUE(r.WriteInteger("Font1Size", 10));
    EXPECT_EQ(r.ReadString("Font1Name"), "Arial");
}

// Each child writes 60 values, each through a new TRegistry, alternating between a shared key and
// its own. A value survives only if every write starts from the file as the other process left it;
// for example, i = 1 puts v0_1 = 1 under "shared".
TEST(Registry, TwoProcessesWritingOneRootLoseNothing) {
    TempRegistry reg;
    constexpr int kWriters = 2, kValues = 60;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < kValues; ++i) {
                // Alternate between a shared key and a key of one's own.
                TRegistry r(HKEY_CURRENT_USER);
                const std::string key = i % 2 ? "Software\\talmaran\\shared"
                                              : "Software\\talmaran\\w" + std::to_string(w);
                ok = ok && r.OpenKey(key, true) &&
                     r.WriteInteger("v" + std::to_string(w) + "_" + std::to_string(i), i);
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t c : children) {
        int status = 0;
        waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every value of both writers is checked in its key, so a single lost update fails the test.
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValues; ++i) {
            TRegistry r(HKEY_CURRENT_USER);
            const std::string key =
                i % 2 ? "Software\\talmaran\\shared" : "Software\\talmaran\\w" + std::to_string(w);
            ASSERT_TRUE(r.OpenKey(key, false));
            EXPECT_EQ(r.ReadInteger("v" + std::to_string(w) + "_" + std::to_string(i)), i)
                << w << " " << i;
        }
    }
}

TEST(Registry, DamagedFilesKeepTheirValidEntries) {
    // A valid section with a string and a DWORD; each row below wraps it in a different kind of
    // damage.
    const std::string good =
        "[Software\\talmaran\\book]\n\"BasePath\"=\"c:\\\\b\\\\\"\n\"Size\"=dword:0000000c\n";
    struct Row {
        const char* what;
        std::string bytes;
    };
    const Row rows[] = {
        {"binary garbage around", "\x00\xFF\xFE garbage\x01\n"s + good + "\x7F\x80\x81\n\xFF"},
        {"truncated in a value", good + "\"Font1Name\"=\"Ari"},
        {"a line without =",
         "[Software\\talmaran\\book]\nno equals sign here\n" + good.substr(good.find('\n') + 1)},
        {"a 1 MB line",
         std::string(1 << 20, 'z') + "\n" + good + "\"Long\"=" + std::string(1 << 20, 'q') + "\n"},
        {"bad escapes", good + "\"Bad1\"=\"a\\qb\"\n\"Bad2\"=\"\\x4\"\n\"Bad3\"="
                               "\"end\\\"\n\"Bad4\"=dword:123456789\n\"Bad5\"=dword:\n"},
        {"invalid UTF-8 in a value", good + "\"Bad\"=\"\xC3\x28\"\n"},
        {"values before any key", "\"Loose\"=\"x\"\n" + good},
        {"duplicate value, first wins", good + "\"BasePath\"=\"other\"\n"},
        {"a damaged key line hides its values only",
         good + "[Software\\talmaran\\other\n\"Stray\"=\"x\"\n"},
        {"CR LF line ends",
         "[Software\\talmaran\\book]\r\n\"BasePath\"=\"c:\\\\b\\\\\"\r\n\"Size\"=dword:c\r\n"},
    };
    for (const Row& row : rows) {
        TempRegistry reg;
        // A fresh TempRegistry per row, so each row's bytes are the whole root.
        putFile(registryFile(HKEY_CURRENT_USER), row.bytes);
        TRegistry r(HKEY_CURRENT_USER);
        ASSERT_TRUE(r.OpenKey("software\\talmaran\\book", false)) << row.what;
        EXPECT_EQ(r.ReadString("BasePath"), "c:\\b\\") << row.what;
        EXPECT_EQ(r.ReadInteger("Size"), 12) << row.what;
        EXPECT_EQ(r.GetValueNames(), (std::vector<std::string>{"BasePath", "Size"})) << row.what;
        // No row yields a valid key "other", and in the damaged-key row the value under the
        // unclosed bracket is dropped too.
        EXPECT_FALSE(r.KeyExists("software\\talmaran\\other")) << row.what;

        // The next write leaves a clean file with exactly the valid entries.
        ASSERT_TRUE(r.WriteString("UserPath", "u")) << row.what;
        const std::string text = fileText(registryFile(HKEY_CURRENT_USER));
        // The header line is skipped, and everything from its newline on is compared.
        const std::string body = text.substr(text.find('\n'));
        // The rewrite gives each parent key its own section, each preceded by a blank line, keeps
        // only the valid values, and writes DWORDs as eight hex digits, so "dword:c" from the CR
        // LF row becomes 0000000c.
        EXPECT_EQ(body,
                  "\n\n[Software]\n\n[Software\\talmaran]\n\n[Software\\talmaran\\book]\n"
                  "\"BasePath\"=\"c:\\\\b\\\\\"\n\"Size\"=dword:0000000c\n\"UserPath\"=\"u\"\n")
            << row.what;
    }
}

namespace {

// Everything a root holds, in a form that does not depend on the order of the file.
void collect(const std::string& path, std::string& out) {
    // Walks depth-first from path and stops where a key cannot be opened.
    TRegistry r(HKEY_CURRENT_USER);
    if (!r.OpenKey(path, false)) return;
    // The key path is lower-cased and names are sorted, so the result does not depend on spelling
    // or order in the file.
    out += "[" + lowerCp1251(path) + "]";
    std::vector<std::string> values = r.GetValueNames(), keys = r.GetKeyNames();
    std::sort(values.begin(), values.end());
    std::sort(keys.begin(), keys.end());
    for (const std::string& v : values)
        out +=
            v + "=" + r.ReadString(v) + "/" + std::to_string(r.ReadInteger(v).value_or(-7)) + ";";
    for (const std::string& k : keys)
        collect(path.empty() ? k : path + "\\" + k, out);
}

} // namespace

TEST(Registry, RandomDamageIsReadAndRewrittenWithoutChange) {
    TempRegistry reg;
    {
        TRegistry r(HKEY_CURRENT_USER);
        ASSERT_TRUE(r.OpenKey(kBook, true));
        // The values include a quote, a backslash and control bytes, an empty name with an empty
        // value, and a name with an embedded NUL, which the s suffix keeps.
        r.WriteString("A", w1251("зна\"че\\ние\x01\x98"));
        r.WriteInteger("B", -5);
        ASSERT_TRUE(r.OpenKey("Software\\x\\y", true));
        r.WriteString("", "");
        r.WriteString("n\0m"s, "v");
    }
    const std::string file = registryFile(HKEY_CURRENT_USER);
    const std::string good = fileText(file);
    // A fixed seed makes all rounds repeat identically.
    std::mt19937 rng(7);
    for (int round = 0; round < 30; ++round) {
        std::string bytes = good;
        // One to six edits per round: overwrite a byte, truncate at pos, insert one of the file's
        // syntax characters, or erase a byte.
        for (int k = 0, n = 1 + int(rng() % 6); k < n; ++k) {
            const size_t pos = bytes.empty() ? 0 : rng() % bytes.size();
            switch (rng() % 4) {
            case 0:
                if (!bytes.empty()) bytes[pos] = char(rng());
                break;
            case 1:
                bytes.resize(pos);
                break;
            case 2:
                // The literal holds eleven characters, the NUL counting as one, because of the s
                // suffix.
                bytes.insert(pos, 1, "[]\"\\=\n\r:x\0\xC3"s[rng() % 11]);
                break;
            default:
                if (!bytes.empty()) bytes.erase(pos, 1);
            }
        }
        putFile(file, bytes);
        std::string before, after;
        // The snapshot comes from the damaged file. Creating "added" forces a rewrite, and
        // deleting it must leave exactly what the reader saw before.
        collect("", before);
        TRegistry r(HKEY_CURRENT_USER);
        ASSERT_TRUE(r.OpenKey("added", true)) << round;
        const std::string clean = fileText(file);
        ASSERT_TRUE(r.DeleteKey("added")) << round;
        collect("", after);
        EXPECT_EQ(before, after) << round;
        ASSERT_TRUE(r.OpenKey("added", true)) << round;
        // Creating "added" again after the delete must reproduce the earlier rewrite byte for
        // byte.
        EXPECT_EQ(fileText(file), clean) << round; // a clean file stays as it is
    }
}
