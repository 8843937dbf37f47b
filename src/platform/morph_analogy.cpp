#include "platform/morph_analogy.h"

#include "platform/morph_number.h"
#include "platform/text.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// The unknown word's stem (what is left without the ending it borrows) is at least this long.
constexpr size_t kMinStem = 3;
// A known word votes only when it shares this many letters of its stem with the word besides
// its ending: a shared ending alone says nothing about the paradigm (ВЕСЕЛЫ is not a noun).
constexpr size_t kSharedStem = 3;
// A lone voter must share one letter more.
constexpr size_t kSharedStemAlone = 4;
// A weak voter must share more: a short form of an adjective or participle (ЗАПИХАН, УДАЛЕНА),
// or a form that ends in a consonant where its lemma goes on (the gerund ОБЕСЦЕНЕВ, the past
// ЗАПЕК). An unknown word ending like them is far more often a noun or a name.
constexpr size_t kSharedStemWeak = 6;
// The voters are at most this many lemmas, spread over the forms that share the ending.
constexpr size_t kMaxVoters = 16;

size_t commonSuffix(std::string_view a, std::string_view b) {
    return size_t(std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin());
}

// A known lemma's paradigm: the stem its key shares with every form of its paradigm.
struct Paradigm {
    std::string lemmaKey;
    size_t stem;
};

Paradigm paradigmOf(const MorphTable& t, uint32_t lemma) {
    return Paradigm{morphKey(t.lemmaDisplay(lemma)), t.lemmaStem[lemma]};
}

struct Vote {
    MorphAnalogy guess;
    size_t shared = 0; // the most stem letters a voter shares with the word
};

bool isAdjective(std::string_view lemmaKey) {
    static const std::string endings[] = {w1251("ЫЙ"), w1251("ИЙ"), w1251("ОЙ")};
    for (const std::string& e : endings)
        if (lemmaKey.ends_with(e)) return true;
    return false;
}

bool isVowel(char c) {
    static const std::string vowels = w1251("АЕИОУЫЭЮЯ");
    return vowels.find(c) != std::string::npos;
}

// See kSharedStemWeak.
bool isWeak(const Paradigm& p, std::string_view form) {
    if (form == p.lemmaKey) return false;
    if (isAdjective(p.lemmaKey) && form.size() < p.lemmaKey.size()) return true;
    const size_t formEnding = form.size() - p.stem;
    return p.lemmaKey.size() > p.stem &&
           (formEnding == 0 || (formEnding == 1 && !isVowel(form.back())));
}

void addVote(std::vector<Vote>& votes, std::string lemma, uint32_t source, size_t shared) {
    auto it = std::find_if(votes.begin(), votes.end(),
                           [&](const Vote& v) { return v.guess.lemma == lemma; });
    if (it == votes.end()) it = votes.insert(votes.end(), Vote{{std::move(lemma), {}}, 0});
    it->guess.paradigms.push_back(source);
    it->shared = std::max(it->shared, shared);
}

// The longest ending a key shares with a known form, and where the key would stand in the
// index (the forms that share an ending with it stand around that place).
struct Place {
    size_t longest = 0;
    std::span<const uint32_t>::iterator at;
};

Place placeOf(const MorphTable& t, std::string_view key) {
    const auto all = t.byEnding;
    Place p{0,
            std::lower_bound(all.begin(), all.end(), key, [&](uint32_t form, std::string_view k) {
                return morphEndingCompare(t.formKey(form), k) < 0;
            })};
    if (p.at != all.end()) p.longest = commonSuffix(t.formKey(*p.at), key);
    if (p.at != all.begin())
        p.longest = std::max(p.longest, commonSuffix(t.formKey(*(p.at - 1)), key));
    return p;
}

// The votes of the known lemmas whose forms share the key's last `shared` letters (at most its
// longest shared ending). Words the dictionary lists without a paradigm (МАСЕЛ, ЧИСЕЛ) vote
// only when no inflected word does.
std::vector<Vote> votes(const MorphTable& t, std::string_view key, const Place& place,
                        size_t shared) {
    std::vector<Vote> out, plain;
    if (key.size() <= kMinStem || shared < kSharedStem || shared > place.longest) return out;
    // The forms with that ending are the run around the key's place, found by galloping
    // outwards: the run is usually short, and each step into the index is a cache miss.
    const auto all = t.byEnding;
    const std::string_view ending = key.substr(key.size() - shared);
    auto ends = [&](uint32_t form) { return t.formKey(form).ends_with(ending); };
    const auto near = place.at != all.end() && ends(*place.at) ? place.at : place.at - 1;
    size_t reach = 1;
    while (size_t(near - all.begin()) >= reach && ends(*(near - std::ptrdiff_t(reach))))
        reach *= 2;
    const auto lo =
        std::partition_point(near - std::ptrdiff_t(std::min(reach, size_t(near - all.begin()))),
                             near, [&](uint32_t form) { return !ends(form); });
    reach = 1;
    while (size_t(all.end() - near) > reach && ends(*(near + std::ptrdiff_t(reach))))
        reach *= 2;
    const auto hi = std::partition_point(
        near, near + std::ptrdiff_t(std::min(reach, size_t(all.end() - near))), ends);

    const size_t count = size_t(hi - lo);
    const size_t step = std::max<size_t>(1, count / kMaxVoters);
    std::vector<uint32_t> seen;
    for (size_t i = 0; i < count && seen.size() < kMaxVoters; i += step) {
        const uint32_t form = lo[std::ptrdiff_t(i)];
        const uint32_t lemma = t.lemmasOf(form)[0];
        if (std::find(seen.begin(), seen.end(), lemma) != seen.end()) continue;
        seen.push_back(lemma);
        const Paradigm p = paradigmOf(t, lemma);
        const std::string_view formKey = t.formKey(form);
        if (morphCommonPrefix(formKey, p.lemmaKey) < p.stem) continue; // not of the paradigm
        const size_t formEnding = formKey.size() - p.stem;
        if (shared < formEnding + kSharedStem || key.size() < formEnding + kMinStem) continue;
        const size_t sharedStem = shared - formEnding;
        if (sharedStem < kSharedStemWeak && isWeak(p, formKey)) continue;
        std::string guess =
            std::string(key.substr(0, key.size() - formEnding)) + p.lemmaKey.substr(p.stem);
        addVote(t.formsOf(lemma).size() > 1 ? out : plain, std::move(guess), lemma, sharedStem);
    }
    return out.empty() ? plain : out;
}

// The lemma the voters agree on: more than two thirds of the votes, and a lone voter only with
// a longer shared stem.
std::optional<MorphAnalogy> winner(std::vector<Vote> all) {
    if (all.empty()) return std::nullopt;
    size_t total = 0;
    for (const Vote& v : all)
        total += v.guess.paradigms.size();
    const auto top = std::max_element(all.begin(), all.end(), [](const Vote& a, const Vote& b) {
        return a.guess.paradigms.size() < b.guess.paradigms.size();
    });
    const size_t votes = top->guess.paradigms.size();
    if (votes * 3 <= total * 2) return std::nullopt;
    if (votes == 1 && top->shared < kSharedStemAlone) return std::nullopt;
    return std::move(top->guess);
}

} // namespace

std::optional<MorphAnalogy> morphAnalogy(const MorphTable& t, std::string_view key) {
    const Place place = placeOf(t, key);
    return winner(votes(t, key, place, place.longest));
}

std::vector<std::string> morphAnalogyForms(const MorphTable& t, const MorphAnalogy& a, bool wider) {
    // The paradigms that give the lemma one letter of ending further down add their forms: the
    // lone ИНВОЛЮЦИЯ (no plural) is joined by РЕВОЛЮЦИЯ for КОНВОЛЮЦИЯ.
    std::vector<uint32_t> paradigms = a.paradigms;
    const Place place = wider ? placeOf(t, a.lemma) : Place{};
    for (const Vote& v : votes(t, a.lemma, place, place.longest - 1))
        if (v.guess.lemma == a.lemma)
            for (uint32_t lemma : v.guess.paradigms)
                if (std::find(paradigms.begin(), paradigms.end(), lemma) == paradigms.end())
                    paradigms.push_back(lemma);
    std::vector<std::string> forms;
    for (uint32_t lemma : paradigms) {
        const Paradigm p = paradigmOf(t, lemma);
        // Every paradigm gave this lemma, so it ends with the paradigm's lemma ending.
        const std::string_view stem =
            std::string_view(a.lemma).substr(0, a.lemma.size() - (p.lemmaKey.size() - p.stem));
        for (uint32_t form : t.formsOf(lemma)) {
            const std::string_view key = t.formKey(form);
            if (morphCommonPrefix(key, p.lemmaKey) >= p.stem)
                forms.push_back(std::string(stem) + std::string(key.substr(p.stem)));
        }
    }
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}
