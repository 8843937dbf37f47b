// The pattern search's word list over a large word dictionary: "Показать слова" with "*ОСТ*" (and
// the same pattern typed, which lists live) on a generated 100,000-word allgloss.dat with 40,000
// documents, from the click to the list filled; the matching alone; and "*", which lists
// every word.
// Usage: search_pattern_bench [words]
#include "platform/paths.h"
#include "platform/text.h"
#include "search/Srcallwords.h"
#include "search/glossary.h"
#include "search/wordpattern.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the runs by copy so sorting leaves the caller's vector alone; the median is v[size / 2],
// so for 20 runs it is the 11th fastest. It needs at least one run.
void report(const char* what, std::vector<double> v, const char* goal) {
    std::sort(v.begin(), v.end());
    std::printf("%s: median %.2f ms, slowest %.2f ms over %zu (%s)\n", what, v[v.size() / 2],
                v.back(), v.size(), goal);
}

// Writes the value as four little-endian bytes whatever the host order: 258 gives bytes 02 01 00
// 00.
std::string int32Bytes(int32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return out;
}

// Distinct upper-case words with roughly Russian letter frequencies, sorted as a dictionary.
std::vector<std::string> makeWords(size_t n) {
    // Letters listed several times are drawn more often, in proportion to how often each appears
    // in this string.
    const std::string letters = w1251("ООООЕЕЕААААИИИННННТТТСССРРРВВЛЛКММДДПУЯЫЬГЗБЧЙХЖШЮЦЩЭФЁ");
    // The fixed seed makes every run build the same dictionary.
    std::mt19937 random(7);
    std::set<std::string> words;
    // The set drops repeated words, so the loop runs until n distinct words exist. Lengths run
    // from 3 to 14.
    while (words.size() < n) {
        std::string w(3 + random() % 12, ' ');
        for (char& c : w)
            c = letters[random() % letters.size()];
        words.insert(w);
    }
    // The set's order is sorted, so the dictionary comes out sorted.
    return {words.begin(), words.end()};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument gives 0 words.
    const size_t wordCount = argc > 1 ? size_t(std::atol(argv[1])) : 100000;
    constexpr int32_t kDocuments = 40000;

    QTemporaryDir dir;
    std::mt19937 random(11);
    // Header word count, then per word its text, '$', its document count and its first entry's
    // offset in allgloss.ind. A first word with 3 documents takes entries 0 to 2, so the next word
    // starts at 3.
    std::string dat = int32Bytes(int32_t(wordCount)), ind;
    int32_t entries = 0;
    for (const std::string& w : makeWords(wordCount)) {
        // Each word gets 1 to 5 document numbers below kDocuments, and these may repeat.
        const int32_t count = 1 + int32_t(random() % 5);
        dat += w + "$" + int32Bytes(count) + int32Bytes(entries);
        for (int32_t i = 0; i < count; ++i)
            ind += int32Bytes(int32_t(random() % kDocuments));
        entries += count;
    }
    const std::string base = readerPath(dir.path().toStdString(), true);
    writeFileAtomic(base + "allgloss.dat", dat);
    writeFileAtomic(base + "allgloss.ind", ind);

    const std::string pattern = w1251("*ОСТ*");
    Glossary g;
    loadGlossary(base, "allgloss", g);
    std::vector<double> matching;
    size_t found = 0;
    for (int rep = 0; rep < 20; ++rep) {
        const auto start = Clock::now();
        // Compiling sits inside the timing, so each repetition counts it.
        const WordPattern p = compilePattern(pattern);
        found = 0;
        for (const GlossEntry& e : g.entries)
            found += matchesPattern(p, e.text);
        matching.push_back(ms(Clock::now() - start));
    }

    TFindAllWords dialog(base + "css.txt", base, kDocuments);
    dialog.show();
    app.processEvents();
    std::vector<double> typed, shown;
    for (int rep = 0; rep < 20; ++rep) {
        // Clearing first makes setting the pattern a real change, so every repetition sets off the
        // live list.
        dialog.Word->setEditText(QString());
        app.processEvents();
        auto start = Clock::now();
        dialog.Word->setEditText(toQString(pattern));
        // Events are processed before the clock stops, so the list filled live is part of the
        // time.
        app.processEvents();
        typed.push_back(ms(Clock::now() - start));
        start = Clock::now();
        dialog.BitBtn1->click();
        app.processEvents();
        shown.push_back(ms(Clock::now() - start));
    }
    // This is the list left by the last click with the pattern.
    const int listed = dialog.List->count();
    // The worst case: "*" lists the whole dictionary.
    std::vector<double> all;
    // The text is set once; each click below lists every word again.
    dialog.Word->setEditText(QStringLiteral("*"));
    for (int rep = 0; rep < 5; ++rep) {
        const auto start = Clock::now();
        dialog.BitBtn1->click();
        app.processEvents();
        all.push_back(ms(Clock::now() - start));
    }
    std::printf("%zu words, %d documents, \"*ОСТ*\" matches %zu words (list %d)\n",
                g.entries.size(), kDocuments, found, listed);
    report("matching alone", matching, "no goal");
    report("typed, list live", typed, "goal under 50 ms");
    report("\"Показать слова\"", shown, "goal under 50 ms");
    report("\"Показать слова\" with \"*\" (every word listed)", all, "no goal");
    return 0;
}
