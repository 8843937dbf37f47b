// Switching colour schemes in the appearance dialog 100 times on the sample book: each switch
// loads the scheme, dresses the window, builds the page anew and repaints the window. Prints the
// time per switch and the peak memory after 10 and after 100 switches (offscreen).
// Usage: appearance_bench [WORK_FOLDER]
#include "app/Main.h"
#include "appearance/Appearance.h"
#include "appearance/Params.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "support/benchenv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path root = setUpBenchEnvironment(argc, argv, "appearance-bench");
    QApplication app(argc, argv);

    const fs::path book = root / "run" / "book";
    if (!fs::exists(book / "ebook.ini")) {
        fs::remove_all(book);
        if (QProcess::execute(QStringLiteral(BOOKMAKE_PATH),
                              {QStringLiteral("install"), QStringLiteral(SAMPLE_DIR),
                               QString::fromStdString(book.string())}) != 0)
            return 1;
    }
    fs::create_directories(book / "schema");
    for (const auto& e : fs::directory_iterator(SCHEME_DIR))
        if (e.path().extension() == ".sch")
            fs::copy_file(e.path(), book / "schema" / e.path().filename(),
                          fs::copy_options::overwrite_existing);
    SchemeFolder = readerPath((book / "schema").string());

    QDir::setCurrent(QString::fromStdString((root / "run").string()));
    TForm1 form;
    form.resize(1200, 800);
    form.show();
    form.repaint();
    const long before = peakRssKb();

    TFParam dialog(&form);
    const int schemes = dialog.Schema->count();
    std::printf("sample book, %d schemes, window 1200x800\n", schemes);
    std::vector<double> ms;
    long after10 = 0;
    for (int i = 0; i < 100; ++i) {
        dialog.Schema->setCurrentIndex((dialog.Schema->currentIndex() + 1) % schemes);
        const auto t = Clock::now();
        dialog.Button3Click(); // "Применить"
        form.repaint();        // painted now, not when the event loop gets to it
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        if (i == 9) after10 = peakRssKb();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("per switch (load, dress, page anew, repaint): median %.1f ms, 90th %.1f ms, "
                "max %.1f ms   goal 100 ms\n",
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
    std::printf("peak memory: %ld KB at start, %ld KB after 10 switches, %ld KB after 100\n",
                before, after10, peakRssKb());
    if (argc <= 1) fs::remove_all(root);
    return 0;
}
