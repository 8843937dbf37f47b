// What the results window shows of a results page: the page as written, with each document's
// extract turned into text. A page-file extract is the opening bytes of a page with its markup
// (headings, rules, pictures, tables); in a list of results it reads as text with only its inline
// emphasis kept. The page on disk stays as written. Everything Windows-1251.
#pragma once

#include <string>
#include <string_view>

// An extract as text: tags other than b, i, em, strong, u, sub and sup are left out (a block tag
// leaves a blank between the words it separated), as are comments and the contents of title,
// style and script; blanks are collapsed, and emphasis still open at the end is closed.
std::string extractAsText(std::string_view extract);

// The results page with every extract (what follows a document link between "<br>" and
// "...<br>") passed through extractAsText; the rest of the page byte for byte.
std::string resultsPageForDisplay(std::string_view page);
