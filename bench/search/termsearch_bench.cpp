// The term search's live count: from ticking a term to the count and the dialog repainted, on a
// dictionary of 2,000 terms over 40,000 documents (term k in about 40,000 / (k + 1) documents),
// with "ИЛИ" and with "И", the most frequent terms among those ticked.
// Usage: termsearch_bench
#include "platform/paths.h"
#include "search/Findvid.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTerms = 2000;
constexpr int kDocuments = 40000;

void append32(std::string& s, int32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    s.append(b, 4);
}

// gloss.dat and gloss.ind in folder; returns the number of document entries.
size_t writeDictionary(const std::string& folder) {
    std::mt19937 random(7);
    std::string dat, ind;
    append32(dat, kTerms);
    int32_t first = 0;
    for (int k = 0; k < kTerms; ++k) {
        std::vector<int32_t> docs;
        const int n = std::max(1, kDocuments / (k + 1));
        std::uniform_int_distribution<int32_t> pick(0, kDocuments - 1);
        for (int i = 0; i < n; ++i)
            docs.push_back(pick(random));
        std::sort(docs.begin(), docs.end());
        dat += "\xD2\xC5\xD0\xCC\xC8\xCD " + std::to_string(k) + "$"; // "ТЕРМИН k"
        append32(dat, int32_t(docs.size()));
        append32(dat, first);
        for (int32_t d : docs)
            append32(ind, d);
        first += int32_t(docs.size());
    }
    writeFileAtomic(readerPath(folder + "/gloss.dat"), dat);
    writeFileAtomic(readerPath(folder + "/gloss.ind"), ind);
    return size_t(first);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    const size_t entries = writeDictionary(scratch.path().toStdString());

    std::vector<uint8_t> output;
    TFindVid dialog(nullptr, kDocuments, output, readerPath(scratch.path().toStdString(), true),
                    QStringLiteral("Поиск по терминам"));
    dialog.show();
    QApplication::processEvents();

    // The ten most frequent terms and ten others, ticked one by one and unticked again.
    std::vector<int> order;
    for (int k = 0; k < 10; ++k)
        order.push_back(k);
    for (int k = 0; k < 10; ++k)
        order.push_back(100 + 150 * k);
    for (int mode : {1, 0}) {
        dialog.Comp->setCurrentIndex(mode);
        std::vector<double> times;
        for (bool on : {true, false})
            for (int k : order) {
                const auto start = Clock::now();
                dialog.VidList->item(k)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
                dialog.repaint();
                times.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        std::sort(times.begin(), times.end());
        std::printf("live count after a tick (%s), %d terms, %d documents, %zu entries: median "
                    "%.2f ms, slowest %.2f ms over %zu ticks (goal under 16 ms)\n",
                    mode ? "ИЛИ" : "И", kTerms, kDocuments, entries, times[times.size() / 2],
                    times.back(), times.size());
    }
    return 0;
}
