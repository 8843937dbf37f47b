// Lemma splits and what a reader feels of them.
//
// 1. The splits of the whole dictionary (one lemma a piece of another's paradigm: ПЛАНЕТ inside
//    ПЛАНЕТА, the genitive plural МИНУТ beside МИНУТА), counted by class: joined or apart, and
//    how many still split, that is, the two dictionary forms lemmatize to different numbers.
// 2. For each book (a folder of HTML pages): per-form recall, the share of the word tokens of
//    each lemma that a query of the lemma's dictionary form finds, and the forms it misses
//    (found only by a query of some other form); the lemmas among the 1,000 most frequent that
//    still split; and precision, the share of the tokens a dictionary form's query finds that
//    are forms of that lemma by the dictionary's own paradigms.
//
// Usage: morph_splits [--before DATA_DIR] [--list CLASS|all] [--misses N] [BOOK_FOLDER...]
//   --before   measures tables built without joining the pieces from the data files of DATA_DIR
//              (a copy of an older data/ folder: the state before a change), classified and
//              measured by the current rules
//   --list     prints the splits of one class (its name with "-" for spaces) or of all
//   default books: the sample book and the GIMP manual (bench/morph/corpus.sh installs it)
#include "corpus.h"

#include "platform/morph_guess.h"
#include "platform/morph_load.h"
#include "platform/text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Tables {
    MorphTable table;
    std::vector<MorphSplitReport> splits;
};

bool load(Tables& t, bool join, const std::string& dataDir = {}) {
    MorphBuildOptions o;
    o.joinSplits = join;
    o.splits = &t.splits;
    MorphSources src = morphDefaultSources();
    if (!dataDir.empty()) {
        src.supplementPath = dataDir + "/morph/supplement.txt";
        src.overridesPath = dataDir + "/morph/overrides.txt";
        src.frequencyPath = dataDir + "/morph/frequency.txt";
    }
    const std::string err = loadMorphTable(src, t.table, o);
    if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
    return err.empty();
}

std::string u8(std::string_view s) { return cp1251ToUtf8(s); }

// The first lemma of a word as the index keys it: (number, lemma key); number 0 when unknown.
std::pair<int32_t, std::string> first(const MorphTable& t, std::string_view word) {
    const std::string key = morphKey(word);
    const uint32_t f = t.find(key);
    if (f != MorphTable::kNone) {
        const uint32_t l = t.lemmasOf(f)[0];
        return {t.lemmaNumber[l], morphKey(t.lemmaDisplay(l))};
    }
    if (auto g = morphGuess(t, key)) return {g->number, morphKey(g->lemma)};
    return {0, {}};
}

std::string className(MorphSplitClass c) {
    std::string s = morphSplitClassName(c);
    std::replace(s.begin(), s.end(), ' ', '-');
    return s;
}

// The current rules' splits, each looked up in the measured tables.
void printSplits(const Tables& current, const Tables& t, const std::string& list) {
    struct Count {
        size_t pairs = 0, joined = 0, split = 0;
    };
    std::map<MorphSplitClass, Count> counts;
    std::set<std::string> joinedHere;
    for (const MorphSplitReport& s : t.splits)
        if (s.joined) joinedHere.insert(s.lemma + " " + s.target);
    for (const MorphSplitReport& s : current.splits) {
        Count& c = counts[s.cls];
        ++c.pairs;
        const bool joined = joinedHere.count(s.lemma + " " + s.target) > 0;
        c.joined += joined;
        const bool split = first(t.table, s.lemma).first != first(t.table, s.target).first;
        c.split += split;
        if (list == "all" || list == className(s.cls))
            std::printf("  %-20s %s -> %s  %u/%u forms shared%s%s\n", className(s.cls).c_str(),
                        u8(s.lemma).c_str(), u8(s.target).c_str(), s.shared, s.size,
                        joined ? ", joined" : "", split ? ", split" : "");
    }
    std::printf("splits of the dictionary (common words; \"split\": the two dictionary forms "
                "have different lemma numbers):\n");
    size_t pairs = 0, joined = 0, split = 0;
    for (const auto& [cls, c] : counts) {
        std::printf("  %-20s %6zu pairs, %6zu joined, %6zu split (%s)\n", className(cls).c_str(),
                    c.pairs, c.joined, c.split, morphSplitJoins(cls) ? "one word" : "kept apart");
        pairs += c.pairs;
        joined += c.joined;
        split += c.split;
    }
    std::printf("  %-20s %6zu pairs, %6zu joined, %6zu split\n", "all", pairs, joined, split);
}

// A piece's lemma -> the lemma it is one word with (every joining class, joined or not, so
// that the measure is the same before and after the joins).
std::unordered_map<std::string, std::string> pieceMap(const Tables& t, bool sharedNouns) {
    std::unordered_map<std::string, std::string> m;
    for (const MorphSplitReport& s : t.splits)
        if (morphSplitJoins(s.cls) && (sharedNouns || s.cls != MorphSplitClass::SharedNouns))
            m.emplace(s.lemma, s.target);
    return m;
}

std::string canonical(const std::unordered_map<std::string, std::string>& m, std::string l) {
    for (int step = 0; step < 8; ++step) {
        const auto it = m.find(l);
        if (it == m.end()) break;
        l = it->second;
    }
    return l;
}

// t: the measured tables; current: the rules' splits; plain: the dictionary's own readings.
void measureBook(const Tables& t, const Tables& current, const Tables& plain,
                 const std::string& folder, size_t misses) {
    const Corpus c = readCorpus(folder);
    if (c.tokens.empty()) {
        std::printf("\n%s: no pages\n", folder.c_str());
        return;
    }
    std::unordered_map<std::string, size_t> freq;
    for (const std::string& w : c.tokens) ++freq[w];
    const auto pieces = pieceMap(current, true);
    const auto oneWord = pieceMap(current, false);

    struct Word {
        std::string text;
        size_t count;
        int32_t number;
    };
    struct Lemma {
        std::vector<Word> words;
        size_t tokens = 0, found = 0;
        int32_t query = 0;
    };
    std::map<std::string, Lemma> lemmas;
    size_t unknown = 0;
    const double c0 = double(std::clock()) / CLOCKS_PER_SEC;
    for (const auto& [w, n] : freq) {
        const auto [number, lemma] = first(t.table, w);
        if (number == 0) {
            unknown += n;
            continue;
        }
        Lemma& l = lemmas[canonical(pieces, lemma)];
        l.words.push_back({w, n, number});
        l.tokens += n;
    }
    const double c1 = double(std::clock()) / CLOCKS_PER_SEC;
    size_t tokens = 0, found = 0, forms = 0, formsFound = 0;
    for (auto& [text, l] : lemmas) {
        l.query = first(t.table, text).first;
        for (const Word& w : l.words) {
            const bool hit = w.number == l.query;
            l.found += hit ? w.count : 0;
            ++forms;
            formsFound += hit;
        }
        tokens += l.tokens;
        found += l.found;
    }

    // Precision: each lemma's query finds the tokens of its number; a token is right when the
    // lemma is one of the word's readings in the dictionary's own paradigms (or the word is a
    // piece of one word with such a reading).
    std::unordered_map<int32_t, std::vector<const Word*>> byNumber;
    for (const auto& [text, l] : lemmas)
        for (const Word& w : l.words) byNumber[w.number].push_back(&w);
    size_t returned = 0, right = 0;
    for (const auto& [text, l] : lemmas) {
        const auto it = byNumber.find(l.query);
        if (it == byNumber.end()) continue;
        for (const Word* w : it->second) {
            returned += w->count;
            std::set<std::string> readings;
            const uint32_t f = plain.table.find(morphKey(w->text));
            if (f == MorphTable::kNone) {
                readings.insert(first(t.table, w->text).second); // guessed
            } else {
                for (uint32_t r : plain.table.lemmasOf(f)) {
                    const std::string lemma = morphKey(plain.table.lemmaDisplay(r));
                    readings.insert(lemma);
                    readings.insert(canonical(oneWord, lemma));
                }
            }
            right += readings.count(text) ? w->count : 0;
        }
    }

    std::vector<const std::pair<const std::string, Lemma>*> ranked;
    for (const auto& e : lemmas) ranked.push_back(&e);
    std::sort(ranked.begin(), ranked.end(), [](const auto* a, const auto* b) {
        return a->second.tokens != b->second.tokens ? a->second.tokens > b->second.tokens
                                                    : a->first < b->first;
    });
    size_t topSplit = 0, lemmasMissing = 0;
    for (size_t i = 0; i < ranked.size(); ++i) {
        const bool miss = ranked[i]->second.found < ranked[i]->second.tokens;
        lemmasMissing += miss;
        topSplit += miss && i < 1000;
    }

    std::printf("\n%s: %zu pages, %zu tokens of 3+ letters (%zu unknown), %zu lemmas\n",
                folder.c_str(), c.files, c.tokens.size(), unknown, lemmas.size());
    std::printf("  per-form recall from the dictionary form: %.3f%% of tokens, %.3f%% of "
                "distinct forms; %zu lemmas miss a form, %zu of the 1,000 most frequent\n",
                100.0 * double(found) / double(tokens), 100.0 * double(formsFound) / double(forms),
                lemmasMissing, topSplit);
    std::printf("  precision of the dictionary forms' queries: %.3f%% of %zu tokens found\n",
                100.0 * double(right) / double(returned), returned);
    std::printf("  lemmatizing (processor time, uncached, distinct words): %.2f us per word\n",
                (c1 - c0) / double(freq.size()) * 1e6);
    std::printf("  forms a query of another form finds and the dictionary form does not (the "
                "most frequent lemmas first):\n");
    size_t shown = 0;
    for (size_t i = 0; i < ranked.size() && shown < misses; ++i) {
        const auto& [text, l] = *ranked[i];
        if (l.found == l.tokens) continue;
        ++shown;
        std::printf("  %5zu. %s (%zu of %zu tokens found):", i + 1, u8(text).c_str(), l.found,
                    l.tokens);
        for (const Word& w : l.words)
            if (w.number != l.query)
                std::printf(" %s %zu [%s]", u8(w.text).c_str(), w.count,
                            u8(first(t.table, w.text).second).c_str());
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc), books;
    std::string before, list;
    size_t misses = 40;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--before" && i + 1 < args.size())
            before = args[++i];
        else if (args[i] == "--list" && i + 1 < args.size())
            list = args[++i];
        else if (args[i] == "--misses" && i + 1 < args.size())
            misses = std::stoul(args[++i]);
        else
            books.push_back(args[i]);
    }
    if (books.empty()) books = {MORPH_SAMPLE_BOOK, kManualFolder};

    Tables current, plain, older;
    if (!load(current, true) || !load(plain, false)) return 1;
    if (!before.empty() && !load(older, false, before)) return 1;
    const Tables& measured = before.empty() ? current : older;
    printSplits(current, measured, list);
    for (const std::string& b : books) measureBook(measured, current, plain, b, misses);
    return 0;
}
