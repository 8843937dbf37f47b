#include "search/queryhistory.h"

#include <algorithm>

std::vector<std::string> parseQueryHistory(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.emplace_back(line);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
    return lines;
}

void rememberQuery(std::vector<std::string>& history, std::string_view query) {
    const auto it = std::find(history.begin(), history.end(), query);
    if (it != history.end())
        std::rotate(history.begin(), it, it + 1);
    else
        history.insert(history.begin(), std::string(query));
}

std::string queryHistoryBytes(const std::vector<std::string>& history) {
    std::string bytes;
    for (const std::string& q : history) {
        bytes += q;
        bytes += "\r\n";
    }
    return bytes;
}
