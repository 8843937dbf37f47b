// The morphology layer's data files (supplement, overrides, frequency list) are UTF-8 text, one
// item a line, '#' starting a comment.
#pragma once

#include "platform/text.h"

#include <string>
#include <string_view>

// Calls f(lineNumber, line) for every line that is not empty once its comment is cut and its
// ends trimmed; a leading byte-order mark is skipped. Stops at the first non-empty string f
// returns (what is wrong) and returns it; an empty string when every line was taken.
template <class F> std::string forEachDataLine(std::string_view text, F&& f) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNo = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = trimLine(line);
        if (line.empty()) continue;
        if (std::string e = f(lineNo, line); !e.empty()) return e;
    }
    return {};
}
