// How well the morphology layer lemmatizes real Russian text: the GIMP manual (documentation)
// and the fortune files of fortunes-ru (prose, quotations, dialogue). Prints per text the share
// of tokens of 3+ letters that get a lemma, the agreement of the first lemma with a hand-checked
// gold list of tokens drawn at random from both texts, and the share of tokens whose first lemma
// number differs from a word -> number list (by default the frozen golden file).
//
// Usage: morph_quality [--gold FILE] [--compare FILE] [--guesses]   (--guesses lists the guessed
//                                           words with their counts and lemmas)
//        morph_quality --sample N SEED      N random tokens of each text with their context and
//                                           first lemma, to draw a gold list from
//        morph_quality --snapshot           every distinct word of both texts with its number,
//                                           in the golden file's format, for --compare later
//        morph_quality --frequency DIR      the lemma frequency list of the text files under DIR
//                                           (bench/morph/frequency.sh makes it)
// bench/morph/corpus.sh installs both texts.
#include "corpus.h"

#include "platform/morph.h"
#include "platform/morph_load.h"
#include "platform/morph_number.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Text {
    const char* name;
    Corpus corpus;
};

std::string firstLemma(const std::string& word, int32_t* number = nullptr,
                       bool* guessed = nullptr) {
    const auto lemmas = morphLemmas(word);
    if (number) *number = lemmas.empty() ? 0 : lemmas[0].number;
    if (guessed) *guessed = !lemmas.empty() && lemmas[0].guessed;
    return lemmas.empty() ? std::string() : lemmas[0].text;
}

// "WORD NUMBER" lines (UTF-8, '#' starts a comment), as Windows-1251 word -> number.
std::unordered_map<std::string, int32_t> readNumbers(const fs::path& p) {
    std::unordered_map<std::string, int32_t> out;
    std::istringstream in(readAll(p));
    std::string line, word;
    long long number;
    while (std::getline(in, line)) {
        std::istringstream ls(line.substr(0, line.find('#')));
        if (ls >> word >> number) out[upperCp1251(utf8ToCp1251(word))] = int32_t(number);
    }
    return out;
}

int sample(const std::vector<Text>& texts, size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    for (const Text& t : texts) {
        const auto& tok = t.corpus.tokens;
        if (tok.empty()) continue;
        std::uniform_int_distribution<size_t> pick(0, tok.size() - 1);
        for (size_t i = 0; i < n; ++i) {
            const size_t k = pick(rng);
            std::string context;
            for (size_t j = k >= 4 ? k - 4 : 0; j < tok.size() && j <= k + 4; ++j)
                context += (j == k ? "[" + tok[j] + "]" : tok[j]) + " ";
            std::printf("%s %s  # %s: %s\n", cp1251ToUtf8(tok[k]).c_str(),
                        cp1251ToUtf8(firstLemma(tok[k])).c_str(), t.name,
                        cp1251ToUtf8(context).c_str());
        }
    }
    return 0;
}

// The lemma frequency list of data/morph/frequency.txt: for every token of the texts under dir
// that has exactly one lemma, a count for that lemma (an ambiguous token says nothing about
// which of its lemmas is the common one). Lemmas counted at least twice, most frequent first.
int frequency(const fs::path& dir) {
    const Corpus c = readProse(dir);
    std::unordered_map<std::string, size_t> count;
    for (const std::string& w : c.tokens)
        if (const auto lemmas = morphLemmas(w); lemmas.size() == 1 && !lemmas[0].guessed)
            ++count[lemmas[0].text];
    std::vector<std::pair<std::string, size_t>> list;
    for (const auto& [lemma, n] : count)
        if (n >= 2) list.emplace_back(lemma, n);
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::printf("# Lemma frequencies: how many tokens of the corpus have this lemma as their only\n"
                "# one (%zu files, %zu tokens of 3+ letters). UTF-8, \"LEMMA COUNT\". Made by\n"
                "# bench/morph/frequency.sh; see docs/morph.md for the corpus.\n",
                c.files, c.tokens.size());
    for (const auto& [lemma, n] : list)
        std::printf("%s %zu\n", cp1251ToUtf8(lemma).c_str(), n);
    return 0;
}

int snapshot(const std::vector<Text>& texts) {
    std::map<std::string, int32_t> words;
    for (const Text& t : texts)
        for (const std::string& w : t.corpus.tokens)
            if (!words.count(w)) {
                int32_t n;
                firstLemma(w, &n);
                words[w] = n;
            }
    for (const auto& [w, n] : words)
        std::printf("%s %d\n", cp1251ToUtf8(w).c_str(), n);
    return 0;
}

void gold(const fs::path& path) {
    std::istringstream in(readAll(path));
    std::string line, word, lemma;
    size_t total = 0, agree = 0, known = 0, knownAgree = 0;
    std::string misses;
    while (std::getline(in, line)) {
        std::istringstream ls(line.substr(0, line.find('#')));
        if (!(ls >> word >> lemma)) continue;
        const std::string w = upperCp1251(utf8ToCp1251(word));
        const std::string got = firstLemma(w);
        const bool ok = morphKey(got) == morphKey(upperCp1251(utf8ToCp1251(lemma)));
        ++total;
        agree += ok;
        known += !got.empty();
        knownAgree += ok && !got.empty();
        if (!ok) misses += " " + word + "->" + (got.empty() ? "?" : cp1251ToUtf8(got));
    }
    if (total == 0) {
        std::printf("gold list %s: empty or missing\n", path.string().c_str());
        return;
    }
    std::printf("gold list: %zu tokens, first lemma agrees for %.1f%% (%.1f%% of the %zu known "
                "here)\n  disagreeing:%s\n",
                total, 100.0 * double(agree) / double(total),
                100.0 * double(knownAgree) / double(known ? known : 1), known, misses.c_str());
}

} // namespace

// The invariant for guessed lemmas on real words: each guessed word is among the forms built
// for its number (Ё folded, as the highlighter does), and each of those forms is guessed as it.
void checkGuesses(const std::map<std::string, size_t>& guesses) {
    size_t forms = 0, exceptions = 0;
    for (const auto& [w, n] : guesses) {
        const std::vector<MorphLemma> lemmas = morphLemmas(w);
        const std::vector<std::string> built = morphForms(lemmas.at(0).number);
        if (std::none_of(built.begin(), built.end(),
                         [&](const std::string& f) { return morphKey(f) == morphKey(w); })) {
            ++exceptions;
            std::printf("  not among the forms of its lemma: %s\n", cp1251ToUtf8(w).c_str());
        }
        for (const std::string& f : built) {
            ++forms;
            const std::vector<MorphLemma> l = morphLemmas(f);
            if (l.size() != 1 || !l[0].guessed || l[0].number != lemmas[0].number) {
                ++exceptions;
                std::printf("  a form of %s guessed otherwise: %s\n", cp1251ToUtf8(w).c_str(),
                            cp1251ToUtf8(f).c_str());
            }
        }
    }
    std::printf("  %zu guessed words, %zu forms built for them, %zu exceptions to the invariant\n",
                guesses.size(), forms, exceptions);
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (const std::string e = morphError(); !e.empty()) {
        std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    const fs::path data = fs::path(morphDefaultSources().supplementPath).parent_path();
    fs::path goldPath = MORPH_GOLD_LIST;
    fs::path comparePath = data / "golden.txt";
    const bool listGuesses = std::find(args.begin(), args.end(), "--guesses") != args.end();
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--gold") goldPath = args[i + 1];
        if (args[i] == "--compare") comparePath = args[i + 1];
    }
    if (args.size() >= 2 && args[0] == "--frequency") return frequency(args[1]);
    std::vector<Text> texts = {{"manual", readCorpus(kManualFolder)},
                               {"prose", readProse(kProseFolder)}};
    if (args.size() >= 3 && args[0] == "--sample")
        return sample(texts, std::stoul(args[1]), unsigned(std::stoul(args[2])));
    if (!args.empty() && args[0] == "--snapshot") return snapshot(texts);

    const auto before = readNumbers(comparePath);
    for (const Text& t : texts) {
        if (t.corpus.tokens.empty()) {
            std::printf("%s: no text (bench/morph/corpus.sh installs it)\n", t.name);
            continue;
        }
        struct Seen {
            int32_t number;
            bool guessed;
        };
        std::unordered_map<std::string, Seen> seen;
        std::map<std::string, size_t> guesses;
        size_t known = 0, guessed = 0, compared = 0, changed = 0;
        for (const std::string& w : t.corpus.tokens) {
            auto it = seen.find(w);
            if (it == seen.end()) {
                Seen s;
                firstLemma(w, &s.number, &s.guessed);
                it = seen.emplace(w, s).first;
            }
            known += it->second.number != 0;
            guessed += it->second.guessed;
            if (it->second.guessed && listGuesses) ++guesses[w];
            if (const auto b = before.find(w); b != before.end()) {
                ++compared;
                changed += b->second != it->second.number;
            }
        }
        const double tokens = double(t.corpus.tokens.size());
        std::printf("%s: %zu files, %zu tokens of 3+ letters, %.2f%% get a lemma (%.2f%% "
                    "guessed); first lemma changed for %.2f%% of the %.1f%% of tokens listed in "
                    "%s\n",
                    t.name, t.corpus.files, t.corpus.tokens.size(), 100.0 * double(known) / tokens,
                    100.0 * double(guessed) / tokens,
                    100.0 * double(changed) / double(compared ? compared : 1),
                    100.0 * double(compared) / tokens, comparePath.filename().c_str());
        for (const auto& [w, n] : guesses)
            std::printf("  %zu %s -> %s\n", n, cp1251ToUtf8(w).c_str(),
                        cp1251ToUtf8(firstLemma(w)).c_str());
        if (listGuesses) checkGuesses(guesses);
    }
    gold(goldPath);
    return 0;
}
