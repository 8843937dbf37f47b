// A search dialog's query history ("cbs.txt"): one query per line, most recent first, CR LF line
// ends, Windows-1251, no limit on lines or their length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The queries of a history file; empty and blank lines are skipped.
std::vector<std::string> parseQueryHistory(std::string_view bytes);

// Puts the query at the top: an equal query already there moves up, otherwise it is inserted.
// Line breaks and tabs in it become blanks; a blank query is not kept.
void rememberQuery(std::vector<std::string>& history, std::string_view query);

// The file bytes of a history.
std::string queryHistoryBytes(const std::vector<std::string>& history);
