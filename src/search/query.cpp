/*
 * Splits a Windows-1251 query into upper-cased words and keeps, for each word the morphology layer
 * knows, the word, its first lemma and that lemma's number, in query order.
 */
#include "search/query.h"

#include "platform/morph.h"
#include "platform/text.h"
#include "platform/words.h"

#include <algorithm>

std::vector<std::string> queryWords(std::string_view text1251, bool hyphenIsLetter) {
    // A hyphen counts as a letter only when asked, so "ПО-РУССКИ" stays one run when the search
    // joins at hyphens.
    auto letter = [&](unsigned char c) { return isWordLetter(c) || (hyphenIsLetter && c == '-'); };
    std::vector<std::string> words;
    for (size_t i = 0; i < text1251.size();) {
        if (!letter(static_cast<unsigned char>(text1251[i]))) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text1251.size() && letter(static_cast<unsigned char>(text1251[i]))) ++i;
        // Runs shorter than kMinCountedWord are skipped whole; they are never shortened or merged.
        if (i - start >= kMinCountedWord) words.push_back(upperCp1251(text1251.substr(start, i - start)));
    }
    return words;
}

std::vector<QueryTerm> lemmatizeQuery(std::string_view text1251, bool hyphenIsLetter) {
    std::vector<QueryTerm> terms;
    for (const std::string& word : queryWords(text1251, hyphenIsLetter)) {
        char lemmas[256] = {};
        int32_t numbers[32] = {};
        char info[256] = {};
        const int count = morphLemmatize(word.c_str(), 256, lemmas, numbers, info, sizeof lemmas, 32,
                                         sizeof info);
        // A count of zero means the word is unknown, and it is dropped.
        if (count == 0) continue;
        // The first lemma ends at its first NUL; with no NUL in the buffer the whole 256 bytes are
        // taken. numbers[0] is that lemma's number.
        const char* end = std::find(lemmas, lemmas + sizeof lemmas, '\0');
        terms.push_back({word, std::string(lemmas, size_t(end - lemmas)), numbers[0]});
    }
    return terms;
}
