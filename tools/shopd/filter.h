// The book filter travels as the where and having clauses the reader's filter dialog and
// catalogue build. They are read here by a grammar of exactly those fragments and become a
// BookQuery; the store turns that into a statement with parameters. Anything else is refused.
#pragma once

#include "store.h"

#include <optional>
#include <string_view>

namespace shopd {

// Clauses as sent (Windows-1251). nullopt: not a clause the reader builds.
std::optional<BookQuery> parseFilter(std::string_view where, std::string_view having);

} // namespace shopd
