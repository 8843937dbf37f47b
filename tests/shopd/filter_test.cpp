// The filter clauses: every form the reader's catalogue and filter dialog build is read into
// the right query; anything else is refused.
#include "filter.h"

#include "platform/text.h"

#include <gtest/gtest.h>

using namespace shopd;

namespace {

// The having clause that asks for books with at least one variant; passing it is what sets
// withVariants on the parsed query.
const std::string kHaving = "HAVING Count(Distribs.IDPROD)>0";

// Expected fields in the order they are initialised: an initialiser such as {{}, {}, {3}} means
// publisher 3 only, and the fields left out stay empty.
struct Expect {
    std::vector<int> rubrics, series, publishers;
    std::string title, developer, author, info;
};

TEST(Filter, ReadsEveryClauseTheReaderBuilds) {
    // Opens the bracketed group used for several rubrics; a single rubric is written as "AND
    // `IdKat`" with no bracket, as in the second case.
    const std::string kat = "`kat_prod`.`IdProd`=`did`AND(";
    struct Case {
        const char* what;
        std::string where;
        Expect e;
    };
    // The clauses are written in UTF-8 and converted to Windows-1251 before parsing; texts come
    // back upper-cased, so 'алг' is expected as "АЛГ".
    const Case cases[] = {
        {"nothing chosen", "", {}},
        {"catalogue rubric", "`kat_prod`.`IdProd`=`did`AND `IdKat`='7'", {{7}}},
        {"two rubrics", kat + "`IdKat`='5'OR`IdKat`='12')", {{5, 12}}},
        {"only a publisher", "(`Izd`='3') ", {{}, {}, {3}}},
        {"series and publishers", "(`Ser` = '1'OR`Ser` = '2') AND(`Izd`='3') ", {{}, {1, 2}, {3}}},
        {"rubric, series, publisher",
         kat + "`IdKat`='1')AND(`Ser` = '4') AND(`Izd`='-2') ",
         {{1}, {4}, {-2}}},
        {"only a title", "LOCATE('алг',UPPER(`dname`))", {{}, {}, {}, "АЛГ"}},
        {"title and developer",
         "LOCATE('a',UPPER(`dname`))AND LOCATE('b',UPPER(`drazr`))",
         {{}, {}, {}, "A", "B"}},
        {"only an author", "LOCATE('Ив',UPPER(`dauth`))", {{}, {}, {}, "", "", "ИВ"}},
        {"author after a title (its own spacing)",
         "LOCATE('x',UPPER(`dname`))AND LOCATE( 'y',UPPER(`dauth`))",
         {{}, {}, {}, "X", "", "Y"}},
        {"developer first, then info",
         "LOCATE('d',UPPER(`drazr`))AND LOCATE('i',UPPER(`dtext`))",
         {{}, {}, {}, "", "D", "", "I"}},
        {"everything",
         kat + "`IdKat`='2')AND(`Ser` = '1') AND(`Izd`='1') AND LOCATE('t',UPPER(`dname`))"
               "AND LOCATE('r',UPPER(`drazr`))AND LOCATE( 'a',UPPER(`dauth`))"
               "AND LOCATE('i',UPPER(`dtext`))",
         {{2}, {1}, {1}, "T", "R", "A", "I"}},
        {"a doubled apostrophe is one",
         "LOCATE('O''Brien',UPPER(`dauth`))",
         {{}, {}, {}, "", "", "O'BRIEN"}},
        {"SQL inside a text is only text",
         "LOCATE('x''); DROP TABLE books; --',UPPER(`dname`))",
         {{}, {}, {}, "X'); DROP TABLE BOOKS; --"}},
    };
    for (const Case& c : cases) {
        std::optional<BookQuery> q = parseFilter(utf8ToCp1251(c.where), kHaving);
        ASSERT_TRUE(q) << c.what;
        EXPECT_EQ(q->rubrics, c.e.rubrics) << c.what;
        EXPECT_EQ(q->series, c.e.series) << c.what;
        EXPECT_EQ(q->publishers, c.e.publishers) << c.what;
        EXPECT_EQ(q->title, c.e.title) << c.what;
        EXPECT_EQ(q->developer, c.e.developer) << c.what;
        EXPECT_EQ(q->author, c.e.author) << c.what;
        EXPECT_EQ(q->info, c.e.info) << c.what;
        // Every case is parsed with kHaving, so every result must ask for books with variants.
        EXPECT_TRUE(q->withVariants) << c.what;
    }
}

TEST(Filter, RefusesEverythingElse) {
    // Each clause here must be refused: a trailing OR, a statement separator or comment, a
    // non-numeric or out-of-range id, wrong spacing or order, a repeated or unknown column, or an
    // unterminated text.
    const char* wheres[] = {
        "1=1",
        "`kat_prod`.`IdProd`=`did`AND `IdKat`='7' OR 1=1",
        "`kat_prod`.`IdProd`=`did`AND `IdKat`='7'; DROP TABLE books",
        "`kat_prod`.`IdProd`=`did`AND `IdKat`='7' UNION SELECT email, pass_hash FROM accounts",
        "`kat_prod`.`IdProd`=`did`AND `IdKat`='7' -- ",
        "`kat_prod`.`IdProd`=`did`AND `IdKat`='7'/*",
        "`kat_prod`.`IdProd`=`did`AND `IdKat`='x'",
        "`kat_prod`.`IdProd`=`did`AND `IdKat`='99999999999'",
        "(`Izd`='3')",                      // the group's closing space is part of the fragment
        "AND(`Izd`='3') ",                  // AND only after something
        "(`Izd`='3') (`Ser` = '1') ",       // series come before publishers, joined by AND
        "LOCATE('O'Brien',UPPER(`dauth`))", // a lone apostrophe ends the text
        "LOCATE('',UPPER(`dname`))",        // the reader never sends an empty text
        "LOCATE('a',UPPER(`dname`))AND LOCATE('b',UPPER(`dname`))", // each text once
        "LOCATE('a',UPPER(`dtext`))AND LOCATE('b',UPPER(`dname`))", // in the reader's order
        "LOCATE('a',UPPER(`password`))",
        "LOCATE('a,UPPER(`dname`))",
        "(`Ser` = '1') AND LOCATE('a',UPPER(`dname`)) AND 1=1",
    };
    for (const char* w : wheres)
        EXPECT_FALSE(parseFilter(w, kHaving)) << w;

    // The having clause is matched exactly, case included, so the lower-case copy is refused as
    // well.
    const char* havings[] = {"HAVING 1=1", "HAVING Count(Distribs.IDPROD)>0; DELETE FROM books",
                             "having count(distribs.idprod)>0"};
    for (const char* h : havings)
        EXPECT_FALSE(parseFilter("", h)) << h;
    // An empty having clause is accepted, but the query then counts books without variants too.
    EXPECT_TRUE(parseFilter("", "")) << "without a having clause every book counts";
    EXPECT_FALSE(parseFilter("", "")->withVariants);

    // The clause is refused for its size alone, even though the text in it is well formed.
    std::string huge = "LOCATE('" + std::string(1 << 20, 'a') + "',UPPER(`dname`))";
    EXPECT_FALSE(parseFilter(huge, kHaving)) << "1 MB clause";
    // One rubric plus 1100 more joined by OR makes 1101 in the group.
    std::string many = "`kat_prod`.`IdProd`=`did`AND(`IdKat`='1'";
    for (int i = 0; i < 1100; ++i)
        many += "OR`IdKat`='1'";
    EXPECT_FALSE(parseFilter(many + ")", kHaving)) << "more rubrics than the reader can choose";
}

// The bytes go in without conversion; the expected title is their upper-cased form turned into
// UTF-8, so a byte that is not a letter is kept as it is.
TEST(Filter, TextsAreWindows1251AndUpperCased) {
    // The reader sends its own bytes; any byte is a character there, so nothing is invalid.
    std::optional<BookQuery> q =
        parseFilter("LOCATE('\xE0\xEB\xE3\xA8\xFF\x98',UPPER(`dname`))", "");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->title, cp1251ToUtf8("\xC0\xCB\xC3\xA8\xDF\x98"));
}

} // namespace
