// The highlighter on small pages with a form dictionary made by hand, so each rule shows on its
// own, and the words a query is split into; the tests with the real dictionary are in
// book_test.cpp.
#include "search/blword.h"
#include "search/highlight.h"
#include "search/query.h"
#include "platform/text.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

namespace {

// The lemma numbers only need to differ; 77, used in one case, is given to no form.
constexpr int32_t kCat = 1, kDog = 2, kHouse = 3, kHedgehog = 4;

// Each form goes through w1251, the same conversion the pages get, so lookups compare like with
// like.
Blword dictionary() {
    Blword forms;
    for (const char* f : {"кот", "кота", "котом", "коты"}) forms.add(w1251(f), kCat);
    for (const char* f : {"пес", "пса", "псом"}) forms.add(w1251(f), kDog);
    for (const char* f : {"дом", "дома"}) forms.add(w1251(f), kHouse);
    forms.add(w1251("ежик"), kHedgehog);
    return forms;
}

// The page's marked words, in order, as the page spells them.
std::vector<std::string> marked(std::string_view page, const HighlightInputs& in) {
    // HitSpan's end is inclusive, so the length is end - start + 1. The word is turned back into
    // UTF-8 to compare with the cases' literals.
    std::vector<std::string> words;
    for (const HitSpan& h : findHits(page, in, dictionary()))
        words.push_back(cp1251ToUtf8(page.substr(h.start, h.end - h.start + 1)));
    return words;
}

// Fills only the lemma list, so the literal phase has nothing to do.
HighlightInputs lemmas(std::vector<int32_t> l) {
    HighlightInputs in;
    in.lemmas = std::move(l);
    return in;
}

// Fills only the literal terms, each converted with w1251 like the pages.
HighlightInputs literals(std::vector<const char*> l) {
    HighlightInputs in;
    for (const char* s : l) in.literals.push_back(w1251(s));
    return in;
}

using Words = std::vector<std::string>;

TEST(Blword, SortedFormsWithTheFirstLemma) {
    Blword forms;
    // Starts at 99 so the test shows that find writes the position even on an empty table.
    size_t position = 99;
    EXPECT_FALSE(forms.find("X", position));
    EXPECT_EQ(position, 0u);
    forms.add(w1251("кот"), 1);
    forms.add(w1251("Кот"), 2); // the same form again: the first lemma stays
    forms.add(w1251("ёж"), 3);  // kept as ЕЖ
    forms.add(w1251("АБВ"), 4);
    // Three keys from four adds, because "Кот" collides with "кот" after upper-casing.
    ASSERT_EQ(forms.count(), 3u);
    EXPECT_EQ(forms.key(0), w1251("АБВ"));
    EXPECT_EQ(forms.key(1), w1251("ЕЖ"));
    EXPECT_EQ(forms.key(2), w1251("КОТ"));
    // A miss reports where the key would go: ААА before АБВ gives 0, ЖЖЖ between ЕЖ and КОТ gives
    // 2, ЯЯЯ after all gives 3, the count.
    EXPECT_FALSE(forms.find(w1251("ААА"), position));
    EXPECT_EQ(position, 0u);
    EXPECT_FALSE(forms.find(w1251("ЖЖЖ"), position));
    EXPECT_EQ(position, 2u);
    EXPECT_FALSE(forms.find(w1251("ЯЯЯ"), position));
    EXPECT_EQ(position, 3u);
    int32_t lemma = 0;
    // The spaces inside "к о т" do not stop the match with КОТ.
    EXPECT_TRUE(forms.lookup(w1251("к о т"), lemma));
    EXPECT_EQ(lemma, 1);
    EXPECT_TRUE(forms.lookup(w1251("Ёж"), lemma));
    EXPECT_EQ(lemma, 3);
    EXPECT_TRUE(forms.lookup(w1251("еж"), lemma));
    // A lookup matches only whole forms; ЕЖИ is not found through its prefix ЕЖ.
    EXPECT_FALSE(forms.lookup(w1251("ежи"), lemma));
}

TEST(QueryWords, RunsOfThreeLettersOrMore) {
    struct Case {
        const char* what;
        const char* query;
        bool hyphenIsLetter;
        Words want;
    };
    // In the first case "и" and "ёж" are too short to count. In the last two, the same query
    // splits differently by hyphenIsLetter alone.
    const Case cases[] = {
        {"three letters and more, upper-cased; one or two are no word", "кот и ёж, дома", true, {"КОТ", "ДОМА"}},
        {"ё is a letter; Latin letters and digits part words", "ёлка1пес abc", true, {"ЁЛКА", "ПЕС"}},
        {"the search joins words at a hyphen", "по-русски", true, {"ПО-РУССКИ"}},
        {"the stem preview parts them", "по-русски", false, {"РУССКИ"}},
    };
    for (const Case& c : cases) {
        Words got;
        for (const std::string& w : queryWords(w1251(c.query), c.hyphenIsLetter))
            got.push_back(cp1251ToUtf8(w));
        EXPECT_EQ(got, c.want) << c.what;
    }
}

TEST(Highlight, LemmaPhase) {
    struct Case {
        const char* what;
        const char* page;
        std::vector<int32_t> lemmas;
        Words want;
    };
    // In "кот один два пес" three counted words lie between the lemmas and both are marked; in the
    // case before it, with four, neither is.
    const Case cases[] = {
        {"one lemma: every form after <BODY, in the page's letter case",
         "<html><title>кот</title><body>Кот, КОТА и котом; скот</body>", {kCat}, {"Кот", "КОТА", "котом"}},
        {"without <BODY the scan starts at the top", "кот <p>коты", {kCat}, {"кот", "коты"}},
        {"two lemmas more than 3 counted words apart: nothing", "<BODY>кот один два три пес", {kCat, kDog}, {}},
        {"two lemmas 3 counted words apart", "<BODY>кот один два пес", {kCat, kDog}, {"кот", "пес"}},
        {"words of one or two letters are not counted", "<BODY>кот и в на по он ее пса", {kCat, kDog}, {"кот", "пса"}},
        {"three lemmas of which two are near: the pairs", "<BODY>кот пса раз два три четыре пять шесть дом",
         {kCat, kDog, kHouse}, {"кот", "пса"}},
        {"three lemmas all near: the group of three wins over pairs",
         "<BODY>кот пес один два три четыре пять шесть кот пес дом", {kCat, kDog, kHouse}, {"кот", "пес", "дом"}},
        {"three lemmas, one present: below the threshold", "<BODY>кот кот", {kCat, kDog, kHouse}, {}},
        {"a lemma given twice is found alone", "<BODY>кот", {kCat, kCat}, {"кот"}},
        {"a repeated lemma widens the window as in search", "<BODY>кот раз два три четыре пес", {kCat, kDog, kCat},
         {"кот", "пес"}},
        {"the repeated window has its limit too; one lemma of two is too few", "<BODY>кот раз два три четыре пять пес", {kCat, kDog, kCat}, {}},
        {"an unknown lemma highlights nothing", "<BODY>кот", {77}, {}},
        {"ё is a letter and matches е", "<BODY>ёжик, ЁЖИК и ежик; л ёжик", {kHedgehog}, {"ёжик", "ЁЖИК", "ежик", "ёжик"}},
        {"a word inside a tag is neither counted nor marked", "<BODY><img alt=\"кот\"> кот <a href=\"кот.htm\">x</a>",
         {kCat}, {"кот"}},
        {"a word in an attribute joins no group", "<BODY><img alt=\"кот\"> пес", {kCat, kDog}, {}},
        {"words in a tag do not part a group", "<BODY>кот <img alt=\"раз два три четыре пять\"> пес", {kCat, kDog},
         {"кот", "пес"}},
    };
    // Each page is converted with w1251 and only lemmas are given, so the literal phase stays
    // idle.
    for (const Case& c : cases) EXPECT_EQ(marked(w1251(c.page), lemmas(c.lemmas)), c.want) << c.what;
}

TEST(Highlight, LiteralPhase) {
    struct Case {
        const char* what;
        const char* page;
        std::vector<const char*> terms;
        Words want;
    };
    // Terms are matched against upper-cased page words, so a lower-case term can never match, as
    // one case shows.
    const Case cases[] = {
        {"whole words outside tags, in the page's letter case",
         "<p title=\"ТЕРМИН\">Термин, ТЕРМИНЫ, атермин, термин</p>", {"ТЕРМИН"}, {"Термин", "термин"}},
        {"the whole page is searched, also before <BODY", "<title>ТЕРМИН</title><BODY>", {"ТЕРМИН"}, {"ТЕРМИН"}},
        {"Latin letters and ё join words", "ТЕРМИНa aТЕРМИН ТЕРМИНё ТЕРМИН1", {"ТЕРМИН"}, {"ТЕРМИН"}},
        {"a lower-case term is never found", "термин ТЕРМИН", {"термин"}, {}},
        {"of a term inside another only the longer", "термин поиска и термин", {"ТЕРМИН", "ТЕРМИН ПОИСКА"},
         {"термин поиска", "термин"}},
        {"of overlapping terms of one length the first", "абв где жзи", {"ГДЕ ЖЗИ", "АБВ ГДЕ"}, {"абв где"}},
        {"a chain of three: the third overlaps only the dropped middle one and stays", "абв где жзи клм",
         {"АБВ ГДЕ", "ГДЕ ЖЗИ", "ЖЗИ КЛМ"}, {"абв где", "жзи клм"}},
        {"an empty term is ignored", "abc", {""}, {}},
        {"a chain of equal overlaps keeps every other one", "-----", {"--"}, {"--", "--"}},
        {"the longest of a chain wins, then the rest is resolved again", "0123456789!#$%&()*+,-./:;=?@[]^_{|}",
         {"0123", "2345", "456789!#$", "!#$%&()*+,-./:;=?@[]^"}, {"0123", "!#$%&()*+,-./:;=?@[]^"}},
    };
    for (const Case& c : cases) EXPECT_EQ(marked(w1251(c.page), literals(c.terms)), c.want) << c.what;

    // Dog is absent from the page, so the lemmas fall below the threshold. The literal ДОМ,
    // present on the page, is then not marked either.
    HighlightInputs both = lemmas({kCat, kDog});
    both.literals.push_back(w1251("ДОМ"));
    EXPECT_EQ(marked(w1251("<BODY>кот дом"), both), Words{}) << "lemmas below the threshold skip the literals too";
}

TEST(Highlight, OutputAnchorsArrowsAndColour) {
    const std::string page = w1251("<BODY>Кот и пес.</BODY>");
    HighlightInputs in = lemmas({kCat, kDog});
    in.colourHtml = "00ff7f";
    // Each hit gets an anchor word1, word2, … with the colour and bold around it. A right arrow
    // follows it and a left arrow precedes it, each linking to the neighbouring hit. The first hit
    // gets no left arrow and the last no right arrow.
    const std::string want = w1251(
        "<BODY><a name=\"word1\"></a><font color=\"#00ff7f\"><b>Кот</b></font>"
        "<a href=\"#word2\"><img border=0 align=absmiddle height=11 width=16 src='kovrex_right.gif'></a>"
        " и <a href=\"#word1\"><img border=0 align=absmiddle height=11 width=16 src='kovrex_left.gif'></a>"
        "<a name=\"word2\"></a><font color=\"#00ff7f\"><b>пес</b></font>.</BODY>");
    EXPECT_EQ(markHits(page, findHits(page, in, dictionary()), in.colourHtml), want);
}

TEST(Highlight, OverlappingTermsWriteThePageOnce) {
    // Terms that overlap in a chain: what is marked never overlaps, and the page's text comes
    // out once and whole, also when the writer is handed spans that overlap.
    const std::string page = "<BODY>X YZ QR WWW tail</BODY>";
    // These terms chain: "X YZ" overlaps "YZ" and "YZ QR", and "YZ QR" overlaps "QR WWW".
    const HighlightInputs in = literals({"X YZ", "YZ", "YZ QR", "QR WWW"});
    const std::vector<HitSpan> found = findHits(page, in, dictionary());
    // Each kept span starts after the previous one ends, so the spans are disjoint and in page
    // order.
    for (size_t i = 1; i < found.size(); ++i) EXPECT_GT(found[i].start, found[i - 1].end);
    // Drops everything between '<' and '>', so only the page's visible text is compared.
    auto text = [](const std::string& html) {
        std::string t;
        bool inTag = false;
        for (char c : html) {
            if (c == '<') inTag = true;
            else if (c == '>') inTag = false;
            else if (!inTag) t += c;
        }
        return t;
    };
    EXPECT_EQ(text(markHits(page, found, "ff0000")), "X YZ QR WWW tail");
    // These spans are handed straight to the writer: they overlap one another, and the last runs
    // past the page's end.
    const std::vector<HitSpan> overlapping = {{6, 9}, {8, 12}, {9, 10}, {11, 16}, {20, 99}};
    EXPECT_EQ(text(markHits(page, overlapping, "ff0000")), "X YZ QR WWW tail");
}

TEST(Highlight, EveryHitBeyondTwoThousand) {
    std::string page = "<BODY>";
    // 2500 copies of "кот ", each a hit, so the anchor numbers go past 2000.
    for (int i = 0; i < 2500; ++i) page += w1251("кот ");
    const std::string out = markHits(page, findHits(page, lemmas({kCat}), dictionary()), "ff0000");
    EXPECT_NE(out.find("<a name=\"word2500\">"), std::string::npos);
    // No link to word2501 exists, since the last hit, word2500, points to no next hit.
    EXPECT_EQ(out.find("#word2501"), std::string::npos);
    EXPECT_TRUE(out.ends_with("</b></font> ")) << "the last hit has no right arrow";
}

TEST(Highlight, LongChainsOfOverlapsResolveInOnePass) {
    // Every dash starts a "--": 80,000 hits chained by their overlaps (seconds when each hit
    // looked at its whole chain again).
    const std::string page(80000, '-');
    // Overlaps are resolved from the left, so the hits start at dashes 0, 2, 4 and so on, giving
    // 80000 / 2 = 40000 hits.
    const std::vector<HitSpan> hits = findHits(page, literals({"--"}), dictionary());
    ASSERT_EQ(hits.size(), 40000u);
    for (size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i], (HitSpan{2 * i, 2 * i + 1}));
}

TEST(Highlight, WritesTheFile) {
    TempDir dir;
    std::string page;
    // Every byte value from 0 to 255 appears once, so an exact match shows the copy altered no
    // byte.
    for (int c = 0; c < 256; ++c) page.push_back(char(c));
    ASSERT_TRUE(highlight(page, HighlightInputs{}, dir.file("tmp.htm")));
    EXPECT_EQ(dir.read("tmp.htm"), page) << "no inputs: a byte copy";
    ASSERT_TRUE(highlight(page, literals({"ZZZ"}), dir.file("tmp.htm")));
    EXPECT_EQ(dir.read("tmp.htm"), page) << "no hits: a byte copy";
    // The folder does not exist, so the file cannot be created and highlight reports failure.
    EXPECT_FALSE(highlight(page, HighlightInputs{}, dir.file("missing/folder/tmp.htm")));
}

} // namespace
