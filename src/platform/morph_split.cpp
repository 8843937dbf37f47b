#include "platform/morph_split.h"

#include "platform/text.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Endings {
    std::string yj = w1251("ЫЙ"), ij = w1251("ИЙ"), oj = w1251("ОЙ"), nyj = w1251("НЫЙ");
    std::string ymi = w1251("ЫМИ"), imi = w1251("ИМИ");
    std::string ami = w1251("АМИ"), yami = w1251("ЯМИ");
    std::string ej = w1251("ЕЙ"), ov = w1251("ОВ"), ev = w1251("ЕВ");
    char soft = w1251("Ь")[0], jot = w1251("Й")[0];
    std::string en = w1251("ЕН"), em = w1251("ЕМ"), om = w1251("ОМ");
    char ka = w1251("К")[0];
    std::string pluralOrNeuter = w1251("ЫИО");
    // Nominative endings of full adjectives: a word listed alone that ends so is a noun made
    // of the adjective (ВСЕЛЕННАЯ, ЗАПЯТАЯ).
    std::vector<std::string> nominative = {w1251("АЯ"), w1251("ЯЯ"), w1251("ОЕ"),
                                           w1251("ЕЕ"), w1251("ЫЕ"), w1251("ИЕ")};
    std::string fleeting = w1251("ОЕ");   // the vowel a genitive plural or short form inserts
    std::string shortEnds = w1251("АЫИ"); // short forms: feminine and plural
    std::string adverbEnds = w1251("ОЕ");
    std::string vowels = w1251("АЕИОУЫЭЮЯЬЪЙ");
    // Instrumental endings: a word listed alone that ends so is an adverb (РЯДОМ, ПОРОЙ).
    std::vector<std::string> instrumental = {w1251("ОМ"),  w1251("ЕМ"),  w1251("ОЙ"),
                                             w1251("ЕЙ"),  w1251("ОЮ"),  w1251("ЕЮ"),
                                             w1251("ЬЮ"),  w1251("АМИ"), w1251("ЯМИ"),
                                             w1251("ЬМИ")};
};

const Endings& E() {
    static const Endings e;
    return e;
}

bool contains(std::span<const uint32_t> s, uint32_t v) {
    return std::find(s.begin(), s.end(), v) != s.end();
}

class Finder {
public:
    explicit Finder(const MorphLexicon& lex) : m_lex(lex) {}

    std::vector<MorphSplit> run() {
        std::vector<MorphSplit> out;
        for (uint32_t s = 0; s < m_lex.lemmaCount(); ++s) {
            if (!m_lex.dictionaryWord(s) || !m_lex.common(s)) continue;
            if (m_lex.flagless(s))
                flaglessPiece(s, out);
            else
                inflectedPiece(s, out);
        }
        return out;
    }

private:
    bool verb(uint32_t l) const { return morphIsInfinitive(m_lex.lemmaKey(l)); }

    bool adjective(uint32_t l) const {
        const std::string_view key = m_lex.lemmaKey(l);
        const Endings& e = E();
        if (!(key.ends_with(e.yj) || key.ends_with(e.ij) || key.ends_with(e.oj))) return false;
        for (uint32_t f : m_lex.paradigm(l)) {
            const std::string_view k = m_lex.formKey(f);
            if (k.ends_with(e.ymi) || k.ends_with(e.imi)) return true;
        }
        return false;
    }

    bool noun(uint32_t l) const {
        return m_lex.common(l) && !m_lex.flagless(l) && m_lex.paradigm(l).size() >= 3 &&
               !verb(l) && !adjective(l);
    }

    // The forms of a that the paradigm of b holds.
    size_t shared(uint32_t a, uint32_t b) const {
        size_t n = 0;
        for (uint32_t f : m_lex.paradigm(a)) n += contains(m_lex.readings(f), b);
        return n;
    }

    // The noun whose genitive plural the word is, found through the noun's plural stem (the
    // form in -АМИ/-ЯМИ): МИНУТ, ТЕЛ (ТЕЛАМИ), ОКОН (ОКНАМИ), ЧАЕК (ЧАЙКАМИ), СТАТЕЙ
    // (СТАТЬЯМИ), ЗДАНИЙ (ЗДАНИЯМИ), НОЖЕЙ (НОЖАМИ).
    uint32_t genitivePluralOf(uint32_t s) const {
        const Endings& e = E();
        const std::string key(m_lex.lemmaKey(s));
        const size_t n = key.size();
        if (n < 3) return kNone;
        // (stem, ending of the plural instrumental, the noun is the stem and a vowel: the
        // genitive plural has no ending of its own).
        struct Stem {
            std::string x;
            const std::string* end;
            bool zero;
        };
        std::vector<Stem> stems;
        // -ЯМИ: without -Ь (НЕДЕЛЬ), -Й (ЗДАНИЙ), -ЕЙ for -Ь (СТАТЕЙ, СУДЕЙ), -ЕВ (КРАЕВ).
        if (key.back() == e.soft || key.back() == e.jot)
            stems.push_back({key.substr(0, n - 1), &e.yami, false});
        if (key.ends_with(e.ej)) stems.push_back({key.substr(0, n - 2) + e.soft, &e.yami, false});
        if (key.ends_with(e.ev)) stems.push_back({key.substr(0, n - 2), &e.yami, false});
        // -АМИ: the word itself (МИНУТ, ТЕЛ), without the vowel inserted before its last
        // consonant (ОКОН, ПИСЕМ of ПИСЬМ-, ЧАЕК of ЧАЙК-), without -ЕЙ/-ОВ/-ЕВ (НОЖЕЙ, СНОВ).
        stems.push_back({key, &e.ami, true});
        if (n >= 4 && e.fleeting.find(key[n - 2]) != std::string::npos &&
            e.vowels.find(key[n - 1]) == std::string::npos) {
            stems.push_back({key.substr(0, n - 2) + key[n - 1], &e.ami, true});
            stems.push_back({key.substr(0, n - 2) + e.soft + key[n - 1], &e.ami, true});
            if (key[n - 1] == e.ka) stems.push_back({key.substr(0, n - 2) + e.jot + key[n - 1], &e.ami, true});
        }
        if (key.ends_with(e.ej) || key.ends_with(e.ov) || key.ends_with(e.ev))
            stems.push_back({key.substr(0, n - 2), &e.ami, false});
        for (const Stem& st : stems) {
            if (st.x.size() < 2) continue;
            const uint32_t f = m_lex.findForm(st.x + *st.end);
            if (f == kNone) continue;
            for (uint32_t t : m_lex.readings(f)) {
                if (t == s || !noun(t)) continue;
                const std::string_view tk = m_lex.lemmaKey(t);
                if (st.end == &e.ami) {
                    // A zero ending is the genitive plural of a feminine, neuter or plural
                    // noun (ПОЕТ is no form of ПОТ); -ЕЙ/-ОВ/-ЕВ that of a masculine or plural
                    // one (РЕПЕЙ is none of РЕПА).
                    const bool stemAndVowel = tk.size() == st.x.size() + 1 && tk.starts_with(st.x);
                    const char last = tk.back();
                    if (st.zero ? !(stemAndVowel && e.vowels.find(last) != std::string::npos)
                                : !(tk == st.x ||
                                    (stemAndVowel && e.pluralOrNeuter.find(last) != std::string::npos)))
                        continue;
                }
                return t;
            }
        }
        return kNone;
    }

    // The adjective whose short form the word is: ДАЛЕК, ДАЛЕКА, ДАЛЕКИ (ДАЛЕКИЙ), ЧЕТОК
    // (ЧЕТКИЙ), ЧИНЕН (ЧИНЕННЫЙ). Neuter forms in -О are adverbs and not looked at.
    uint32_t shortFormOf(uint32_t s) const {
        const Endings& e = E();
        const std::string key(m_lex.lemmaKey(s));
        const size_t n = key.size();
        if (n < 3) return kNone;
        std::vector<std::string> bases = {key};
        if (e.shortEnds.find(key.back()) != std::string::npos) bases.push_back(key.substr(0, n - 1));
        if (n >= 4 && e.fleeting.find(key[n - 2]) != std::string::npos &&
            e.vowels.find(key[n - 1]) == std::string::npos)
            bases.push_back(key.substr(0, n - 2) + key[n - 1]);
        for (const std::string& b : bases)
            for (const std::string* end : {&e.yj, &e.ij, &e.oj, &e.nyj}) {
                if (b.size() < 4) continue; // ПЕС is no short form of ПЕСИЙ
                // КАК is no short form of КАКОЙ, ПРОТИВ none of ПРОТИВНЫЙ, ВАН none of ВАННЫЙ.
                if ((end == &e.oj && b == key) || (end == &e.nyj && !b.ends_with(e.en))) continue;
                const std::string adj = b + *end;
                const uint32_t f = m_lex.findForm(adj);
                if (f == kNone) continue;
                for (uint32_t t : m_lex.readings(f))
                    if (t != s && m_lex.lemmaKey(t) == adj && m_lex.common(t) && adjective(t))
                        return t;
            }
        return kNone;
    }

    void flaglessPiece(uint32_t s, std::vector<MorphSplit>& out) const {
        const uint32_t hw = m_lex.findForm(m_lex.lemmaKey(s));
        if (hw == kNone) return;
        const std::span<const uint32_t> readings = m_lex.readings(hw);
        // Already the form of another lemma first (the supplement, the joins of verb forms and
        // instrumentals): no split left.
        if (readings.empty() || readings[0] != s) return;
        auto add = [&](uint32_t t, MorphSplitClass c) {
            const bool in = contains(readings, t);
            out.push_back({s, t, c, morphSplitJoins(c), uint16_t(in), 1});
        };
        if (const uint32_t t = genitivePluralOf(s); t != kNone)
            return add(t, MorphSplitClass::GenitivePlural);
        if (const uint32_t t = shortFormOf(s); t != kNone)
            return add(t, MorphSplitClass::ShortForm);
        const std::string_view key = m_lex.lemmaKey(s);
        const Endings& e = E();
        for (uint32_t t : readings) {
            if (t == s || !m_lex.common(t)) continue;
            if (noun(t)) {
                const bool adverb = std::any_of(e.instrumental.begin(), e.instrumental.end(),
                                                [&](const std::string& x) { return key.ends_with(x); });
                return add(t, adverb ? MorphSplitClass::Adverb : MorphSplitClass::CaseForm);
            }
            if (adjective(t)) {
                if (std::any_of(e.nominative.begin(), e.nominative.end(),
                                [&](const std::string& x) { return key.ends_with(x); }))
                    return add(t, MorphSplitClass::Homonym);
                return add(t, e.adverbEnds.find(key.back()) != std::string::npos
                                  ? MorphSplitClass::Adverb
                                  : MorphSplitClass::CaseForm);
            }
        }
        for (uint32_t t : readings)
            if (t != s && m_lex.common(t))
                return add(t, verb(t) ? MorphSplitClass::VerbForm : MorphSplitClass::Homonym);
    }

    // The class of two inflected lemmas sharing most of a's forms.
    // Two verbs are two words (УЗНАТЬ, УЗНАВАТЬ share the present); two nouns that hold each
    // other's headword and most forms are one word for the index (ПЛАНЕТ, ПЛАНЕТА), two that
    // do not are homonyms (ДИНАМИКА, ДИНАМИК).
    MorphSplitClass classOf(uint32_t a, uint32_t b, size_t common, size_t size, bool mutual) const {
        if (adjective(a) && adjective(b)) return MorphSplitClass::AdjectiveVariant;
        // Not a word in -ЕМ/-ОМ: mostly a noun's instrumental (ПНЕМ is no form of ПНУТЬ).
        const std::string_view key = m_lex.lemmaKey(a);
        if (verb(b) && !verb(a) && common == size && !key.ends_with(E().em) &&
            !key.ends_with(E().om))
            return MorphSplitClass::VerbPieces;
        if (noun(a) && noun(b)) {
            if (size <= 5 && E().shortEnds.find(key.back()) != std::string::npos)
                return MorphSplitClass::PluralOnly;
            if (mutual) return MorphSplitClass::SharedNouns;
        }
        return MorphSplitClass::Homonym;
    }

    // Of two lemmas that are one word, the one a query finds them by: the more frequent, then
    // the longer headword (a headword that is the other's bare stem, ПЛАНЕТ of ПЛАНЕТА, is a
    // genitive plural the dictionary gave a paradigm of its own), then the one order.
    bool keeps(uint32_t a, uint32_t b) const {
        const size_t la = m_lex.lemmaKey(a).size(), lb = m_lex.lemmaKey(b).size();
        if (m_lex.frequencyClass(a) != m_lex.frequencyClass(b))
            return m_lex.frequencyClass(a) > m_lex.frequencyClass(b);
        if (la != lb) return la > lb;
        return m_lex.ranksBefore(a, b);
    }

    void inflectedPiece(uint32_t s, std::vector<MorphSplit>& out) const {
        const uint32_t hw = m_lex.findForm(m_lex.lemmaKey(s));
        const std::span<const uint32_t> para = m_lex.paradigm(s);
        const size_t size = para.size();
        std::unordered_map<uint32_t, size_t> counts;
        for (uint32_t f : para) {
            const std::span<const uint32_t> r = m_lex.readings(f);
            for (size_t i = 0; i < r.size(); ++i)
                if (r[i] != s && m_lex.common(r[i]) && std::find(r.begin(), r.begin() + i, r[i]) == r.begin() + i)
                    ++counts[r[i]];
        }
        std::vector<std::pair<uint32_t, size_t>> found(counts.begin(), counts.end());
        std::sort(found.begin(), found.end());
        bool joined = false;
        for (const auto& [t, common] : found) {
            const bool headword = hw != kNone && contains(m_lex.readings(hw), t);
            const bool most = common * 2 > size;
            if (!headword && !most) continue;
            // Each holds most of the other's forms: one of the two is joined to the other.
            const bool mutual = most && shared(t, s) * 2 > m_lex.paradigm(t).size();
            const uint32_t thw = m_lex.findForm(m_lex.lemmaKey(t));
            const bool headwords = headword && thw != kNone && contains(m_lex.readings(thw), s);
            const MorphSplitClass c =
                most ? classOf(s, t, common, size, mutual && headwords) : MorphSplitClass::Homonym;
            const bool join = morphSplitJoins(c) && !joined;
            // Of two lemmas that hold each other, only the one that keeps the forms is joined
            // to; the pair is listed once, as the other's piece.
            if (join && mutual && keeps(s, t)) continue;
            joined |= join;
            out.push_back({s, t, c, join, uint16_t(std::min<size_t>(common, 0xFFFF)),
                           uint16_t(std::min<size_t>(size, 0xFFFF))});
        }
    }

    const MorphLexicon& m_lex;
};

} // namespace

const char* morphSplitClassName(MorphSplitClass c) {
    switch (c) {
    case MorphSplitClass::GenitivePlural: return "genitive plural";
    case MorphSplitClass::ShortForm: return "short form";
    case MorphSplitClass::CaseForm: return "case form";
    case MorphSplitClass::PluralOnly: return "plural entry";
    case MorphSplitClass::AdjectiveVariant: return "adjective variant";
    case MorphSplitClass::VerbPieces: return "verb pieces";
    case MorphSplitClass::SharedNouns: return "nouns sharing forms";
    case MorphSplitClass::Adverb: return "adverb";
    case MorphSplitClass::VerbForm: return "verb form";
    case MorphSplitClass::Homonym: return "homonym";
    case MorphSplitClass::Count: break;
    }
    return "?";
}

std::vector<MorphSplit> findMorphSplits(const MorphLexicon& lex) { return Finder(lex).run(); }

bool morphIsInfinitive(std::string_view key) {
    static const std::string kEnds[] = {w1251("ТЬ"),   w1251("ТИ"),   w1251("ЧЬ"),
                                        w1251("ТЬСЯ"), w1251("ТИСЬ"), w1251("ЧЬСЯ")};
    for (const std::string& e : kEnds)
        if (key.ends_with(e)) return true;
    return false;
}
