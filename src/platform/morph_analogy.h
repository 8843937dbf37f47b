// Unknown words guessed by analogy with the known words that end like them. КОНВОЛЮЦИИ ends like
// РЕВОЛЮЦИИ and ЭВОЛЮЦИИ, whose lemma takes Я for the И of that form: the word is taken for
// КОНВОЛЮЦИЯ, and its forms are its stem with every ending of their paradigm. The known words
// that share the longest ending with the word vote; a lemma is given only when they agree.
#pragma once

#include "platform/morph_table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MorphAnalogy {
    std::string lemma;               // upper case, Ё folded
    std::vector<uint32_t> paradigms; // the known lemmas whose paradigm gave it
};

// The lemma the known words ending like a key agree on, or nothing. The key is a word the
// tables do not know.
std::optional<MorphAnalogy> morphAnalogy(const MorphTable& t, std::string_view key);

// The forms of a guess: the stem of its lemma with every ending of its paradigms, and with
// `wider` of the paradigms that give the lemma one letter of ending further down; in byte order.
std::vector<std::string> morphAnalogyForms(const MorphTable& t, const MorphAnalogy& a,
                                           bool wider = true);
