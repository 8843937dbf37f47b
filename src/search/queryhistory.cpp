/*
 * Reads, updates and writes a query history kept as lines. Parsing splits on LF, drops a trailing
 * CR and skips blank lines. rememberQuery keeps each query once, with the latest at the front.
 * queryHistoryBytes ends every line with CR LF.
 */
#include "search/queryhistory.h"

#include <algorithm>

namespace {

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

std::vector<std::string> parseQueryHistory(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        // Without a further LF, find gives npos, and min turns it into the size, so the last
        // unterminated line is still taken.
        const size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!blank(line)) lines.emplace_back(line);
        // Steps past the LF when there is one; otherwise it consumes the rest, which ends the
        // loop.
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
    return lines;
}

void rememberQuery(std::vector<std::string>& history, std::string_view text) {
    // One line of the file, never an empty one.
    std::string query(text);
    std::replace_if(
        query.begin(), query.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; },
        ' ');
    if (blank(query)) return;
    // Compared after tabs and line breaks become blanks, so "a\tb" and "a b" count as the same
    // query.
    const auto it = std::find(history.begin(), history.end(), query);
    // rotate moves the match to the front and keeps the order of the rest, so [a, b, c] with c
    // becomes [c, a, b] and no duplicate is added.
    if (it != history.end())
        std::rotate(history.begin(), it, it + 1);
    else
        history.insert(history.begin(), std::move(query));
}

std::string queryHistoryBytes(const std::vector<std::string>& history) {
    std::string bytes;
    for (const std::string& q : history) {
        bytes += q;
        bytes += "\r\n";
    }
    return bytes;
}
