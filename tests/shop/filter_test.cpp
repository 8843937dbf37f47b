// The filter's clauses, exactly as the shop server parses them.
#include "platform/text.h"
#include "shop/filter.h"
#include "shop/shopexchange.h"

#include <gtest/gtest.h>

// Each row pairs a TFiltr with the exact where text and dop flag that buildFilterClauses must
// produce, while the having clause is expected to be the same for every row.
TEST(FilterClauses, Rows) {
    struct Row {
        const char* what;
        // The rows fill TFiltr as rubric ids, series ids, publisher ids, then four strings; the
        // everything row shows those strings landing in dname, dtext, dauth and drazr in that
        // order.
        TFiltr f;
        std::string where;
        // In these rows dop is 1 exactly when at least one rubric is given, which is also when the
        // clause joins kat_prod on did.
        int dop;
    };
    // The strings are compared byte for byte, spacing included: the series and publisher groups
    // end with a space, the author clause reads LOCATE( with a space only when another clause
    // precedes it, and an apostrophe in a term is doubled.
    const Row rows[] = {
        {"nothing", {}, "", 0},
        {"rubrics 5 and 12",
         {{5, 12}, {}, {}, "", "", "", ""},
         "`kat_prod`.`IdProd`=`did`AND(`IdKat`='5'OR`IdKat`='12')",
         1},
        {"only a publisher", {{}, {}, {3}, "", "", "", ""}, "(`Izd`='3') ", 0},
        {"series then publishers",
         {{}, {1, -2}, {3, 4}, "", "", "", ""},
         "(`Ser` = '1'OR`Ser` = '-2') AND(`Izd`='3'OR`Izd`='4') ",
         0},
        {"only a title", {{}, {}, {}, "ABC", "", "", ""}, "LOCATE('ABC',UPPER(`dname`))", 0},
        {"title and developer",
         {{}, {}, {}, "T", "", "", "D"},
         "LOCATE('T',UPPER(`dname`))AND LOCATE('D',UPPER(`drazr`))",
         0},
        {"author alone", {{}, {}, {}, "", "", "A", ""}, "LOCATE('A',UPPER(`dauth`))", 0},
        {"author after a rubric",
         {{7}, {}, {}, "", "", "A", ""},
         "`kat_prod`.`IdProd`=`did`AND(`IdKat`='7')AND LOCATE( 'A',UPPER(`dauth`))",
         1},
        {"everything",
         {{2}, {9}, {8}, "t", "i", "a", "d"},
         "`kat_prod`.`IdProd`=`did`AND(`IdKat`='2')AND(`Ser` = '9') AND(`Izd`='8') "
         "AND LOCATE('t',UPPER(`dname`))AND LOCATE('d',UPPER(`drazr`))"
         "AND LOCATE( 'a',UPPER(`dauth`))AND LOCATE('i',UPPER(`dtext`))",
         1},
        {"apostrophes doubled",
         {{}, {}, {}, "O'Neil", "", "", ""},
         "LOCATE('O''Neil',UPPER(`dname`))",
         0},
    };
    for (const Row& row : rows) {
        const FilterClauses c = buildFilterClauses(row.f);
        EXPECT_EQ(c.where, row.where) << row.what;
        EXPECT_EQ(c.dop, row.dop) << row.what;
        EXPECT_EQ(c.having, "HAVING Count(Distribs.IDPROD)>0") << row.what;
    }
    // shopEncode turns spaces into '+' and the parentheses, dot and '>' into %XX escapes.
    EXPECT_EQ(shopEncode(kHavingClause), "HAVING+Count%28Distribs%2eIDPROD%29%3e0");
    // A single rubric from rubricClauses has no parentheses around the IdKat test and a space
    // after AND, unlike the rubric group of buildFilterClauses.
    EXPECT_EQ(rubricClauses(7).where, "`kat_prod`.`IdProd`=`did`AND `IdKat`='7'");
}
