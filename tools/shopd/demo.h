// The demo catalogue: rubrics, series, publishers and a dozen books with drawn covers whose
// archives are built from the sample book sources.
#pragma once

#include "store.h"

#include <filesystem>

namespace shopd {

// Fills an empty store; work files go into folder.
void seedDemo(Store& store, const std::filesystem::path& folder);

} // namespace shopd
