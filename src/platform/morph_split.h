// Lemma splits: pairs of lemmas of the dictionary where one lemma is a piece of the other's
// paradigm (ПЛАНЕТ inside ПЛАНЕТА, the genitive plural МИНУТ listed beside МИНУТА, the short
// form ДАЛЕКИ beside ДАЛЕКИЙ). Each pair is classified; the classes that are one word are
// joined by the table builder, the others (true homonyms, adverbs) stay apart. The rules are
// in docs/morph.md.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

enum class MorphSplitClass : uint8_t {
    // One word: joined.
    GenitivePlural,   // a genitive plural listed alone (МИНУТ, ТЕЛ, ОКОН, СТАТЕЙ, ПРАВИЛ)
    ShortForm,        // a short form of an adjective listed alone (ДАЛЕКИ, ЧЕТОК)
    PluralOnly,       // a plural entry whose forms are another noun's plural (ЧЕЛНЫ, ВОРОТА)
    AdjectiveVariant, // adjectives sharing most forms (ЧУМНОЙ, ЧУМНЫЙ)
    VerbPieces,       // past or present forms of a verb listed as an entry (ШЛА, ВЫРОС)
    SharedNouns,      // nouns holding each other's headword and most forms (ПЛАНЕТ, ПЛАНЕТА)
    // Apart.
    Adverb,           // an adverb spelled like a case or short form (РЯДОМ, ЧЕРНО)
    CaseForm,         // a word listed alone spelled like a case form, mostly a verb form or an
                      // indeclinable word (ПОЙМУ: ПОЙМА, ТИРЕ: ТИР); ЧАЙКУ is one
    VerbForm,         // a word spelled like a verb form, no noun or adjective (ЧТУ)
    Homonym,          // a word spelled like forms of another (ЧЕТКИ: ЧЕТКИЙ, ДИНАМИКА: ДИНАМИК)
    Count
};

// A class's name as the benchmark prints it.
const char* morphSplitClassName(MorphSplitClass c);
// True for the classes the builder joins.
inline bool morphSplitJoins(MorphSplitClass c) { return c < MorphSplitClass::Adverb; }

struct MorphSplit {
    uint32_t lemma;  // the piece (a lemma id)
    uint32_t target; // the lemma whose paradigm holds it
    MorphSplitClass cls;
    bool joined;     // the piece's forms take the target as their first lemma
    uint16_t shared; // forms of the piece in the target's paradigm
    uint16_t size;   // forms of the piece
};

// What the split finder reads of the tables being built. Forms and lemmas are ids; keys are
// upper case Windows-1251 with Ё folded.
class MorphLexicon {
public:
    virtual ~MorphLexicon() = default;
    virtual size_t lemmaCount() const = 0;
    virtual std::string_view lemmaKey(uint32_t lemma) const = 0;
    virtual std::string_view formKey(uint32_t form) const = 0;
    virtual uint32_t findForm(std::string_view key) const = 0; // or 0xFFFFFFFF
    // The lemmas of a form, in reading order, and the forms a lemma's entries make.
    virtual std::span<const uint32_t> readings(uint32_t form) const = 0;
    virtual std::span<const uint32_t> paradigm(uint32_t lemma) const = 0;
    // A lemma of the dictionary's entries that no line of the supplement makes or joins, and
    // no imperative listed alone (joined to its verb by a rule of its own).
    virtual bool dictionaryWord(uint32_t lemma) const = 0;
    virtual bool common(uint32_t lemma) const = 0;
    // The lemma's entries have no flags: the headword is its only form.
    virtual bool flagless(uint32_t lemma) const = 0;
    // The lemma's class in the frequency list (0: rare or not counted).
    virtual uint8_t frequencyClass(uint32_t lemma) const = 0;
    // a ranks before b for the forms they share (frequency class, then the one order).
    virtual bool ranksBefore(uint32_t a, uint32_t b) const = 0;
};

// Every split of the dictionary's common words, classified, ordered by piece.
std::vector<MorphSplit> findMorphSplits(const MorphLexicon& lex);

// An infinitive (upper case): the lemma of a verb.
bool morphIsInfinitive(std::string_view key);
