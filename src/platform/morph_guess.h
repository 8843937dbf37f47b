// Unknown words derived from known ones. A word the tables do not know that is a known word
// behind a common prefix (НЕРЕЗКАЯ is НЕ + РЕЗКАЯ, ПЕРЕСОХРАНИТЕ is ПЕРЕ + СОХРАНИТЕ) takes the
// prefix plus the known word's first lemma (НЕРЕЗКИЙ, ПЕРЕСОХРАНИТЬ), and its forms are the prefix
// plus that lemma's forms; likewise a verb form behind the reflexive -СЯ/-СЬ (ПРИМЕНИТСЯ is
// ПРИМЕНИТЬСЯ, the forms of ПРИМЕНИТЬ with -СЯ/-СЬ). Else a surname made of a known word
// (ИВАНОВА is ИВАНОВ of ИВАН) takes the surname; else the paradigm of the known words that
// end like the word (КОНВОЛЮЦИИ is КОНВОЛЮЦИЯ, as РЕВОЛЮЦИИ). Guessed lemmas are not in the
// tables: their numbers are the hash of their text like every lemma's, and the forms of a
// guessed number are found through the guesses this process has made.
#pragma once

#include "platform/morph_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct MorphGuess {
    std::string lemma; // upper case, Windows-1251
    int32_t number;
};

// The guess for a key (upper case, Ё folded) the tables do not know, or nothing. A guess is
// given only when the word is among the forms morphGuessedForms builds for its lemma, and the
// lemma's number is no number of the tables; it is remembered, for morphGuessedForms and for
// the next time the word comes.
std::optional<MorphGuess> morphGuess(const MorphTable& t, std::string_view key);

// Calls f(form) for every form of a lemma number this process has guessed: each form whose guess
// is that lemma, with its spellings with Ё. Nothing for any other number.
void morphGuessedForms(const MorphTable& t, int32_t number,
                       const std::function<void(std::string_view)>& f);
