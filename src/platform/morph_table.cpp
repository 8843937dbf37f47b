#include "platform/morph_table.h"

#include "platform/morph_split.h"
#include "platform/text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

uint32_t morphKeyHash(std::string_view key) {
    uint32_t h = 2166136261u;
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    return h ^ (h >> 15);
}

int morphEndingCompare(std::string_view a, std::string_view b) {
    auto i = a.rbegin(), j = b.rbegin();
    for (; i != a.rend() && j != b.rend(); ++i, ++j)
        if (*i != *j)
            return static_cast<unsigned char>(*i) < static_cast<unsigned char>(*j) ? -1 : 1;
    return i == a.rend() ? (j == b.rend() ? 0 : -1) : 1;
}

size_t morphCommonPrefix(std::string_view a, std::string_view b) {
    return size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

uint32_t MorphTable::find(std::string_view key) const {
    if (hashSlots.empty()) return kNone;
    const size_t mask = hashSlots.size() - 1;
    for (size_t i = morphKeyHash(key) & mask;; i = (i + 1) & mask) {
        const uint32_t v = hashSlots[i];
        if (v == 0) return kNone;
        if (formKey(v - 1) == key) return v - 1;
    }
}

MorphTable MorphTable::of(std::shared_ptr<const MorphArrays> a) {
    MorphTable t;
    t.formArena = a->formArena;
    t.formStart = a->formStart;
    t.yoForm = a->yoForm;
    t.yoText = a->yoText;
    t.formLemmaStart = a->formLemmaStart;
    t.formLemmas = a->formLemmas;
    t.textArena = a->textArena;
    t.lemmaText = a->lemmaText;
    t.lemmaNumber = a->lemmaNumber;
    t.lemmaFormStart = a->lemmaFormStart;
    t.lemmaForms = a->lemmaForms;
    t.byNumber = a->byNumber;
    t.hashSlots = a->hashSlots;
    t.byEnding = a->byEnding;
    t.lemmaStem = a->lemmaStem;
    t.storage = std::move(a);
    return t;
}

std::span<const uint32_t> MorphTable::yoSpellings(uint32_t form) const {
    const auto range = std::equal_range(yoForm.begin(), yoForm.end(), form);
    return std::span<const uint32_t>(yoText).subspan(size_t(range.first - yoForm.begin()),
                                                     size_t(range.second - range.first));
}

std::span<const uint32_t> MorphTable::lemmasNumbered(int32_t number) const {
    auto lo = std::lower_bound(byNumber.begin(), byNumber.end(), number,
                               [&](uint32_t id, int32_t n) { return lemmaNumber[id] < n; });
    auto hi = lo;
    while (hi != byNumber.end() && lemmaNumber[*hi] == number) ++hi;
    return std::span<const uint32_t>(byNumber).subspan(size_t(lo - byNumber.begin()),
                                                       size_t(hi - lo));
}

namespace {

std::string checkCsr(std::span<const uint32_t> start, size_t count, size_t targetSize,
                     const char* what) {
    if (start.size() != count + 1 || start.front() != 0 || start.back() != targetSize)
        return std::string(what) + ": bad index size";
    for (size_t i = 0; i < count; ++i)
        if (start[i] > start[i + 1]) return std::string(what) + ": index not ascending";
    return {};
}

} // namespace

std::string MorphTable::validate() const {
    if (formStart.empty()) return "no forms";
    const size_t forms = formCount(), lemmas = lemmaCount();
    if (std::string e = checkCsr(formStart, forms, formArena.size(), "form keys"); !e.empty())
        return e;
    for (size_t i = 0; i < forms; ++i)
        if (formStart[i + 1] - formStart[i] > 255) return "form key too long";
    if (textArena.empty() || textArena.back() != '\0') return "text arena not terminated";
    if (yoForm.size() != yoText.size()) return "bad spelling table";
    for (size_t i = 0; i < yoForm.size(); ++i) {
        if (yoForm[i] >= forms || (i > 0 && yoForm[i - 1] > yoForm[i]))
            return "spelling form id out of range or order";
        if (yoText[i] >= textArena.size()) return "spelling offset out of range";
    }
    if (std::string e = checkCsr(formLemmaStart, forms, formLemmas.size(), "form lemmas");
        !e.empty())
        return e;
    for (size_t i = 0; i < forms; ++i)
        if (formLemmaStart[i] == formLemmaStart[i + 1]) return "form without lemma";
    for (uint32_t id : formLemmas)
        if (id >= lemmas) return "lemma id out of range";
    if (lemmaNumber.size() != lemmas) return "bad lemma number table";
    for (uint32_t off : lemmaText)
        if (off >= textArena.size()) return "lemma text offset out of range";
    for (int32_t n : lemmaNumber)
        if (n <= 0) return "lemma number out of range";
    if (std::string e = checkCsr(lemmaFormStart, lemmas, lemmaForms.size(), "lemma forms");
        !e.empty())
        return e;
    for (uint32_t id : lemmaForms)
        if (id >= forms) return "form id out of range";
    if (byNumber.size() != lemmas) return "bad number index";
    for (size_t i = 0; i < byNumber.size(); ++i) {
        if (byNumber[i] >= lemmas) return "number index out of range";
        if (i > 0 && lemmaNumber[byNumber[i - 1]] > lemmaNumber[byNumber[i]])
            return "number index not sorted";
    }
    if (hashSlots.size() < forms + 1 || (hashSlots.size() & (hashSlots.size() - 1)) != 0)
        return "bad hash table size";
    // Exactly one slot per form leaves empty slots, which end every probe.
    size_t used = 0;
    for (uint32_t v : hashSlots) {
        if (v > forms) return "hash slot out of range";
        used += v != 0;
    }
    if (used != forms) return "hash slots do not match the forms";
    if (byEnding.size() != forms) return "bad ending index";
    for (uint32_t id : byEnding)
        if (id >= forms) return "ending index out of range";
    if (lemmaStem.size() != lemmas) return "bad stem table";
    for (size_t l = 0; l < lemmas; ++l)
        if (lemmaStem[l] > lemmaDisplay(uint32_t(l)).size()) return "stem longer than its lemma";
    return {};
}

namespace {

// Interns keys into a growing arena with an open-addressing table.
class Interner {
public:
    explicit Interner(size_t expected) {
        size_t n = 16;
        while (n < expected * 2) n *= 2;
        m_hashSlots.assign(n, 0);
        m_start.push_back(0);
    }
    // Returns (id, inserted).
    std::pair<uint32_t, bool> add(std::string_view key) {
        if ((size() + 1) * 2 > m_hashSlots.size()) grow();
        size_t i = slotOf(key);
        if (m_hashSlots[i] != 0) return {m_hashSlots[i] - 1, false};
        m_arena.append(key);
        m_start.push_back(uint32_t(m_arena.size()));
        m_hashSlots[i] = uint32_t(size());
        return {uint32_t(size() - 1), true};
    }
    uint32_t find(std::string_view key) const {
        const uint32_t v = m_hashSlots[slotOf(key)];
        return v == 0 ? MorphTable::kNone : v - 1;
    }
    size_t size() const { return m_start.size() - 1; }
    std::string_view key(uint32_t id) const {
        return std::string_view(m_arena).substr(m_start[id], m_start[id + 1] - m_start[id]);
    }
    std::string& arena() { return m_arena; }
    MorphArray<uint32_t>& starts() { return m_start; }

private:
    size_t slotOf(std::string_view key) const {
        const size_t mask = m_hashSlots.size() - 1;
        for (size_t i = morphKeyHash(key) & mask;; i = (i + 1) & mask)
            if (m_hashSlots[i] == 0 || this->key(m_hashSlots[i] - 1) == key) return i;
    }
    void grow() {
        std::vector<uint32_t> old;
        old.swap(m_hashSlots);
        m_hashSlots.assign(old.size() * 2, 0);
        for (uint32_t v : old)
            if (v != 0) m_hashSlots[slotOf(key(v - 1))] = v;
    }

    std::string m_arena;
    MorphArray<uint32_t> m_start;
    std::vector<uint32_t> m_hashSlots;
};

// One reading of a form. Lower prio ranks first: supplement lexemes (by their order in the
// file); the lemma the form is itself; the other lemmas of common words; then proper names
// (capitalised entries), their own headword first. Readings of one tier are ordered by the
// size of the lemma's paradigm, larger first, then by the lemma's bytes: one order over all
// lemmas, so that two lemmas sharing many forms (ОСНОВНОЙ, ОСНОВНЫЙ) do not split them.
struct Candidate {
    uint32_t form;
    uint32_t lemma;
    uint32_t prio;
};

// A form is of its lemma's paradigm when it shares this many first letters with the lemma.
constexpr size_t kParadigmPrefix = 2;

constexpr uint32_t kPrioJoined = 0x30000000u;
constexpr uint32_t kPrioHeadword = 0x40000000u;          // of an entry without flags
constexpr uint32_t kPrioHeadwordInflected = 0x48000000u; // of an entry with a paradigm
constexpr uint32_t kPrioOther = 0x50000000u;
constexpr uint32_t kPrioImperative = 0x58000000u;
constexpr uint32_t kPrioNameHeadword = 0x60000000u;
constexpr uint32_t kPrioNameOther = 0x70000000u;

bool isCapital(unsigned char c) { return (c >= 0xC0 && c <= 0xDF) || c == 0xA8; }

// hunspell-ru gives a verb's imperative forms with this flag; entries that carry only it are
// imperatives listed as words of their own ("выбери/B", "скажи/B").
constexpr char kImperativeFlag = 'B';

// The infinitive of a verb in -АВАТЬ(СЯ) whose present form the word is (СОЗДАЕТСЯ ->
// СОЗДАВАТЬСЯ, ДАЮТ -> ДАВАТЬ: the present drops the ВА), or empty.
std::string avatOfPresent(std::string_view key) {
    static const std::pair<std::string, bool> kEndings[] = {
        {w1251("Ю"), false},   {w1251("ЕШЬ"), false},  {w1251("ЕТ"), false},
        {w1251("ЕМ"), false},  {w1251("ЕТЕ"), false},  {w1251("ЮТ"), false},
        {w1251("ЮСЬ"), true},  {w1251("ЕШЬСЯ"), true}, {w1251("ЕТСЯ"), true},
        {w1251("ЕМСЯ"), true}, {w1251("ЕТЕСЬ"), true}, {w1251("ЮТСЯ"), true}};
    for (const auto& [end, reflexive] : kEndings) {
        if (!key.ends_with(end) || key.size() < end.size() + 3) continue;
        const std::string_view stem = key.substr(0, key.size() - end.size());
        if (stem.back() != w1251("А")[0]) continue;
        return std::string(stem) + w1251(reflexive ? "ВАТЬСЯ" : "ВАТЬ");
    }
    return {};
}

// The third person plural present forms an imperative comes from ("ВЫБЕРИ" <- "ВЫБЕРУТ",
// "ГОВОРИСЬ" <- "ГОВОРЯТСЯ", "ДЕЛАЙ" <- "ДЕЛАЮТ"); empty when the word does not end like one.
std::vector<std::string> presentOfImperative(std::string_view key) {
    std::string refl;
    if (key.ends_with(w1251("СЬ")) || key.ends_with(w1251("СЯ"))) {
        key.remove_suffix(2);
        refl = w1251("СЯ");
    }
    if (key.size() < 3) return {};
    const char last = key.back();
    if (last != w1251("И")[0] && last != w1251("Ь")[0] && last != w1251("Й")[0]) return {};
    std::vector<std::string> out;
    for (const char* end : {"УТ", "ЮТ", "АТ", "ЯТ"})
        out.push_back(std::string(key.substr(0, key.size() - 1)) + w1251(end) + refl);
    return out;
}

class Builder {
public:
    // The tables are sized from the dictionary's size (about one form per two bytes of it), so
    // that they rarely grow while it is read.
    Builder(const AffixSet& aff, MorphArrays& out, size_t dicBytes, const MorphBuildOptions& options)
        : m_aff(aff), m_out(out), m_options(options), m_forms(dicBytes / 2),
          m_lemmas(dicBytes / 16) {
        m_out.textArena.push_back('\0'); // offset 0 is the empty text
    }

    uint32_t lemmaOf(std::string_view word) {
        const std::string upper = upperCp1251(word);
        const auto [id, inserted] = m_lemmas.add(morphKey(upper));
        if (inserted) m_out.lemmaText.push_back(addText(upper));
        return id;
    }

    uint32_t formOf(std::string_view word) {
        const std::string upper = upperCp1251(word);
        const uint32_t id = m_forms.add(morphKey(upper)).first;
        if (upper.find('\xA8') != std::string::npos && m_yoSeen.insert(upper).second)
            m_yo.push_back({id, addText(upper)});
        return id;
    }

    void add(uint32_t form, uint32_t lemma, uint32_t prio) {
        m_cands.push_back({form, lemma, prio});
    }

    // A dictionary-format entry: all its forms belong to the entry's lemma.
    void addEntry(std::string_view word, std::string_view flags) {
        if (m_aff.forbidden(flags)) return;
        const uint32_t lemma = lemmaOf(word);
        const std::string lemmaKey(m_lemmas.key(lemma));
        const bool name = isCapital(static_cast<unsigned char>(word[0]));
        if (m_common.size() <= lemma) m_common.resize(lemma + 1, false);
        if (!name) m_common[lemma] = true;
        // A verb's imperatives rank after the other readings of common words: МЫСЛИ is far
        // more often the noun's plural than the verb's imperative.
        std::unordered_set<std::string> imperatives;
        const bool verb = !name && morphIsInfinitive(lemmaKey);
        if (verb && flags.find(kImperativeFlag) != std::string_view::npos)
            m_aff.expand(word, std::string_view(&kImperativeFlag, 1),
                         [&](std::string_view f) { imperatives.insert(morphKey(upperCp1251(f))); });
        if (!name && !verb && flags == std::string_view(&kImperativeFlag, 1))
            m_imperativeEntries.push_back(lemma);
        if (flags.empty()) m_flaglessEntries.push_back(lemma);
        if (m_inflected.size() <= lemma) m_inflected.resize(lemma + 1, false);
        if (!flags.empty()) m_inflected[lemma] = true;
        m_aff.expand(word, flags, [&](std::string_view f) {
            if (f.empty() || f.size() > 255) return;
            const uint32_t form = formOf(f);
            const std::string_view key = m_forms.key(form);
            const bool headword = key == lemmaKey;
            add(form, lemma,
                name       ? (headword ? kPrioNameHeadword : kPrioNameOther)
                : headword ? (flags.empty() ? kPrioHeadword : kPrioHeadwordInflected)
                : imperatives.count(std::string(key)) ? kPrioImperative
                                                      : kPrioOther);
            if (m_paradigm.size() <= lemma) m_paradigm.resize(lemma + 1, 0);
            ++m_paradigm[lemma];
        });
    }

    std::string addLexemes(const Supplement& s) {
        // Joins first collect every dictionary reading of the joined lemma.
        std::unordered_map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> joins;
        for (size_t rank = 0; rank < s.lexemes.size(); ++rank) {
            const SupplementLexeme& lx = s.lexemes[rank];
            const uint32_t lemma = lemmaOf(lx.lemma);
            markLexeme(lemma);
            add(formOf(lx.lemma), lemma, uint32_t(rank));
            for (const std::string& f : lx.forms) add(formOf(f), lemma, uint32_t(rank));
            for (const std::string& j : lx.joins) {
                const uint32_t joined = m_lemmas.find(morphKey(j));
                if (joined == MorphTable::kNone || joined >= m_entryLemmas)
                    return "supplement line " + std::to_string(lx.line) + ": \"" +
                           cp1251ToUtf8(j) + "\" is not a dictionary lemma";
                joins[joined].push_back({lemma, uint32_t(rank)});
                markLexeme(joined);
            }
        }
        const size_t n = m_cands.size();
        for (size_t i = 0; i < n; ++i) {
            const Candidate c = m_cands[i];
            if (c.prio < kPrioHeadword) continue;
            const auto it = joins.find(c.lemma);
            if (it == joins.end()) continue;
            for (const auto& [lemma, rank] : it->second) add(c.form, lemma, rank);
        }
        return {};
    }

    void markLexeme(uint32_t lemma) {
        if (m_lexeme.size() <= lemma) m_lexeme.resize(lemma + 1, false);
        m_lexeme[lemma] = true;
    }

    // Lemmas made so far come from dictionary-format entries; the supplement's lexemes may
    // only join those.
    void markEntries() { m_entryLemmas = m_lemmas.size(); }
    // Lemmas made so far come from the supplement's entries: words of their own on purpose,
    // never joined to another paradigm.
    void markSupplementEntries() { m_supplementLemmas = m_lemmas.size(); }

    std::string finish(const LemmaNumbers& numbers,
                       const std::unordered_map<std::string, uint32_t>& frequency) {
        MorphArrays& t = m_out;
        const size_t forms = m_forms.size(), lemmas = m_lemmas.size();
        if (forms == 0) return "the dictionary has no words";

        m_paradigm.resize(lemmas, 0);
        m_common.resize(lemmas, false);
        m_lexeme.resize(lemmas, false);
        m_inflected.resize(lemmas, false);
        m_frequencyClass.assign(lemmas, 0);
        for (uint32_t l = 0; l < lemmas; ++l)
            if (const auto it = frequency.find(std::string(m_lemmas.key(l)));
                it != frequency.end() && it->second >= 4)
                m_frequencyClass[l] = uint8_t(1 + std::bit_width(it->second) / 2);
        sortCandidates();
        addJoins();
        t.formLemmaStart.assign(forms + 1, 0);
        t.formLemmas.reserve(m_cands.size());
        for (size_t i = 0; i < m_cands.size();) {
            const uint32_t form = m_cands[i].form;
            const size_t groupStart = t.formLemmas.size();
            for (; i < m_cands.size() && m_cands[i].form == form; ++i) {
                const uint32_t lemma = m_cands[i].lemma;
                if (std::find(t.formLemmas.begin() + std::ptrdiff_t(groupStart),
                              t.formLemmas.end(), lemma) == t.formLemmas.end())
                    t.formLemmas.push_back(lemma);
            }
            t.formLemmaStart[form + 1] = uint32_t(t.formLemmas.size());
        }
        std::vector<Candidate>().swap(m_cands);

        t.lemmaNumber.resize(lemmas);
        for (uint32_t l = 0; l < lemmas; ++l) t.lemmaNumber[l] = numbers.number(m_lemmas.key(l));

        // Forms by their first lemma, each lemma's forms in key byte order.
        t.lemmaFormStart.assign(lemmas + 1, 0);
        for (uint32_t f = 0; f < forms; ++f) ++t.lemmaFormStart[t.formLemmas[t.formLemmaStart[f]] + 1];
        for (size_t l = 0; l < lemmas; ++l) t.lemmaFormStart[l + 1] += t.lemmaFormStart[l];
        t.lemmaForms.resize(forms);
        std::vector<uint32_t> fill(t.lemmaFormStart.begin(), t.lemmaFormStart.end() - 1);
        for (uint32_t f = 0; f < forms; ++f) t.lemmaForms[fill[t.formLemmas[t.formLemmaStart[f]]]++] = f;
        for (size_t l = 0; l < lemmas; ++l)
            std::sort(t.lemmaForms.begin() + t.lemmaFormStart[l],
                      t.lemmaForms.begin() + t.lemmaFormStart[l + 1],
                      [&](uint32_t a, uint32_t b) { return m_forms.key(a) < m_forms.key(b); });

        t.lemmaStem.resize(lemmas);
        for (uint32_t l = 0; l < lemmas; ++l) {
            const std::string_view lemmaKey = m_lemmas.key(l);
            size_t stem = lemmaKey.size();
            for (uint32_t i = t.lemmaFormStart[l]; i < t.lemmaFormStart[l + 1]; ++i) {
                const std::string_view form = m_forms.key(t.lemmaForms[i]);
                const size_t common = morphCommonPrefix(form, lemmaKey);
                if (common >= kParadigmPrefix) stem = std::min(stem, common);
            }
            t.lemmaStem[l] = uint32_t(stem);
        }

        t.byNumber.resize(lemmas);
        for (uint32_t l = 0; l < lemmas; ++l) t.byNumber[l] = l;
        std::sort(t.byNumber.begin(), t.byNumber.end(), [&](uint32_t a, uint32_t b) {
            return t.lemmaNumber[a] != t.lemmaNumber[b] ? t.lemmaNumber[a] < t.lemmaNumber[b]
                                                        : a < b;
        });

        std::sort(m_yo.begin(), m_yo.end(), [&](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first
                                      : std::strcmp(t.textArena.c_str() + a.second,
                                                    t.textArena.c_str() + b.second) < 0;
        });
        for (const auto& [form, text] : m_yo) {
            t.yoForm.push_back(form);
            t.yoText.push_back(text);
        }

        t.formArena = std::move(m_forms.arena());
        t.formStart = std::move(m_forms.starts());
        // Rebuild the lookup table at its final size, at most three quarters full.
        size_t n = 16;
        while (n * 3 < forms * 4) n *= 2;
        t.hashSlots.assign(n, 0);
        for (uint32_t f = 0; f < forms; ++f) {
            const std::string_view key =
                std::string_view(t.formArena).substr(t.formStart[f], t.formStart[f + 1] - t.formStart[f]);
            size_t i = morphKeyHash(key) & (n - 1);
            while (t.hashSlots[i] != 0) i = (i + 1) & (n - 1);
            t.hashSlots[i] = f + 1;
        }

        // Sorted by the last eight bytes packed into a number first: most comparisons end there.
        auto key = [&](uint32_t f) {
            return std::string_view(t.formArena)
                .substr(t.formStart[f], t.formStart[f + 1] - t.formStart[f]);
        };
        std::vector<std::pair<uint64_t, uint32_t>> tails(forms);
        for (uint32_t f = 0; f < forms; ++f) {
            const std::string_view k = key(f);
            uint64_t packed = 0;
            for (size_t i = 0; i < 8; ++i)
                packed = packed << 8 |
                         (i < k.size() ? static_cast<unsigned char>(k[k.size() - 1 - i]) : 0u);
            tails[f] = {packed, f};
        }
        std::sort(tails.begin(), tails.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first < b.first;
            return morphEndingCompare(key(a.second), key(b.second)) < 0;
        });
        t.byEnding.resize(forms);
        for (uint32_t f = 0; f < forms; ++f)
            t.byEnding[f] = tails[f].second;
        return {};
    }

  private:
    // One order over all lemmas: the larger paradigm first, then by bytes.
    bool precedes(uint32_t a, uint32_t b) const {
        if (m_paradigm[a] != m_paradigm[b]) return m_paradigm[a] > m_paradigm[b];
        return m_lemmas.key(a) < m_lemmas.key(b);
    }

    // A common word's readings, the headword of an entry with a paradigm and the other lemmas,
    // are one tier ordered by the lemmas' frequency class first: КОДА is КОД before КОДА (the
    // coda). The headword of an entry without flags (РЯДОМ, ТЕМ, ПОЧТИ) comes before them: its
    // own frequency cannot be counted, every token of it being ambiguous.
    static uint32_t tier(uint32_t prio) {
        return prio == kPrioOther ? kPrioHeadwordInflected : prio;
    }

    void sortCandidates() {
        std::sort(m_cands.begin(), m_cands.end(), [&](const Candidate& a, const Candidate& b) {
            if (a.form != b.form) return a.form < b.form;
            if (tier(a.prio) != tier(b.prio)) return tier(a.prio) < tier(b.prio);
            if (tier(a.prio) == kPrioHeadwordInflected &&
                m_frequencyClass[a.lemma] != m_frequencyClass[b.lemma])
                return m_frequencyClass[a.lemma] > m_frequencyClass[b.lemma];
            if (a.prio != b.prio) return a.prio < b.prio;
            if (a.lemma == b.lemma) return false;
            return precedes(a.lemma, b.lemma);
        });
    }

    // The readings of a form, in order (the candidates sorted, m_formStart built over them).
    std::span<const Candidate> readings(uint32_t form) const {
        return std::span<const Candidate>(m_cands).subspan(
            m_formStart[form], m_formStart[form + 1] - m_formStart[form]);
    }

    bool holds(uint32_t form, uint32_t lemma) const {
        for (const Candidate& c : readings(form))
            if (c.lemma == lemma) return true;
        return false;
    }

    // The first verb other than `lemma` whose paradigm holds the form as one of its own
    // non-headword forms; or kNone.
    uint32_t verbOf(uint32_t form, uint32_t lemma) const {
        for (const Candidate& c : readings(form))
            if (c.lemma != lemma && (c.prio == kPrioOther || c.prio == kPrioImperative) &&
                m_common[c.lemma] && morphIsInfinitive(m_lemmas.key(c.lemma)))
                return c.lemma;
        return MorphTable::kNone;
    }

    // Verb forms that the dictionary lists as words of their own are joined to their verb,
    // which becomes the first lemma of all their forms: present forms of verbs in -АВАТЬ that
    // the verb's entry lacks (СОЗДАЕТСЯ to СОЗДАВАТЬСЯ), and imperatives listed alone, joined
    // to the verb of their present stem (СКАЖИ to СКАЗАТЬ through СКАЖУТ). Pieces of another
    // lemma's paradigm are joined to it by the classes of morph_split.h (МИНУТ to МИНУТА,
    // ПРАВИЛ to ПРАВИЛО, never to ПРАВИТЬ); the supplement joins what those miss (КРАЯ,
    // ЗВЕЗДЫ). Expects the candidates sorted; leaves them sorted.
    void addJoins() {
        const size_t forms = m_forms.size(), lemmas = m_lemmas.size();
        m_formStart.assign(forms + 1, 0);
        for (const Candidate& c : m_cands) ++m_formStart[c.form + 1];
        for (size_t f = 0; f < forms; ++f) m_formStart[f + 1] += m_formStart[f];

        std::sort(m_imperativeEntries.begin(), m_imperativeEntries.end());
        std::vector<uint32_t> target(lemmas, MorphTable::kNone);
        for (uint32_t s = m_supplementLemmas; s < m_entryLemmas; ++s) {
            if (!m_common[s]) continue;
            const std::string verb = avatOfPresent(m_lemmas.key(s));
            if (verb.empty()) continue;
            const uint32_t l = m_lemmas.find(verb);
            if (l != MorphTable::kNone && l != s && m_common[l]) target[s] = l;
        }
        for (uint32_t s : m_imperativeEntries) {
            // Of the verbs found, the one whose infinitive shares most letters with the
            // imperative: ПОМНИ is ПОМНИТЬ (ПОМНЯТ), not ПОМЯТЬ (ПОМНУТ).
            const std::string_view key = m_lemmas.key(s);
            size_t best = 0;
            for (const std::string& present : presentOfImperative(key)) {
                const uint32_t f = m_forms.find(present);
                if (f == MorphTable::kNone) continue;
                const uint32_t l = verbOf(f, s);
                if (l == MorphTable::kNone) continue;
                const size_t common = morphCommonPrefix(key, m_lemmas.key(l));
                if (common > best) {
                    best = common;
                    target[s] = l;
                }
            }
        }

        // Instrumentals of nouns in -Ж, -Ш, -Ч, -Щ, -Ц listed as words of their own (the
        // dictionary's noun rules cannot choose between -ОМ and -ЕМ): КЛЮЧОМ to КЛЮЧ, ИВАНОВИЧЕМ
        // to ИВАНОВИЧ.
        static const std::string kSibilants = w1251("ЖШЧЩЦ");
        for (uint32_t s : m_flaglessEntries) {
            const std::string_view key = m_lemmas.key(s);
            if (s < m_supplementLemmas || s >= m_entryLemmas || m_paradigm[s] != 1 ||
                key.size() < 5 || !(key.ends_with(w1251("ОМ")) || key.ends_with(w1251("ЕМ"))))
                continue;
            const std::string_view base = key.substr(0, key.size() - 2);
            if (kSibilants.find(base.back()) == std::string::npos) continue;
            const uint32_t l = m_lemmas.find(base);
            if (l != MorphTable::kNone && m_paradigm[l] > 1 && m_common[l] == m_common[s])
                target[s] = l;
        }

        const std::vector<uint32_t> pieces = splitTargets();

        const size_t n = m_cands.size();
        for (size_t i = 0; i < n; ++i) {
            const Candidate c = m_cands[i];
            if (c.prio >= kPrioHeadword && target[c.lemma] != MorphTable::kNone)
                add(c.form, target[c.lemma], kPrioJoined);
            // A piece of another lemma's paradigm gives that lemma the forms it is the first
            // lemma of; forms another word has first keep it (ПАРОМ, the ferry, is no form of
            // ПАРА through ПАР). Of two nouns holding each other (ПАР, ПАРА; ДЕСЯТОК,
            // ДЕСЯТКА), only the forms both share: a form of one alone (ПАРОВ) tells them apart.
            if (i == m_formStart[c.form] && !pieces.empty() && pieces[c.lemma] != MorphTable::kNone &&
                (!m_sharedOnly[c.lemma] || holds(c.form, pieces[c.lemma])))
                add(c.form, pieces[c.lemma], kPrioJoined);
        }
        if (m_cands.size() != n) sortCandidates();
        std::vector<uint32_t>().swap(m_formStart);
    }

    // The tables being built as the split finder reads them: each form's readings in order and
    // each lemma's dictionary paradigm.
    class Lexicon : public MorphLexicon {
    public:
        explicit Lexicon(const Builder& b) : m_b(b) {
            const size_t forms = b.m_forms.size(), lemmas = b.m_lemmas.size();
            m_readingStart.assign(forms + 1, 0);
            m_readings.reserve(b.m_cands.size());
            m_paraStart.assign(lemmas + 1, 0);
            for (const Candidate& c : b.m_cands) {
                m_readings.push_back(c.lemma);
                ++m_readingStart[c.form + 1];
                if (c.prio >= kPrioHeadword) ++m_paraStart[c.lemma + 1];
            }
            for (size_t f = 0; f < forms; ++f) m_readingStart[f + 1] += m_readingStart[f];
            for (size_t l = 0; l < lemmas; ++l) m_paraStart[l + 1] += m_paraStart[l];
            m_para.resize(m_paraStart.back());
            std::vector<uint32_t> fill(m_paraStart.begin(), m_paraStart.end() - 1);
            for (const Candidate& c : b.m_cands)
                if (c.prio >= kPrioHeadword) m_para[fill[c.lemma]++] = c.form;
            // One entry per form: a lemma of several entries repeats them.
            for (size_t l = 0; l < lemmas; ++l) {
                auto from = m_para.begin() + m_paraStart[l], to = m_para.begin() + m_paraStart[l + 1];
                std::sort(from, to);
                m_paraEnd.push_back(uint32_t(std::unique(from, to) - m_para.begin()));
            }
        }
        size_t lemmaCount() const override { return m_b.m_lemmas.size(); }
        std::string_view lemmaKey(uint32_t l) const override { return m_b.m_lemmas.key(l); }
        std::string_view formKey(uint32_t f) const override { return m_b.m_forms.key(f); }
        uint32_t findForm(std::string_view key) const override { return m_b.m_forms.find(key); }
        std::span<const uint32_t> readings(uint32_t f) const override {
            return std::span<const uint32_t>(m_readings)
                .subspan(m_readingStart[f], m_readingStart[f + 1] - m_readingStart[f]);
        }
        std::span<const uint32_t> paradigm(uint32_t l) const override {
            return std::span<const uint32_t>(m_para).subspan(m_paraStart[l],
                                                             m_paraEnd[l] - m_paraStart[l]);
        }
        bool dictionaryWord(uint32_t l) const override {
            return l >= m_b.m_supplementLemmas && l < m_b.m_entryLemmas && !m_b.m_lexeme[l] &&
                   !std::binary_search(m_b.m_imperativeEntries.begin(),
                                       m_b.m_imperativeEntries.end(), l);
        }
        bool common(uint32_t l) const override { return m_b.m_common[l]; }
        bool flagless(uint32_t l) const override { return !m_b.m_inflected[l]; }
        uint8_t frequencyClass(uint32_t l) const override { return m_b.m_frequencyClass[l]; }
        bool ranksBefore(uint32_t a, uint32_t b) const override { return m_b.precedes(a, b); }

    private:
        const Builder& m_b;
        std::vector<uint32_t> m_readingStart, m_readings, m_paraStart, m_para, m_paraEnd;
    };

    // For each lemma, the lemma its forms join as a piece of that paradigm (docs/morph.md), or
    // kNone; empty when none are joined. Chains (a piece of a piece) end at the last lemma.
    std::vector<uint32_t> splitTargets() {
        if (!m_options.joinSplits && !m_options.splits) return {};
        std::vector<MorphSplit> splits = findMorphSplits(Lexicon(*this));
        std::vector<uint32_t> to;
        if (m_options.joinSplits) {
            to.assign(m_lemmas.size(), MorphTable::kNone);
            m_sharedOnly.assign(m_lemmas.size(), false);
            for (const MorphSplit& s : splits)
                if (s.joined && to[s.lemma] == MorphTable::kNone) {
                    to[s.lemma] = s.target;
                    m_sharedOnly[s.lemma] = s.cls == MorphSplitClass::SharedNouns;
                }
            for (uint32_t& t : to)
                for (int step = 0; step < 8 && t != MorphTable::kNone && to[t] != MorphTable::kNone; ++step)
                    t = to[t];
        }
        if (m_options.splits) {
            m_options.splits->clear();
            for (const MorphSplit& s : splits)
                m_options.splits->push_back({std::string(m_lemmas.key(s.lemma)),
                                             std::string(m_lemmas.key(s.target)), s.cls,
                                             s.joined && m_options.joinSplits, s.shared, s.size});
        }
        return to;
    }

    uint32_t addText(std::string_view s) {
        const uint32_t off = uint32_t(m_out.textArena.size());
        m_out.textArena.append(s);
        m_out.textArena.push_back('\0');
        return off;
    }

    const AffixSet& m_aff;
    MorphArrays& m_out;
    const MorphBuildOptions& m_options;
    Interner m_forms;
    Interner m_lemmas;
    std::vector<Candidate> m_cands;
    std::vector<std::pair<uint32_t, uint32_t>> m_yo; // (form, text offset) of Ё spellings
    std::unordered_set<std::string> m_yoSeen;
    size_t m_entryLemmas = 0; // lemma ids below this come from dictionary-format entries
    std::vector<uint32_t> m_paradigm; // forms the lemma's dictionary entries make (repeats count)
    std::vector<bool> m_common;       // the lemma has a lower-case (common word) entry
    std::vector<bool> m_lexeme;       // a supplement line makes or joins the lemma
    std::vector<bool> m_inflected;    // an entry of the lemma has flags
    std::vector<bool> m_sharedOnly;   // a piece joined by the forms both lemmas share
    // 0 for lemmas counted fewer than 4 times in the frequency list, else a class per two
    // bits of the count (4-7, 8-31, 32-127, 128-511, ...), so that chance differences of a
    // few tokens do not reorder readings.
    std::vector<uint8_t> m_frequencyClass;
    size_t m_supplementLemmas = 0; // lemma ids below this come from the supplement's entries
    std::vector<uint32_t> m_imperativeEntries; // lemmas of entries that are imperatives alone
    std::vector<uint32_t> m_flaglessEntries;   // lemmas of entries without flags
    std::vector<uint32_t> m_formStart;         // while joining: each form's first candidate
};

} // namespace

std::string buildMorphTable(const AffixSet& aff, std::string_view dic, const Supplement& supplement,
                            const LemmaNumbers& numbers, MorphTable& out,
                            const MorphBuildOptions& options) {
    auto arrays = std::make_shared<MorphArrays>();
    if (std::string e = buildMorphArrays(aff, dic, supplement, numbers, *arrays, options); !e.empty())
        return e;
    out = MorphTable::of(std::move(arrays));
    return out.validate();
}

std::string buildMorphArrays(const AffixSet& aff, std::string_view dic, const Supplement& supplement,
                             const LemmaNumbers& numbers, MorphArrays& out,
                             const MorphBuildOptions& options) {
    out = MorphArrays();
    Builder b(aff, out, dic.size(), options);
    // Supplement entries come first so that their spellings are the ones shown.
    for (const SupplementEntry& e : supplement.entries) b.addEntry(e.word, e.flags);
    b.markSupplementEntries();

    if (dic.substr(0, 3) == "\xEF\xBB\xBF") dic.remove_prefix(3);
    bool first = true;
    std::string word, flags;
    for (size_t pos = 0; pos < dic.size();) {
        size_t end = dic.find('\n', pos);
        if (end == std::string_view::npos) end = dic.size();
        const std::string_view line = dic.substr(pos, end - pos);
        pos = end + 1;
        if (first) { // the approximate word count
            first = false;
            continue;
        }
        if (!splitDicLine(line, word, flags)) continue;
        bool ok = true;
        const std::string word1251 = utf8ToCp1251(word, &ok);
        // Words Windows-1251 cannot spell never occur in a book.
        if (!ok || word1251.find('?') != std::string::npos) continue;
        b.addEntry(word1251, flags);
    }
    b.markEntries();
    if (std::string e = b.addLexemes(supplement); !e.empty()) return e;
    return b.finish(numbers, supplement.frequency);
}
