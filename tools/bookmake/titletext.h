// Contents titles are plain text: the reader shows them as they stand, in the tree and the
// caption strip. Character references in a title (written by the author, or made by the UTF-8
// conversion of the description) are decoded, and characters Windows-1251 lacks get a close
// plain equivalent ("->" for an arrow).
#pragma once

#include <map>
#include <string>
#include <string_view>

// Decodes the character reference at s[i] == '&' ("&#8594;", "&#x2192;", "&rarr;"): sets cp and
// returns its length, or returns 0 when no reference stands there.
size_t decodeReference(std::string_view s, size_t i, char32_t& cp);

// Characters a title lost: the character (UTF-8) -> what it became (Windows-1251), how often,
// and the description line where it first occurred.
struct TitleReplacement {
    std::string with;
    int count = 0;
    int line = 0;
};
using TitleReplacements = std::map<std::string, TitleReplacement>;

// A title (Windows-1251 that may hold references) as plain Windows-1251 text. Characters the
// code page has stay themselves (a no-break space or a control character becomes a space, a
// soft hyphen goes); the others become their plain equivalent, or "?" when none is known, and
// are noted in replaced. The caller trims the result.
std::string titleText(std::string_view title, int line, TitleReplacements& replaced);

// The replacements as one line for a warning: `"→" as "->" (3 times), ...`, in UTF-8.
std::string describeReplacements(const TitleReplacements& replaced);
