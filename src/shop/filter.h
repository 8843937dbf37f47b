// The book filter's record and the two clauses the shop server applies to its book query. Their
// text is part of the protocol: the server parses exactly these fragments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TFiltr {
    std::vector<int32_t> rubrics;               // ascending ids
    std::vector<int16_t> series;                // ticked, in list order
    std::vector<int16_t> publishers;            // ticked, in list order
    std::string title, info, author, developer; // as typed, Windows-1251
};

struct FilterClauses {
    std::string where;
    std::string having;
    int32_t dop = 0; // 1 when a rubric is chosen
};

FilterClauses buildFilterClauses(const TFiltr& f);

// The clauses that ask for the books of one rubric.
FilterClauses rubricClauses(int32_t rubricId);

inline constexpr const char* kHavingClause = "HAVING Count(Distribs.IDPROD)>0";
