// The purchase scripts of shopd and the client's download and installation engine, against the
// real server on a loopback port.
#include "downloadshop.h"
#include "lhafixture.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "shop/booksdat.h"
#include "shop/download.h"
#include "shop/install.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"
#include "store.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A small book whose archive spans several chunks: its pages are stored, not compressed.
std::string bookArchive(const TempDir& dir, const std::string& regKey, size_t pageBytes) {
    std::mt19937 rng(7);
    std::string noise(pageBytes, '\0');
    for (char& c : noise)
        c = char(rng());
    dir.write("src/ebook.ini", "[Description]\r\nRegKey=" + regKey + "\r\n");
    dir.write("src/base/contents.txt", "Глава\r\n");
    dir.write("src/out/noise.bin", noise);
    if (!makeLha(dir.file("src"), {"ebook.ini", "base/contents.txt", "out/noise.bin"},
                 dir.file("book.lzh"), "z"))
        throw std::runtime_error("archiver failed");
    return dir.read("book.lzh");
}

// The same sources archived with level-0 headers, which the hostile rewrites need.
std::string bookArchiveLevel0(const TempDir& dir) {
    if (!makeLha(dir.file("src"), {"ebook.ini", "base/contents.txt"}, dir.file("l0.lzh"), "z0"))
        throw std::runtime_error("archiver failed");
    return dir.read("l0.lzh");
}

void seedBook(ShopProcess& shop, const std::string& archive) {
    shop.seed([&](shopd::Store& s) {
        s.addPublisher(1, "Издатель");
        s.addBook({5,
                   "Книга",
                   "2024",
                   "5.jpg",
                   "Автор",
                   "Разработчик",
                   "Описание",
                   "kniga.htm",
                   1,
                   0,
                   {}});
        s.addVariant({51, 5, "", 120, archive, 3});
        s.addVariant({52, 5, "Демо", 0, archive, 1});
    });
}

long long number(const ShopAnswer& a) {
    return a.status == ShopStatus::Ok ? readDecimal(a.payload) : -999;
}

std::string account() {
    return "&em=" + shopEncode(kBuyerEmail) + "&ps=" + shopEncode(kBuyerPassword);
}

DownloadJob job(const ShopProcess& shop, int32_t id, int32_t expected) {
    DownloadJob j;
    j.id = id;
    j.expected = expected;
    j.file1251 = downloadTempFile(id);
    j.downloadBase = shop.base();
    j.host = hostOfUrl(shop.base());
    return j;
}

// Each test has its own drive root (the download folder lives there), registry and server.
struct Env {
    TempDir dir;
    TempRegistry registry;
    ShopProcess shop{dir};
    Env() { ::setenv("EBOOK_DRIVE_ROOT", dir.file("drive").c_str(), 1); }
};

} // namespace

TEST(Purchase, OrderPayAndStatusThroughTheScripts) {
    Env e;
    const std::string archive = bookArchive(e.dir, "Kniga", 1000);
    seedBook(e.shop, archive);
    e.shop.start();
    T_HTTP http;
    const std::string base = e.shop.base();
    auto get = [&](const std::string& path) { return shopExchange(http, base + path); };

    const ShopAnswer card = get("biblio/getkart.php?id=5");
    ASSERT_EQ(card.status, ShopStatus::Ok);
    EXPECT_EQ(card.payload.substr(0, 9), w1251("Описание") + '\0');
    EXPECT_EQ(number(get("biblio/getstatus.php?id=51" + account())), 1);
    EXPECT_EQ(number(get("biblio/getstatus.php?id=51&em=x%40y&ps=no")), 0);
    const ShopAnswer placed = get("biblio/putzakaz.php?id=51" + account());
    const long long order = number(placed);
    ASSERT_GT(order, 0);
    const std::string secret = placed.payload.substr(placed.payload.find(' ') + 1);
    EXPECT_EQ(number(get("biblio/putzakaz.php?id=51" + account())), order); // same order
    EXPECT_EQ(number(get("biblio/getstatus.php?id=51" + account())), 2);

    // The stand-in payment page: the button's link marks the order paid.
    const std::string pay =
        base + "biblio/pay.php?id=" + std::to_string(order) + "&em=" + shopEncode(kBuyerEmail) +
        "&tk=" + secret;
    const std::string page = fetch(pay);
    ASSERT_NE(page.find("id=\"pay\""), std::string::npos);
    EXPECT_NE(page.find("em=reader%2Bshop%40example.org"), std::string::npos); // the link's
    EXPECT_TRUE(
        fetch(base + "biblio/pay.php?id=" + std::to_string(order) + "&em=other%40x&tk=" + secret)
            .empty());
    EXPECT_EQ(number(get("biblio/getstatus.php?id=51" + account())), 2);
    ASSERT_NE(fetch(pay + "&confirm=1").find("id=\"paid\""), std::string::npos);
    EXPECT_EQ(number(get("biblio/getstatus.php?id=51" + account())), 5); // three copies
    EXPECT_EQ(number(get("biblio/putzakaz.php?id=51" + account())), -2);

    // Chunks: the bytes from len, an empty payload past the end, bad numbers refused.
    const ShopAnswer first = get("biblio/getdistr.php?id=51&len=0&bs=32000");
    EXPECT_EQ(first.payload, archive.substr(0, 32000));
    const ShopAnswer tail =
        get("biblio/getdistr.php?id=51&len=" + std::to_string(archive.size() - 10) + "&bs=32000");
    EXPECT_EQ(tail.payload, archive.substr(archive.size() - 10));
    const ShopAnswer past = get("biblio/getdistr.php?id=51&len=99999999&bs=32000");
    EXPECT_EQ(past.status, ShopStatus::Ok);
    EXPECT_EQ(past.payload, "");
    for (const char* bad :
         {"len=-1&bs=32000", "len=abc&bs=32000", "len=0&bs=-5", "bs=100", "len=99999999999&bs=1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(get(std::string("biblio/getdistr.php?id=51&") + bad).status, ShopStatus::Failed);
    }
    EXPECT_NE(fetch(base + "files/talmaran/kniga.htm").find("Описание"), std::string::npos);
}

TEST(Purchase, DownloadResumesAfterTheServerDiesAndInstalls) {
    Env e;
    const std::string archive = bookArchive(e.dir, "Kniga", 70000);
    ASSERT_GT(archive.size(), 70000u);
    seedBook(e.shop, archive);
    e.shop.start();
    T_HTTP http;

    // The server dies once the file holds two chunks: the pass stops short.
    DownloadJob j = job(e.shop, 51, int32_t(archive.size()));
    std::vector<int64_t> seen;
    j.onProgress = [&](int64_t held) {
        seen.push_back(held);
        if (held >= 64000 && e.shop.running()) e.shop.kill();
    };
    EXPECT_EQ(runDownload(http, j), DownloadOutcome::Incomplete);
    const std::string temp = nativePath(downloadTempFile(51));
    EXPECT_EQ(fs::file_size(temp), 64000u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // Started again, the next attempt asks from the file's end.
    e.shop.start();
    int64_t held = 0;
    j.onProgress = nullptr;
    EXPECT_EQ(runDownload(http, j, &held), DownloadOutcome::Complete);
    EXPECT_EQ(held, int64_t(archive.size()));
    EXPECT_EQ(e.dir.read(fs::relative(temp, e.dir.path()).string()), archive);

    // A file of exactly the size needs no request at all.
    e.shop.kill();
    EXPECT_EQ(runDownload(http, j), DownloadOutcome::Complete);

    const InstallResult r = installBook({51, "jpeg", "Книга", "Автор", "Разработчик", "Стандарт"});
    ASSERT_EQ(r.error, InstallError::None);
    EXPECT_EQ(r.regKey, "Kniga-biblio");
    const std::string book = bookFolder(51);
    EXPECT_EQ(TIniFile(book + "\\ebook.ini").ReadString("Description", "RegKey", ""),
              "Kniga-biblio");
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("software\\talmaran\\Kniga-biblio"));
    EXPECT_EQ(reg.ReadString("BasePath"), book + "\\base\\");
    EXPECT_EQ(reg.ReadString("UserPath"), book + "\\user\\");
    EXPECT_EQ(reg.ReadString("IndexFile"), "1.htm");
    EXPECT_TRUE(folderExists(book + "\\user"));
    EXPECT_TRUE(fileExists(book + "\\out\\noise.bin"));
    EXPECT_TRUE(fileExists(downloadTempFile(51))); // kept after installation

    // Installing again leaves one record for the variant, at the end.
    BooksDat list;
    list.load(booksDatPath());
    list.append({77, "", "Other", "", "", ""});
    list.save(booksDatPath());
    ASSERT_EQ(installBook({51, "", "Книга", "Автор", "Разработчик", "Стандарт"}).error,
              InstallError::None);
    list.load(booksDatPath());
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.id(0), 77);
    EXPECT_EQ(list.id(1), 51);
}

TEST(Purchase, AKilledProgramResumesFromItsFile) {
    Env e;
    const std::string archive = bookArchive(e.dir, "Kniga", 100000);
    seedBook(e.shop, archive);
    e.shop.start();
    const DownloadJob j = job(e.shop, 51, int32_t(archive.size()));
    // The program dies in the middle of its second chunk.
    const pid_t child = ::fork();
    if (child == 0) {
        T_HTTP http;
        DownloadJob dying = j;
        dying.onProgress = [](int64_t held) {
            if (held > 40000) ::raise(SIGKILL);
        };
        runDownload(http, dying);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string temp = nativePath(downloadTempFile(51));
    EXPECT_EQ(fs::file_size(temp), 32000u);
    T_HTTP http;
    EXPECT_EQ(runDownload(http, j), DownloadOutcome::Complete);
    EXPECT_EQ(e.dir.read(fs::relative(temp, e.dir.path()).string()), archive);
}

TEST(Purchase, FilesOfTheWrongLengthAndBadArchives) {
    Env e;
    const std::string archive = bookArchive(e.dir, "", 5000);
    seedBook(e.shop, archive);
    e.shop.start();
    T_HTTP http;
    DownloadJob j = job(e.shop, 51, int32_t(archive.size()));
    // A temporary file longer than the variant would never complete: it is fetched again.
    e.dir.write("long.bin", std::string(archive.size() + 5, 'x'));
    fs::create_directories(fs::path(nativePath(downloadTempFile(51))).parent_path());
    fs::copy_file(e.dir.file("long.bin"), nativePath(downloadTempFile(51)));
    EXPECT_EQ(runDownload(http, j), DownloadOutcome::Complete);
    ASSERT_EQ(installBook({51, "", "T", "A", "D", "V"}).error, InstallError::None);
    // No RegKey in ebook.ini: the key is "-biblio".
    EXPECT_EQ(TIniFile(bookFolder(51) + "\\ebook.ini").ReadString("Description", "RegKey", ""),
              "-biblio");

    // Hostile downloads of another variant: refused, the download discarded so the next attempt
    // fetches it again, nothing installed, the installed book and the list untouched.
    const std::string before =
        e.dir.read(fs::relative(nativePath(booksDatPath()), e.dir.path()).string());
    const struct {
        const char* what;
        std::string bytes;
    } hostile[] = {
        {"traversal",
         renameEntries(bookArchiveLevel0(e.dir), {{"ebook.ini", "..\\..\\..\\ebook.ini"}})},
        {"absolute", renameEntries(bookArchiveLevel0(e.dir), {{"ebook.ini", "/tmp/ebook.ini"}})},
        {"link",
         renameEntries(bookArchiveLevel0(e.dir), {{"ebook.ini", "ebook.ini|/etc/passwd"}}, true)},
        {"bomb", claimSizes(bookArchiveLevel0(e.dir), 0xF0000000u)},
        {"truncated", archive.substr(0, archive.size() / 2)},
        {"a file and a folder of one name",
         renameEntries(bookArchiveLevel0(e.dir), {{"ebook.ini", "base"}})},
    };
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.what);
        const std::string temp = nativePath(downloadTempFile(52));
        std::ofstream(temp, std::ios::binary | std::ios::trunc) << h.bytes;
        EXPECT_EQ(installBook({52, "", "H", "A", "D", "V"}).error, InstallError::BadArchive);
        EXPECT_FALSE(fs::exists(temp));
        EXPECT_FALSE(fs::exists(nativePath(bookFolder(52))));
        EXPECT_EQ(e.dir.read(fs::relative(nativePath(booksDatPath()), e.dir.path()).string()),
                  before);
    }
    // Nothing was written beside the download folder.
    for (const auto& entry :
         fs::directory_iterator(fs::path(nativePath(downloadFolder())).parent_path()))
        EXPECT_EQ(entry.path().filename(), "download");
}

namespace {

// Every file under a folder with its bytes, to compare a book before and after.
std::map<std::string, std::string> snapshot(const std::string& native) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(native, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        std::ifstream in(it->path(), std::ios::binary);
        out[fs::relative(it->path(), native).string()] =
            it->is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : "/";
    }
    return out;
}

std::string slurp(const std::string& native) {
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void putDownload(int32_t id, const std::string& bytes) {
    const std::string temp = nativePath(downloadTempFile(id));
    fs::create_directories(fs::path(temp).parent_path());
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << bytes;
}

// An archive of a book folder written from the given files (relative name -> bytes).
std::string archiveOf(const TempDir& dir, const std::string& name,
                      const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [rel, bytes] : files) {
        dir.write(name + "/" + rel, bytes);
        names.push_back(rel);
    }
    if (!makeLha(dir.file(name), names, dir.file(name + ".lzh"))) throw std::runtime_error("lha");
    return dir.read(name + ".lzh");
}

} // namespace

// Installations that are refused leave the installed book, the list and the registry byte for
// byte: a book without ebook.ini, a RegKey that cannot name a key, a RegKey that another
// installed book owns, and a list that exists but cannot be read.
TEST(Purchase, RefusedInstallationsChangeNothing) {
    Env e;
    const std::string archive = bookArchive(e.dir, "Kniga", 1000);
    seedBook(e.shop, archive);
    e.shop.start();
    T_HTTP http;
    ASSERT_EQ(runDownload(http, job(e.shop, 51, int32_t(archive.size()))),
              DownloadOutcome::Complete);
    ASSERT_EQ(installBook({51, "", "Книга", "А", "Р", "Стандарт"}).error, InstallError::None);
    const std::string book = nativePath(bookFolder(51));
    e.dir.write(fs::relative(book + "/user/bookmark2.txt", e.dir.path()).string(), "mine\r\n");
    const auto bookBefore = snapshot(book);
    const std::string listBefore = slurp(nativePath(booksDatPath()));
    const std::string registryBefore = slurp(e.registry.dir() + "/machine.reg");
    ASSERT_FALSE(registryBefore.empty());
    auto unchanged = [&] {
        EXPECT_EQ(snapshot(book), bookBefore);
        EXPECT_EQ(slurp(nativePath(booksDatPath())), listBefore);
        EXPECT_EQ(slurp(e.registry.dir() + "/machine.reg"), registryBefore);
        EXPECT_FALSE(fs::exists(nativePath(bookFolder(60))));
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(fs::path(book).parent_path()))
            beside.push_back(entry.path().filename().string());
        std::sort(beside.begin(), beside.end());
        EXPECT_EQ(beside, (std::vector<std::string>{"51", "books.dat"}));
    };

    const struct {
        const char* what;
        int32_t id;
        std::map<std::string, std::string> files;
        InstallError expected;
    } refusals[] = {
        {"no ebook.ini", 51, {{"base/contents.txt", "x"}}, InstallError::NotABook},
        {"a key with a separator",
         51,
         {{"ebook.ini", "[Description]\r\nRegKey=..\\Other\r\n"}},
         InstallError::BadKey},
        // Book 60 says it is book 51: it would take over 51's registry key.
        {"another book's key",
         60,
         {{"ebook.ini", "[Description]\r\nRegKey=kniga\r\n"}},
         InstallError::KeyTaken},
    };
    int n = 0;
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        putDownload(r.id, archiveOf(e.dir, "refused" + std::to_string(n++), r.files));
        const InstallResult result = installBook({r.id, "", "T", "A", "D", "V"});
        EXPECT_EQ(result.error, r.expected);
        unchanged();
    }
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("software\\talmaran\\Kniga-biblio"));
    EXPECT_EQ(reg.ReadString("PagesPath"), bookFolder(51) + "\\");

    // A list too large to read (its first record still the book's): nothing is installed and
    // the file is not written over with the new record alone.
    putDownload(51, archive);
    const std::string list = nativePath(booksDatPath());
    fs::resize_file(list, kMaxWholeFile + 1);
    EXPECT_EQ(installBook({51, "", "Книга", "А", "Р", "Стандарт"}).error,
              InstallError::ListUnreadable);
    EXPECT_EQ(fs::file_size(list), kMaxWholeFile + 1);
    std::string head(listBefore.size(), '\0');
    std::ifstream(list, std::ios::binary).read(head.data(), std::streamsize(head.size()));
    EXPECT_EQ(head, listBefore);
    EXPECT_EQ(snapshot(book), bookBefore);
    fs::resize_file(list, listBefore.size());

    // The same book installed again is its own key's owner.
    EXPECT_EQ(installBook({51, "", "Книга", "А", "Р", "Стандарт"}).error, InstallError::None);
    EXPECT_EQ(e.dir.read(fs::relative(book + "/user/bookmark2.txt", e.dir.path()).string()),
              "mine\r\n");
}

// What killed runs left is cleaned at the next installation, and no lock file is made anywhere.
TEST(Purchase, AnInstallationRemovesWhatKilledRunsLeft) {
    Env e;
    const std::string archive = bookArchive(e.dir, "Kniga", 1000);
    seedBook(e.shop, archive);
    e.shop.start();
    T_HTTP http;
    ASSERT_EQ(runDownload(http, job(e.shop, 51, int32_t(archive.size()))),
              DownloadOutcome::Complete);
    const std::string books = nativePath(downloadFolder() + "\\book");
    fs::create_directories(books + "/.99.part-Ab12Cd/base");
    std::ofstream(books + "/.99.part-Ab12Cd/base/half.htm") << "half";
    std::ofstream(books + "/.books.dat.tmp-Xy34Zw") << "half a list";
    const std::string registryLeftover = e.registry.dir() + "/.machine.reg.tmp-Qw56Er";
    std::ofstream(registryLeftover) << "half a registry";
    ASSERT_EQ(installBook({51, "", "Книга", "А", "Р", "Стандарт"}).error, InstallError::None);
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(books))
        beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"51", "books.dat"}));
    EXPECT_FALSE(fs::exists(registryLeftover));
    for (const auto& entry : fs::recursive_directory_iterator(nativePath(downloadFolder())))
        EXPECT_NE(entry.path().extension(), ".lock") << entry.path();
}

// A disk too small for the book: "not enough space" with what it needs, the download kept. The
// disk is a small memory file system mounted over the books' folder in a user namespace of a
// child process.
TEST(Purchase, NotEnoughSpaceKeepsTheDownload) {
    Env e;
    const std::string archive = bookArchive(e.dir, "Kniga", 200000);
    seedBook(e.shop, archive);
    e.shop.start();
    T_HTTP http;
    ASSERT_EQ(runDownload(http, job(e.shop, 51, int32_t(archive.size()))),
              DownloadOutcome::Complete);
    const std::string books = nativePath(downloadFolder() + "\\book");
    fs::create_directories(books);
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child == 0) {
        auto put = [](const char* file, const std::string& text) {
            std::ofstream out(file);
            out << text;
            return bool(out.flush());
        };
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", books.c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(77);
        const InstallResult r = installBook({51, "", "Книга", "А", "Р", "Стандарт"});
        EXPECT_EQ(r.error, InstallError::NoSpace);
        EXPECT_GT(r.needed, 200000u);
        EXPECT_LE(r.available, 65536u);
        EXPECT_FALSE(fs::exists(books + "/51"));
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no user namespace to mount a small disk in";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(nativePath(downloadTempFile(51))), archive); // kept for the next attempt
    // With room again the same download installs.
    EXPECT_EQ(installBook({51, "", "Книга", "А", "Р", "Стандарт"}).error, InstallError::None);
}

// The shop's archive is longer than the variant's size the card gave: the last chunk's answer
// reaches past it and is cut there, so the file never grows past the size and completes.
TEST(Purchase, AChunkPastTheExpectedSizeIsCut) {
    Env e;
    const std::string archive = bookArchive(e.dir, "Kniga", 40000);
    seedBook(e.shop, archive);
    e.shop.start();
    T_HTTP http;
    const int32_t expected = int32_t(archive.size()) - 7;
    DownloadJob j = job(e.shop, 51, expected);
    int64_t most = 0;
    j.onProgress = [&](int64_t held) { most = std::max(most, held); };
    int64_t held = 0;
    EXPECT_EQ(runDownload(http, j, &held), DownloadOutcome::Complete);
    EXPECT_EQ(held, expected);
    EXPECT_LE(most, expected);
    const std::string temp = nativePath(downloadTempFile(51));
    EXPECT_EQ(fs::file_size(temp), uintmax_t(expected));
    EXPECT_TRUE(e.dir.read(fs::relative(temp, e.dir.path()).string()) ==
                archive.substr(0, size_t(expected)));
}
