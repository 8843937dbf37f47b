#include "platform/morph_guess.h"

#include "platform/morph_analogy.h"
#include "platform/text.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Prefixes that make new words of known ones; two may stand together (НЕДО-, НЕРАС-).
const std::vector<std::string>& prefixes() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const char* p :
             {"НЕ",    "НЕДО",  "БЕЗ",  "БЕС",   "ВЗ",    "ВС",     "ВЗО",   "ВОЗ",    "ВОС",
              "ВЫ",    "ДО",    "ЗА",   "ИЗ",    "ИС",    "НА",     "НАД",   "НАДО",   "ОБ",
              "ОБО",   "ОТ",    "ОТО",  "ПЕРЕ",  "ПО",    "ПОД",    "ПОДО",  "ПРЕ",    "ПРЕД",
              "ПРИ",   "ПРО",   "РАЗ",  "РАС",   "РАЗО",  "СО",     "СВЕРХ", "ЧЕРЕЗ",  "ПОЛУ",
              "САМО",  "АНТИ",  "АВТО", "МИКРО", "МАКРО", "МУЛЬТИ", "СУПЕР", "ПСЕВДО", "ФОТО",
              "ВИДЕО", "АУДИО", "МЕТА", "ГИПЕР", "ИНТЕР", "ТРАНС",  "КОНТР", "ПОСТ"})
            out.push_back(w1251(p));
        return out;
    }();
    return list;
}

// A known word behind the prefix must be long enough to be a word of its own, not a chance tail.
constexpr size_t kMinKnown = 4;

struct Split {
    size_t prefix;  // bytes of the prefix
    bool reflexive; // the rest is a verb form behind -СЯ/-СЬ
    uint32_t lemma; // first lemma of the known rest
};

bool isVowel(char c) {
    static const std::string vowels = w1251("АЕЁИОУЫЭЮЯ");
    return vowels.find(c) != std::string::npos;
}

// The reflexive postfix a verb form takes: -СЬ after a vowel, -СЯ otherwise.
std::string reflexive(std::string_view form) {
    return w1251(!form.empty() && isVowel(form.back()) ? "СЬ" : "СЯ");
}

bool isInfinitive(std::string_view lemma) {
    for (const char* end : {"ТЬ", "ТИ", "ЧЬ"})
        if (lemma.ends_with(w1251(end))) return true;
    return false;
}

// The one way a key is split: the shortest prefix (none, one, or a pair) whose rest is known,
// the rest taken whole before without a reflexive postfix.
std::optional<Split> split(const MorphTable& t, std::string_view key) {
    std::vector<size_t> lengths{0};
    for (const std::string& p : prefixes()) {
        if (!key.starts_with(p)) continue;
        lengths.push_back(p.size());
        for (const std::string& q : prefixes())
            if (key.substr(p.size()).starts_with(q)) lengths.push_back(p.size() + q.size());
    }
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    for (size_t len : lengths)
        for (bool refl : {false, true}) {
            if (len == 0 && !refl) continue;
            const size_t cut = refl ? 2 : 0;
            if (key.size() < len + cut + kMinKnown) continue;
            const std::string_view rest = key.substr(len, key.size() - len - cut);
            if (refl && key.substr(key.size() - 2) != reflexive(rest)) continue;
            const uint32_t form = t.find(rest);
            if (form == MorphTable::kNone) continue;
            const uint32_t lemma = t.lemmasOf(form)[0];
            if (refl && !isInfinitive(morphKey(t.lemmaDisplay(lemma)))) continue;
            return Split{len, refl, lemma};
        }
    return std::nullopt;
}

// Surnames in -ОВ, -ЕВ, -ИН, -ЫН and the endings of their paradigm, longest first.
const std::vector<std::string>& surnameSuffixes() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const char* p : {"ОВ", "ЕВ", "ИН", "ЫН"}) out.push_back(w1251(p));
        return out;
    }();
    return list;
}
const std::vector<std::string>& surnameEndings() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const char* p : {"ЫМИ", "ЫМ", "ЫХ", "ОЙ", "А", "У", "Е", "Ы", ""})
            out.push_back(w1251(p));
        return out;
    }();
    return list;
}

// A surname made of a known word (ИВАНОВА of ИВАН, КАЩЕЕВ of КАЩЕЙ, ПУШКИНЫМ of ПУШКА): the
// surname's lemma, its form in -ОВ, -ЕВ, -ИН, -ЫН, or nothing.
std::optional<std::string> surname(const MorphTable& t, std::string_view key) {
    static const std::string tails[] = {"", w1251("А"), w1251("Я"), w1251("Й"), w1251("Ь")};
    for (const std::string& end : surnameEndings()) {
        if (!key.ends_with(end)) continue;
        const std::string_view lemma = key.substr(0, key.size() - end.size());
        for (const std::string& suffix : surnameSuffixes()) {
            if (!lemma.ends_with(suffix) || lemma.size() < suffix.size() + 3) continue;
            const std::string base(lemma.substr(0, lemma.size() - suffix.size()));
            for (const std::string& tail : tails)
                if (t.find(base + tail) != MorphTable::kNone) return std::string(lemma);
        }
    }
    return std::nullopt;
}

enum class Way { Split, Surname, Analogy };

struct Lemma {
    std::string text;
    Way way;
    std::optional<Split> split;          // how a split was made
    std::optional<MorphAnalogy> analogy; // how an analogy was made
};

// The lemma a key is guessed as, unchecked: a known word behind a prefix or -СЯ/-СЬ, else a
// surname, else what the known words that end like it agree on.
std::optional<Lemma> guessLemma(const MorphTable& t, std::string_view key) {
    if (const std::optional<Split> s = split(t, key)) {
        const std::string_view lemma = t.lemmaDisplay(s->lemma);
        return Lemma{std::string(key.substr(0, s->prefix)) + std::string(lemma) +
                         (s->reflexive ? reflexive(lemma) : std::string()),
                     Way::Split,
                     s,
                     {}};
    }
    if (std::optional<std::string> name = surname(t, key))
        return Lemma{std::move(*name), Way::Surname, {}, {}};
    if (std::optional<MorphAnalogy> a = morphAnalogy(t, key)) {
        std::string lemma = a->lemma;
        return Lemma{std::move(lemma), Way::Analogy, {}, std::move(a)};
    }
    return std::nullopt;
}

// The forms built for a lemma from the way it is guessed as itself (`way`, the guess for the
// lemma's key), unchecked: (key, spelling) pairs, the spellings with Ё after their key.
std::vector<std::pair<std::string, std::string>>
builtForms(const MorphTable& t, const std::string& lemmaKey, const Lemma& way, bool wider = true) {
    std::vector<std::pair<std::string, std::string>> out;
    if (way.way == Way::Surname) {
        for (const std::string& end : surnameEndings())
            out.emplace_back(lemmaKey + end, lemmaKey + end);
        return out;
    }
    if (way.way == Way::Analogy) {
        for (const std::string& form : morphAnalogyForms(t, *way.analogy, wider))
            out.emplace_back(form, form);
        return out;
    }
    const Split& s = *way.split;
    // The prefix and postfix around each form of the known lemma.
    const std::string prefix = lemmaKey.substr(0, s.prefix);
    for (uint32_t lemma : t.lemmasNumbered(t.lemmaNumber[s.lemma]))
        for (uint32_t form : t.formsOf(lemma)) {
            const std::string_view formKey = t.formKey(form);
            const std::string postfix = s.reflexive ? reflexive(formKey) : std::string();
            const std::string key = prefix + std::string(formKey) + postfix;
            out.emplace_back(key, key);
            for (uint32_t yo : t.yoSpellings(form))
                out.emplace_back(key, prefix + std::string(t.text(yo)) + postfix);
        }
    return out;
}

// The guess without remembering it. Only a lemma that is guessed as itself, the same way, and
// whose forms built that way hold the word is given: then the word is among the forms
// morphGuessedForms gives for the lemma's number, and a query for the lemma finds that number.
std::optional<MorphGuess> derive(const MorphTable& t, std::string_view key) {
    if (key.find('-') != std::string_view::npos) return std::nullopt;
    std::optional<Lemma> lemma = guessLemma(t, key);
    if (!lemma) return std::nullopt;
    const std::string lemmaKey = morphKey(lemma->text);
    const std::optional<Lemma> again = guessLemma(t, lemmaKey);
    if (!again || again->way != lemma->way || morphKey(again->text) != lemmaKey)
        return std::nullopt;
    // A guess by prefix or analogy must not make a known word (the tables say what it is); a
    // surname may be a known form of its word (ИВАНОВ of ИВАН), which keeps its own lemma.
    if (lemma->way != Way::Surname && t.find(lemmaKey) != MorphTable::kNone) return std::nullopt;
    // The same text may come another way (ВЫЧТЕТСЯ is ВЫ + ЧТЕТСЯ, ВЫЧЕСТЬСЯ is ВЫЧЕСТЬ + СЯ).
    // The analogy's narrower forms mostly hold the word already and cost half as much.
    auto holds = [&](bool wider) {
        const auto forms = builtForms(t, lemmaKey, *again, wider);
        return std::any_of(forms.begin(), forms.end(),
                           [&](const auto& f) { return f.first == key; });
    };
    if (!holds(false) && (again->way != Way::Analogy || !holds(true))) return std::nullopt;
    MorphGuess g{std::move(lemma->text), morphHashNumber(lemmaKey)};
    if (!t.lemmasNumbered(g.number).empty()) return std::nullopt;
    return g;
}

// The lemmas guessed in this process, by number: their forms are built from the text.
struct Guessed {
    struct Entry {
        std::vector<std::string> texts;
        std::optional<std::vector<std::string>> forms; // built on the first request
    };
    std::mutex mutex;
    std::unordered_map<int32_t, Entry> byNumber;
    // The guesses of the words seen, made or refused: a text repeats its unknown words (names
    // above all), and a guess costs about fifty lookups. Emptied when it grows large.
    std::unordered_map<std::string, std::optional<MorphGuess>> byWord;
};
constexpr size_t kMaxRemembered = 1 << 16;
Guessed& guessed() {
    static Guessed g;
    return g;
}

// The forms of a guessed number from its lemma texts.
std::vector<std::string> guessedForms(const MorphTable& t, int32_t number,
                                      const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& text : texts) {
        const std::string lemmaKey = morphKey(text);
        // A form is given when it is guessed as this lemma (not a known word, not split another
        // way), so that the two directions agree.
        auto give = [&](const std::string& key, std::string_view spelling) {
            if (t.find(key) != MorphTable::kNone) return;
            const std::optional<MorphGuess> g = derive(t, key);
            if (g && g->number == number && morphKey(g->lemma) == lemmaKey)
                out.emplace_back(spelling);
        };
        const std::optional<Lemma> way = guessLemma(t, lemmaKey);
        if (!way) continue;
        for (const auto& [key, spelling] : builtForms(t, lemmaKey, *way))
            give(key, spelling);
    }
    return out;
}

} // namespace

std::optional<MorphGuess> morphGuess(const MorphTable& t, std::string_view key) {
    Guessed& all = guessed();
    {
        const std::lock_guard lock(all.mutex);
        if (const auto it = all.byWord.find(std::string(key)); it != all.byWord.end())
            return it->second;
    }
    std::optional<MorphGuess> g = derive(t, key);
    const std::lock_guard lock(all.mutex);
    if (all.byWord.size() >= kMaxRemembered) all.byWord.clear();
    all.byWord.emplace(key, g);
    if (g) {
        Guessed::Entry& e = all.byNumber[g->number];
        if (std::find(e.texts.begin(), e.texts.end(), g->lemma) == e.texts.end()) {
            e.texts.push_back(g->lemma);
            e.forms.reset();
        }
    }
    return g;
}

void morphGuessedForms(const MorphTable& t, int32_t number,
                       const std::function<void(std::string_view)>& f) {
    std::vector<std::string> texts;
    {
        Guessed& all = guessed();
        const std::lock_guard lock(all.mutex);
        const auto it = all.byNumber.find(number);
        if (it == all.byNumber.end()) return;
        if (it->second.forms) {
            for (const std::string& form : *it->second.forms)
                f(form);
            return;
        }
        texts = it->second.texts;
    }
    // Checking every form takes a guess each: done once, the highlighter asks many times.
    std::vector<std::string> forms = guessedForms(t, number, texts);
    {
        Guessed& all = guessed();
        const std::lock_guard lock(all.mutex);
        Guessed::Entry& e = all.byNumber[number];
        if (e.texts == texts) e.forms = forms;
    }
    for (const std::string& form : forms)
        f(form);
}
