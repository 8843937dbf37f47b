/*
 * Parses the shop's line-based answers. payloadLines cuts the payload at its first zero and splits
 * it at line feeds. listedCount reads the first line as the record count and bounds it by the
 * lines present. parseRubrics and parseGlossList then read that many following lines, and
 * rubricTreeText writes the rubrics back out as indented lines for the tree.
 */
#include "catalog.h"

#include "platform/text.h"

#include <algorithm>

std::vector<std::string_view> payloadLines(std::string_view payload) {
    // A payload is read as zero-terminated text.
    payload = payload.substr(0, std::min(payload.find('\0'), payload.size()));
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < payload.size()) {
        size_t end = payload.find('\n', pos);
        if (end == std::string_view::npos) end = payload.size();
        // Empty lines, such as one between two line feeds, are skipped; a carriage return stays in
        // its line.
        if (end > pos) lines.push_back(payload.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

namespace {

// The count line, bounded by the lines that follow it.
size_t listedCount(const std::vector<std::string_view>& lines) {
    if (lines.empty()) return 0;
    const int n = readDecimal(lines[0]);
    // A count of 0 or less gives no records, and "5" followed by two lines gives 2, so lines[i]
    // for i up to the count is in range.
    return n <= 0 ? 0 : std::min(size_t(n), lines.size() - 1);
}

} // namespace

std::vector<RubricRecord> parseRubrics(std::string_view payload) {
    const auto lines = payloadLines(payload);
    const size_t n = listedCount(lines);
    std::vector<RubricRecord> out;
    for (size_t i = 1; i <= n; ++i) {
        const std::string_view line = lines[i];
        const size_t c1 = line.find(',');
        // Each comma search starts after the previous comma; once one is missing, the later ones
        // stay npos.
        const size_t c2 = c1 == std::string_view::npos ? c1 : line.find(',', c1 + 1);
        const size_t c3 = c2 == std::string_view::npos ? c2 : line.find(',', c2 + 1);
        if (c3 == std::string_view::npos) continue;
        const int flag = readDecimal(line.substr(c2 + 1, c3 - c2 - 1));
        if (flag == 0) continue;
        RubricRecord r;
        r.id = readDecimal(line.substr(0, c1));
        r.depth = readDecimal(line.substr(c1 + 1, c2 - c1 - 1));
        // Only the first three commas split the line, so a name may hold commas: "12,1,1,Art,
        // Music" gives id 12, depth 1 and the name "Art, Music". The name is cut to 79 bytes.
        r.name = std::string(line.substr(c3 + 1, 79));
        // A carriage return is dropped only when it falls within those 79 bytes.
        if (!r.name.empty() && r.name.back() == '\r') r.name.pop_back();
        out.push_back(std::move(r));
    }
    return out;
}

std::string rubricTreeText(const std::vector<RubricRecord>& rubrics) {
    std::string text;
    for (const RubricRecord& r : rubrics) {
        // Negative depths become 0.
        text.append(size_t(std::clamp(r.depth, 0, kMaxRubricDepth)), ' ');
        text += r.name;
        text += '\n';
    }
    return text;
}

std::vector<GlossEntry> parseGlossList(std::string_view payload) {
    const auto lines = payloadLines(payload);
    const size_t n = listedCount(lines);
    std::vector<GlossEntry> out;
    for (size_t i = 1; i <= n; ++i) {
        const std::string_view line = lines[i];
        GlossEntry e;
        e.id = readDecimal(line);
        const size_t comma = line.find(',');
        // The name lies between the comma and the line's last byte: "7,Alpha\r" gives "Alpha";
        // with fewer than two bytes after the comma the name stays empty, but the entry is still
        // kept.
        if (comma != std::string_view::npos && line.size() > comma + 2)
            e.name = std::string(line.substr(comma + 1, line.size() - comma - 2));
        out.push_back(std::move(e));
    }
    return out;
}
