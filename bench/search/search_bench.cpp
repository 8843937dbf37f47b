// Query evaluation and highlighting on a real page-file book (bench/search/make_big_book.sh builds
// the plain corpus book and the 10-million-word one): latency of whole queries (load, run,
// cut) over a fixed set of 1-, 2-, 3-, 5- and 16-word queries and of queries whose words never
// meet, the first query after the book is opened and the memory its open index holds, the ratio
// to just reading the same postings bytes from memory, peak memory per query, the form
// dictionary per lemma, and highlighting of the largest page and of a 1 MB page. Each goal is
// printed with its figure and the figure's ratio to the goal (below 1 meets it).
// With --agreement it also checks that every document found shows a hit when highlighted.
// Usage: search_bench BASEDIR [--agreement | --query LEMMA,LEMMA...]
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/words.h"
#include "search/blword.h"
#include "search/doctable.h"
#include "search/evaluate.h"
#include "search/highlight.h"
#include "search/pindex.h"
#include "search/postings.h"
#include "search/query.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

// Heap accounting for the peak memory of one query.
namespace {
std::atomic<long long> g_live{0}, g_peak{0};
void account(long long delta) {
    const long long now = g_live += delta;
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
} // namespace

void* operator new(size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<size_t*>(p) = n;
    account((long long)n);
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    account(-(long long)*reinterpret_cast<size_t*>(base));
    std::free(base);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

struct Query {
    std::vector<int32_t> lemmas;
    std::string kind;
};

struct Book {
    std::string base;
    DocumentTable table;
    std::string page(int32_t d) const {
        DocumentEntry e;
        std::string text;
        if (table.entry(d, e)) readFile(base + "../out/" + e.pageName, text);
        return text;
    }
};

std::map<std::string, int32_t> g_lemmaCache;
int32_t lemmaOf(const std::string& upperWord) {
    auto it = g_lemmaCache.find(upperWord);
    if (it != g_lemmaCache.end()) return it->second;
    const auto t = lemmatizeQuery(upperWord);
    return g_lemmaCache[upperWord] = t.empty() ? 0 : t.front().number;
}

// Queries of adjacent words from sampled documents, and of the most frequent lemmas.
std::vector<Query> makeQueries(const Book& book, size_t documents) {
    std::mt19937 rng(2024);
    std::vector<Query> queries;
    for (int size : {1, 2, 3, 5, 16}) {
        int made = 0;
        for (int attempt = 0; made < (size == 16 ? 5 : 40) && attempt < 4000; ++attempt) {
            const int32_t d = int32_t(1 + rng() % documents);
            const std::string upper = upperCp1251(book.page(d));
            std::vector<std::string> words;
            forEachCountedWord(upper, countedTextStart(upper),
                               [&](size_t s, size_t l, uint32_t) { words.push_back(upper.substr(s, l)); });
            if (words.size() < size_t(size)) continue;
            const size_t at = rng() % (words.size() - size_t(size) + 1);
            Query q{{}, "adjacent " + std::to_string(size)};
            for (int k = 0; k < size; ++k) {
                const int32_t l = lemmaOf(words[at + size_t(k)]);
                if (l == 0) break;
                q.lemmas.push_back(l);
            }
            if (q.lemmas.size() != size_t(size)) continue;
            queries.push_back(q);
            ++made;
        }
    }
    // The lemmas with the longest postings blocks.
    std::string dat;
    readFile(book.base + "index.dat", dat);
    std::vector<std::pair<int32_t, int32_t>> bySize; // length, key
    for (size_t i = 0; i + 12 <= dat.size(); i += 12)
        bySize.push_back({int32_t(loadU32(dat.data() + i + 8)), int32_t(loadU32(dat.data() + i))});
    std::sort(bySize.rbegin(), bySize.rend());
    const size_t top = std::min<size_t>(bySize.size(), 12);
    for (int size : {1, 2, 3, 5})
        for (size_t i = 0; i + size_t(size) <= top; i += size_t(size == 1 ? 1 : 2)) {
            Query q{{}, "frequent " + std::to_string(size)};
            for (int k = 0; k < size; ++k) q.lemmas.push_back(bySize[i + size_t(k)].second);
            queries.push_back(q);
        }
    if (bySize.size() >= 16) {
        Query q{{}, "frequent 16"};
        for (size_t k = 0; k < 16; ++k) q.lemmas.push_back(bySize[k].second);
        queries.push_back(q);
    }
    // Words that never meet: frequent lemmas with one of middling frequency (every 7th from the
    // 20th by size on), the first ten combinations of each size that find no document.
    for (int size : {2, 3, 5}) {
        int made = 0;
        for (size_t mid = 20, i = 0; made < 10 && mid < bySize.size(); mid += 7, i = (i + 1) % (top - 4)) {
            Query q{{}, "never meet " + std::to_string(size)};
            for (int k = 0; k + 1 < size; ++k) q.lemmas.push_back(bySize[i + size_t(k)].second);
            q.lemmas.push_back(bySize[mid].second);
            if (!evaluateQuery(q.lemmas, book.base + "index").documents.empty()) continue;
            queries.push_back(q);
            ++made;
        }
    }
    return queries;
}

// Resident private memory of the process (heap and other anonymous pages) in bytes: what an open
// index holds in memory of its own. Pages of a mapped file are the system's file cache, shared and
// given back under pressure; mappedResident counts those of the index.
long long residentBytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("RssAnon:", 0) == 0) return std::atoll(line.c_str() + 8) * 1024;
    return 0;
}

long long mappedResident(const std::string& name) {
    std::ifstream in("/proc/self/smaps");
    long long bytes = 0;
    bool inFile = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16)
            inFile = line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0;
        else if (inFile && line.rfind("Rss:", 0) == 0)
            bytes += std::atoll(line.c_str() + 4) * 1024;
    }
    return bytes;
}

void goal(const char* what, double figure, double limit, const char* unit) {
    std::printf("GOAL %-58s %10.3f %s (goal under %g, ratio %.2f)\n", what, figure, unit, limit, figure / limit);
}

// Time to touch every postings byte of the query's terms, already in memory.
double readingMs(const std::vector<std::string>& blocks, int repeat) {
    volatile uint64_t sink = 0;
    const auto t = Clock::now();
    for (int r = 0; r < repeat; ++r) {
        uint64_t sum = 0;
        for (const std::string& b : blocks)
            for (size_t i = 0; i + 2 <= b.size(); i += 2) sum += loadU16(b.data() + i);
        sink = sink + sum;
    }
    return msSince(t) / repeat;
}

// A page file still in UTF-8 was not stored as the Windows-1251 text the index was made from:
// its words cannot be found on it.
bool storedAsUtf8(const std::string& page) {
    return isValidUtf8(page) && std::any_of(page.begin(), page.end(), [](char c) { return (unsigned char)c >= 0x80; });
}

void benchHighlight(const Book& book, size_t documents, const std::vector<Query>& queries) {
    // The largest page.
    int32_t largest = 1;
    size_t largestSize = 0;
    for (int32_t d = 1; d <= int32_t(documents); ++d) {
        DocumentEntry e;
        if (!book.table.entry(d, e)) continue;
        const std::string p = book.page(d);
        if (p.size() > largestSize && !storedAsUtf8(p)) largestSize = p.size(), largest = d;
        if (d > 2000) break; // the corpus repeats after its first copy
    }
    const std::string big = book.page(largest);
    std::string mega = big.substr(0, big.find("</body>") == std::string::npos ? big.size() : big.find("</body>"));
    for (int32_t d = 1; mega.size() < 1000000 && d <= int32_t(documents); ++d) {
        const std::string p = book.page(d);
        if (storedAsUtf8(p)) continue;
        const size_t b = countedTextStart(p);
        mega += p.substr(b + std::min<size_t>(p.size() - b, 6));
    }
    mega.resize(std::min<size_t>(mega.size(), 1000000));

    // Lemmas of words of the largest page: one, and three adjacent.
    const std::string upper = upperCp1251(big);
    std::vector<int32_t> lemmas;
    forEachCountedWord(upper, countedTextStart(upper), [&](size_t s, size_t l, uint32_t) {
        if (lemmas.size() < 3) {
            const int32_t x = lemmaOf(upper.substr(s, l));
            if (x != 0 && std::find(lemmas.begin(), lemmas.end(), x) == lemmas.end()) lemmas.push_back(x);
        }
    });
    // Form dictionary per lemma, over the lemmas of the query set.
    std::vector<int32_t> all;
    for (const Query& q : queries) all.insert(all.end(), q.lemmas.begin(), q.lemmas.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    auto t = Clock::now();
    size_t forms = 0;
    for (int32_t l : all) forms += buildFormDictionary({l}).count();
    std::printf("form dictionary: %.3f ms per lemma (%zu lemmas, %.1f forms each)\n", msSince(t) / double(all.size()),
                all.size(), double(forms) / double(all.size()));

    for (const auto& [name, page] : {std::pair<const char*, const std::string&>{"largest page", big}, {"1 MB page", mega}})
        for (size_t n : {size_t(1), size_t(3)}) {
            if (lemmas.size() < n) continue;
            HighlightInputs in;
            in.lemmas.assign(lemmas.begin(), lemmas.begin() + std::ptrdiff_t(n));
            const Blword dict = buildFormDictionary(in.lemmas);
            std::vector<double> ms;
            size_t hits = 0;
            for (int r = 0; r < 7; ++r) {
                t = Clock::now();
                const auto h = findHits(page, in, dict);
                const std::string out = markHits(page, h, in.colourHtml);
                ms.push_back(msSince(t));
                hits = h.size();
            }
            std::printf("highlight %s (%.0f KB), %zu lemma(s): %.2f ms median, %zu hits%s\n", name,
                        double(page.size()) / 1024, n, percentile(ms, 0.5), hits,
                        page.size() >= 1000000 ? " (goal: under 15 ms)" : "");
        }

    // Overlapping literal hits in long chains: every dash starts a hit of "--".
    for (size_t dashes : {size_t(20000), size_t(80000), size_t(320000)}) {
        const std::string page(dashes, '-');
        HighlightInputs in;
        in.literals = {"--"};
        t = Clock::now();
        const size_t hits = findHits(page, in, Blword()).size();
        std::printf("highlight \"--\" on %zu dashes: %.2f ms, %zu hits (grows with the page, not its square)\n",
                    dashes, msSince(t), hits);
    }
}

void agreement(const Book& book, const std::vector<Query>& queries) {
    size_t checked = 0, shown = 0, utf8 = 0;
    for (const Query& q : queries) {
        const QueryOutcome o = evaluateQuery(q.lemmas, book.base + "index");
        HighlightInputs in;
        in.lemmas = q.lemmas;
        const Blword forms = buildFormDictionary(in.lemmas);
        for (int32_t d : o.documents) {
            const std::string page = book.page(d);
            const size_t hits = findHits(page, in, forms).size();
            ++checked;
            if (hits > 0) ++shown;
            else if (storedAsUtf8(page)) ++utf8;
            else {
                std::string lemmas;
                for (int32_t l : q.lemmas) lemmas += " " + std::to_string(l);
                std::printf("agreement: query [%s]%s: document %d shows no hit\n", q.kind.c_str(), lemmas.c_str(), d);
            }
        }
    }
    std::printf("agreement: %zu found documents checked, %zu show hits, %zu page files left in UTF-8, "
                "%zu without\n",
                checked, shown, utf8, checked - shown - utf8);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: search_bench BASEDIR [--agreement]\n");
        return 2;
    }
    Book book;
    book.base = argv[1];
    if (book.base.back() != '/') book.base += '/';
    const bool checkAgreement = argc > 2 && std::strcmp(argv[2], "--agreement") == 0;
    if (argc > 3 && std::strcmp(argv[2], "--query") == 0) {
        // One query's lemma numbers, comma-separated, run 200 times (or $BENCH_REPEAT): for a
        // profiler.
        std::vector<int32_t> lemmas;
        for (const char* p = argv[3]; *p;) {
            char* end = nullptr;
            lemmas.push_back(int32_t(std::strtol(p, &end, 10)));
            p = *end ? end + 1 : end;
        }
        const char* repeatText = std::getenv("BENCH_REPEAT");
        const int repeat = repeatText ? std::max(1, std::atoi(repeatText)) : 200;
        std::vector<double> ms;
        size_t found = 0;
        for (int r = 0; r < repeat; ++r) {
            const auto t = Clock::now();
            found = evaluateQuery(lemmas, book.base + "index").documents.size();
            ms.push_back(msSince(t));
        }
        std::printf("%zu documents; median %.3f ms, fastest %.3f ms\n", found, percentile(ms, 0.5), percentile(ms, 0));
        return 0;
    }
    if (!book.table.open(book.base)) {
        std::fprintf(stderr, "search_bench: no document table in %s\n", book.base.c_str());
        return 2;
    }
    const size_t documents = book.table.recordCount() - 1;
    const PIndex probe(book.base + "index");
    std::printf("book: %zu documents, %zu index terms\n", documents, probe.termCount());

    // The first query after the book is opened. A query for a lemma the index lacks opens the index
    // and reads no postings: what it leaves resident is what the open index holds.
    std::string table;
    readFile(book.base + "index.dat", table);
    if (table.size() < 12) return 2;
    const int32_t lowest = int32_t(loadU32(table.data()));
    const int32_t absent[] = {lowest > INT32_MIN ? INT32_MIN : int32_t(loadU32(table.data() + table.size() / 12 * 12 - 12)) + 1};
    const int32_t first[] = {int32_t(loadU32(table.data() + table.size() / 24 * 12))};
    const long long residentBefore = residentBytes();
    auto t = Clock::now();
    evaluateQuery(absent, book.base + "index");
    const double openMs = msSince(t);
    const long long residentOpen = residentBytes() - residentBefore;
    t = Clock::now();
    evaluateQuery(first, book.base + "index");
    const double firstMs = openMs + msSince(t);
    std::printf("first query: %.3f ms, of which %.3f ms opening the index; the open index holds %.0f KB of "
                "private resident memory (term table %.0f KB)\n",
                firstMs, openMs, double(residentOpen) / 1024, double(table.size()) / 1024);

    const std::vector<Query> queries = makeQueries(book, documents);

    std::map<std::string, std::vector<double>> byKind;
    std::map<std::string, std::pair<double, double>> ratioByKind; // evaluation, reading
    std::vector<double> all;
    double evalTotal = 0, readTotal = 0, worstRatio = 0, heaviestRatio = 0, slowestMs = -1;
    std::string slowest;
    long long peakMax = 0;
    size_t postingsMax = 0;
    for (const Query& q : queries) {
        std::vector<double> runs;
        for (int r = 0; r < 5; ++r) {
            g_peak = g_live.load();
            const long long before = g_live.load();
            t = Clock::now();
            const QueryOutcome o = evaluateQuery(q.lemmas, book.base + "index");
            runs.push_back(msSince(t));
            peakMax = std::max(peakMax, g_peak.load() - before);
        }
        const double ms = percentile(runs, 0.5);
        if (ms > slowestMs) {
            slowestMs = ms;
            slowest = q.kind + ":";
            for (int32_t l : q.lemmas) slowest += " " + std::to_string(l);
        }
        byKind[q.kind].push_back(ms);
        all.push_back(ms);

        std::vector<std::string> blocks;
        size_t bytes = 0;
        const std::shared_ptr<const PIndex> index = PIndex::open(book.base + "index");
        for (int32_t l : q.lemmas) {
            Postings postings;
            PostingList buffer;
            index->lookup(l, postings, buffer);
            bytes += postings.bytes.size();
            blocks.emplace_back(postings.bytes);
        }
        // The median of several rounds, like the evaluation's: one round is too short to stand a
        // switch of the processor to another program.
        std::vector<double> reads;
        for (int r = 0; r < 7; ++r) reads.push_back(readingMs(blocks, 20));
        const double read = percentile(reads, 0.5);
        evalTotal += ms;
        readTotal += read;
        ratioByKind[q.kind].first += ms;
        ratioByKind[q.kind].second += read;
        if (bytes > 100000) worstRatio = std::max(worstRatio, ms / read);
        if (bytes > postingsMax) heaviestRatio = ms / read;
        postingsMax = std::max(postingsMax, bytes);
    }
    std::printf("queries: %zu; all: median %.3f ms, 90%% %.3f ms, slowest %.3f ms\n", all.size(), percentile(all, 0.5),
                percentile(all, 0.9), percentile(all, 1.0));
    std::printf("slowest query: %s\n", slowest.c_str());
    for (const auto& [kind, ms] : byKind)
        std::printf("  %-12s %3zu queries: median %.3f ms, slowest %.3f ms, %.1fx the reading\n", kind.c_str(),
                    ms.size(), percentile(ms, 0.5), percentile(ms, 1.0),
                    ratioByKind[kind].first / ratioByKind[kind].second);
    std::printf("evaluation / reading the postings from memory: %.1fx over the set, %.1fx for the heaviest query "
                "(%.2f MB), worst %.1fx among queries with over 100 KB of postings\n",
                evalTotal / readTotal, heaviestRatio, double(postingsMax) / 1e6, worstRatio);
    std::printf("peak heap per query: %.2f MB (largest query postings %.2f MB); postings file pages resident in "
                "the mapping after the set: %.2f MB\n",
                double(peakMax) / 1e6, double(postingsMax) / 1e6, double(mappedResident("/index.ind")) / 1e6);
    // The goals: the plain book's for a small book, the big book's for one of a million words and more.
    const bool big = documents > 10000;
    goal("first query after the book is opened", firstMs, 1, "ms");
    goal("private resident memory of the open index / its term table", double(residentOpen) / double(table.size()), 1, "x");
    goal("query median", percentile(all, 0.5) * 1000, big ? 150 : 10, "us");
    if (big) goal("query 90th percentile", percentile(all, 0.9) * 1000, 500, "us");
    goal("slowest query", percentile(all, 1.0) * 1000, big ? 1500 : 60, "us");
    goal("evaluation / reading from memory, over the set", evalTotal / readTotal, 3, "x");
    goal("evaluation / reading from memory, heaviest query", heaviestRatio, 3, "x");

    benchHighlight(book, documents, queries);
    if (checkAgreement) agreement(book, queries);
    return 0;
}
