// The shop's text-line answers: the rubric list of the catalogue and the glossary lists of
// publishers and series.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RubricRecord {
    int32_t id = 0;
    std::string name; // at most 79 bytes
    int32_t depth = 0;
};

// The answer's lines split at line feeds; empty lines do not count.
std::vector<std::string_view> payloadLines(std::string_view payload);

// "count" then "id,depth,flag,name" lines: the records whose flag is not 0, in arrival order.
// Fewer lines than the count gives the ones there are; a line without three commas is dropped.
std::vector<RubricRecord> parseRubrics(std::string_view payload);

// The tree text: one line per record, as many spaces as its depth (bounded), the name.
std::string rubricTreeText(const std::vector<RubricRecord>& rubrics);

// The deepest level a rubric may claim; deeper ones are put at this level.
inline constexpr int32_t kMaxRubricDepth = 32;

struct GlossEntry {
    int32_t id = 0;
    std::string name;
};

// "count" then "id,name\r" lines: the last byte of each line is its carriage return, not name.
std::vector<GlossEntry> parseGlossList(std::string_view payload);
