// The shop's tables, the same on both backends (only the spelling of generated keys and of
// byte columns differs).
#pragma once

#include "sqldb.h"

#include <string>
#include <vector>

namespace shopd {

constexpr int kSchemaVersion = 1;

// Creates every missing table; safe to run on an existing store.
void createSchema(SqlDb& db);

// Every table, in an order that respects the references (for snapshots and clearing).
const std::vector<std::string>& schemaTables();

} // namespace shopd
