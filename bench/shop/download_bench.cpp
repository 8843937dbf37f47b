// Download throughput from shopd on loopback: a 50 MB book archive fetched in 32,000-byte chunks
// as the book card asks for them (MB/s and requests/s), then the time to expand and install it.
//   download_bench [megabytes]
#include "platform/paths.h"
#include "server.h"
#include "shop/download.h"
#include "shop/install.h"
#include "store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Builds a book of random pages under a temporary root, packs it with the lha command, puts the
// archive into a shopd store, and serves it on a loopback port from a thread of its own. It then
// times runDownload fetching that archive chunk by chunk, and installBook expanding it, first
// fresh and then over the installed copy. The drive and registry environment variables are set to
// folders under the root before any of this runs. The server thread runs from bind until stop, and
// main joins it before deleting the root.
double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? size_t(std::atoi(argv[1])) : 50;
    char tmpl[] = "/tmp/download-bench-XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    ::setenv("EBOOK_DRIVE_ROOT", (root / "drive").c_str(), 1);
    ::setenv("EBOOK_REGISTRY_DIR", (root / "registry").c_str(), 1);
    fs::create_directories(root / "registry");

    // A book of noise pages (stored, so the archive is as large as the book) and its archive.
    fs::create_directories(root / "src/base");
    fs::create_directories(root / "src/out");
    {
        std::ofstream(root / "src/ebook.ini") << "[Description]\r\nRegKey=Bench\r\n";
        std::mt19937_64 rng(1);
        const size_t pages = 50;
        for (size_t i = 0; i < pages; ++i) {
            // Each of the 50 pages gets an equal share of the size, 1,000,000 bytes at the default
            // 50 MB, filled 8 random bytes at a time. Any tail shorter than 8 bytes stays zero.
            std::string page(megabytes * 1000000 / pages, '\0');
            for (size_t k = 0; k + 8 <= page.size(); k += 8) {
                const uint64_t v = rng();
                std::memcpy(&page[k], &v, 8);
            }
            std::ofstream(root / ("src/out/p" + std::to_string(i) + ".bin"), std::ios::binary)
                << page;
        }
    }
    const auto packStart = Clock::now();
    // The command runs inside src, so the archive holds the relative names ebook.ini and out. The
    // archiver's output is discarded, and only its exit status is checked.
    const std::string cmd = "cd '" + (root / "src").string() + "' && lha azq '" +
                            (root / "book.lzh").string() + "' ebook.ini out >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "the archiver failed\n");
        return 1;
    }
    const std::string archive = readAll(root / "book.lzh");
    std::printf("archive: %.1f MB (packed by lha in %.1f s)\n", archive.size() / 1e6,
                seconds(packStart));

    auto store = shopd::Store::sqlite((root / "shop.db").string(), 4);
    store->addBook({1, "Bench", "", "", "", "", "", "", 0, 0, {}});
    // Variant 11 of book 1 carries the archive bytes; job.id below asks for this same id.
    store->addVariant({11, 1, "", 1, archive, 3});
    shopd::ServerOptions options;
    options.folder = root / "shop";
    options.threads = 4;
    shopd::ShopServer server(*store, options);
    // bind picks the port before run starts serving on the thread, so base and host below can name
    // it.
    const int port = server.bind();
    std::thread serving([&] { server.run(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";

    T_HTTP http;
    DownloadJob job;
    job.id = 11;
    job.expected = int32_t(archive.size());
    job.file1251 = downloadTempFile(11);
    job.downloadBase = base;
    job.host = "127.0.0.1:" + std::to_string(port);
    const auto downloadStart = Clock::now();
    const DownloadOutcome outcome = runDownload(http, job);
    const double downloadSeconds = seconds(downloadStart);
    // Ceiling division counts the requests. For example, 50,000,000 bytes in 32,000-byte chunks
    // gives 1,562.5, which rounds up to 1,563.
    const int64_t chunks = (int64_t(archive.size()) + kChunkSize - 1) / kChunkSize;
    // A download counts only if it completed and the written file matches the archive byte for
    // byte.
    if (outcome != DownloadOutcome::Complete || readAll(nativePath(job.file1251)) != archive) {
        std::fprintf(stderr, "the download did not complete\n");
        return 1;
    }
    std::printf("download: %lld requests of %d bytes in %.2f s: %.1f MB/s, %.0f requests/s\n",
                (long long)chunks, kChunkSize, downloadSeconds,
                archive.size() / 1e6 / downloadSeconds, chunks / downloadSeconds);

    const auto installStart = Clock::now();
    const InstallResult installed = installBook({11, "", "Bench", "", "", ""});
    const double installSeconds = seconds(installStart);
    if (installed.error != InstallError::None) {
        std::fprintf(stderr, "the installation failed\n");
        return 1;
    }
    std::printf("expand and install: %.2f s (%.1f MB/s of archive)\n", installSeconds,
                archive.size() / 1e6 / installSeconds);
    // Installing again replaces the whole book folder.
    const auto againStart = Clock::now();
    // The second install's result is not checked; only its time is printed.
    installBook({11, "", "Bench", "", "", ""});
    std::printf("install over the installed copy: %.2f s\n", seconds(againStart));

    server.stop();
    serving.join();
    fs::remove_all(root);
    return 0;
}
