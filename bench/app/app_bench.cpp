// The main window on a large single-store book (20,000 contents entries, a 50 MB page store)
// built by bookmake: the opening to the first page on screen, showing another page of about
// 100 KB, Back, the peak memory; and the whole program's start to its first page on the sample
// book. Everything offscreen; registry and user folders in a temporary folder.
// Usage: app_bench [WORK_FOLDER]  (a folder from an earlier run is reused as it is)
#include "app/Main.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "support/benchenv.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 20000;
constexpr int kBigEvery = 400; // every 400th page is a large one
// Source bytes are UTF-8 (two bytes a Cyrillic letter); the store holds Windows-1251, about 53%
// of them: large pages of about 100 KB and a store of about 50 MB.
constexpr std::size_t kBigPage = 190000; // source bytes of a large page
constexpr std::size_t kSmallPage = 4300; // source bytes of the others

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double medianMs(int runs, const std::function<void()>& f) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        ms.push_back(msSince(start));
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// About n bytes of Russian text from a small vocabulary, in paragraphs, with a colour marker.
std::string text(std::size_t n, int seed) {
    static const char* const words[] = {"звезда", "небо",     "планета",   "орбита",
                                        "свет",   "телескоп", "созвездие", "галактика",
                                        "комета", "луна",     "солнце",    "время"};
    std::string out = "<p><font color=\"$$$1\">" + std::to_string(seed) + "</font> ";
    unsigned x = unsigned(seed) * 2654435761u + 1;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        out += words[(x >> 16) % std::size(words)];
        out += (x >> 8) % 15 == 0 ? ".</p>\n<p>" : " ";
    }
    return out + "</p>";
}

bool writeSource(const fs::path& src) {
    fs::create_directories(src / "p");
    std::string desc = "[book]\ntitle = Большая книга\nregkey = app_bench\nlayout = single-store\n"
                       "\n[contents]\n";
    for (int i = 0; i < kEntries; ++i) {
        const int depth = i == 0 ? 0 : i % 100 == 1 ? 1 : i % 4 == 2 ? 2 : 3;
        desc += std::string(std::size_t(depth) + 1, '*') + " Раздел " + std::to_string(i) +
                " | p/" + std::to_string(i) + ".htm\n";
        std::ofstream page(src / "p" / (std::to_string(i) + ".htm"), std::ios::binary);
        page << "<html><body>" << text(i % kBigEvery == 7 ? kBigPage : kSmallPage, i)
             << "</body></html>";
        if (!page) return false;
    }
    std::ofstream(src / "bookmake.txt", std::ios::binary) << desc;
    return true;
}

bool runBookmake(const fs::path& src, const fs::path& out) {
#ifdef BOOKMAKE_PATH
    QProcess make;
    make.start(BOOKMAKE_PATH, {"install", QString::fromStdString(src.string()),
                               QString::fromStdString(out.string())});
    make.waitForFinished(-1);
    std::printf("%s", make.readAllStandardOutput().constData());
    if (make.exitCode() == 0) return true;
    std::fprintf(stderr, "%s", make.readAllStandardError().constData());
#else
    (void)src;
    (void)out;
    std::fprintf(stderr, "app_bench: built without bookmake\n");
#endif
    return false;
}

// The machine key of an installed book, written again (a reused folder, another registry).
void writeKey(const fs::path& book, const std::string& regKey) {
    TIniFile(readerPath((book / "ebook.ini").string()))
        .WriteString("Description", "RegKey", regKey);
    TRegistry r(HKEY_LOCAL_MACHINE);
    r.OpenKey("SOFTWARE\\talmaran\\" + regKey, true);
    r.WriteString("BasePath", readerPath((book / "base").string(), true));
    r.WriteString("IndexFile", "1.htm");
    r.WriteString("PagesPath", readerPath(book.string(), true));
    r.WriteString("UserPath", readerPath((book / "user").string(), true));
}

void onScreen(TForm1& form) {
    form.Viewer->viewport()->grab();
} // layout and paint now

} // namespace

int main(int argc, char** argv) {
    const fs::path root = setUpBenchEnvironment(argc, argv, "app-bench");
    QApplication app(argc, argv);

    const fs::path large = root / "large" / "book";
    if (!fs::exists(large / "base" / "contents.txt")) {
        std::printf("writing %d source pages...\n", kEntries);
        const auto t = Clock::now();
        if (!writeSource(root / "src") || !runBookmake(root / "src", large)) return 1;
        std::printf("bookmake install: %.1f s\n", msSince(t) / 1000.0);
    }
    writeKey(large, "app_bench");

    // The window's creation opens the book of <folder>/book and shows its first page.
    QDir::setCurrent(QString::fromStdString((root / "large").string()));
    auto t0 = Clock::now();
    auto form = std::make_unique<TForm1>();
    form->show();
    onScreen(*form);
    const double createMs = msSince(t0);
    const double storeMb = double(form->Book.store().size()) / 1e6;
    std::printf("book: %d entries, page store %.1f MB\n", form->Book.contents().count(), storeMb);
    std::printf("window creation + OpenBook to the first page:   %8.1f ms\n", createMs);
    const std::string folder = readerPath(large.string());
    const double reopenMs = medianMs(5, [&] {
        form->OpenBook(folder);
        onScreen(*form);
    });
    std::printf("OpenBook again to the first page (median of 5): %8.1f ms   goal 500 ms (%.0f%%)\n",
                reopenMs, 100.0 * reopenMs / 500.0);

    // Two large pages shown in turn through the window, each recorded in the history.
    std::vector<ResolvedPage> big;
    for (int i = kEntries / 2; big.size() < 2 && i < kEntries; ++i)
        if (i % kBigEvery == 7)
            if (auto r = form->Book.contents().resolve(i)) big.push_back(*r);
    if (big.size() < 2) return 1;
    std::printf("large pages: %d and %d bytes\n", big[0].end - big[0].start,
                big[1].end - big[1].start);
    int turn = 0;
    const double showMs = medianMs(21, [&] {
        const ResolvedPage& p = big[size_t(turn++ % 2)];
        form->Book.currentEntry = p.entry;
        form->ShowPage(p.start, p.end, "", true);
        onScreen(*form);
    });
    std::printf("ShowPage of a ~100 KB page, on screen:          %8.1f ms   goal 30 ms (%.0f%%)\n",
                showMs, 100.0 * showMs / 30.0);
    const double backMs = medianMs(10, [&] {
        form->N41Click();
        onScreen(*form);
    });
    std::printf("Back to a recorded ~100 KB page, on screen:     %8.1f ms\n", backMs);
    const double peakMb = double(peakRssKb()) / 1024.0;
    std::printf("peak memory: %.1f MB = store %.1f MB + %.1f MB   goal: store + 100 MB\n", peakMb,
                storeMb, peakMb - storeMb);
    // Where the time goes (after the peak: these keep a second copy of the store).
    {
        BookPaths paths = form->Book.paths();
        ReadingBook book;
        const double openMs = medianMs(5, [&] { book.open(paths, WorkFolder, false); });
        const double treeMs = medianMs(5, [&] { form->KatalogFill->load(form->Book.contents()); });
        const double storeMs = medianMs(5, [&] {
            std::string store;
            readFile(paths.PagesPath + paths.IndexFile, store);
        });
        const double contentsMs = medianMs(5, [&] {
            BookContents contents;
            LoadContents(paths.BasePath, contents);
        });
        std::printf(
            "OpenBook in parts: contents + page store %.1f ms (reading the store %.1f ms, the "
            "contents files %.1f ms), tree items %.1f ms\n",
            openMs, storeMs, contentsMs, treeMs);
    }
    {
        // Where the time of one large page goes.
        const ResolvedPage& p = big[0];
        const double assembleMs = medianMs(
            11, [&] { form->Book.ShowPage(p.start, p.end, "", false, 0, {}, form->Colours); });
        const double loadMs =
            medianMs(11, [&] { form->Viewer->loadFile(form->UserPath() + "tmp.htm"); });
        const double paintMs = medianMs(11,
                                        [&] {
                                            form->Viewer->loadFile(form->UserPath() + "tmp.htm");
                                            onScreen(*form);
                                        }) -
                               loadMs;
        std::printf("a large page in parts: assemble + write tmp.htm %.1f ms, viewer load %.1f ms, "
                    "first paint %.1f ms\n",
                    assembleMs, loadMs, paintMs);
    }
    form.reset();

    // The whole program on the sample book: process start to the first page, then it ends.
    const fs::path sample = root / "sample" / "book";
    if (!fs::exists(sample / "ebook.ini") && !runBookmake(SAMPLE_DIR, sample)) return 1;
    writeKey(sample, "app_bench_sample");
    const double startMs = medianMs(5, [&] {
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString((root / "sample").string()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("EBOOK_AUTOQUIT", "1");
        env.insert("EBOOK_MESSAGE_ANSWERS", "cancel");
        p.setProcessEnvironment(env);
        p.start(EBOOK_PATH, {});
        p.waitForFinished(-1);
    });
    std::printf("program start to the first page and exit, sample book: %.1f ms\n", startMs);
    if (argc <= 1) fs::remove_all(root);
    return 0;
}
