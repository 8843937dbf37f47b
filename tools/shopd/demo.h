// The demo catalogue: rubrics, series, publishers and a dozen books with drawn covers whose
// archives are built from the sample book sources by bookmake and packed with lha.
#pragma once

#include "store.h"

#include <filesystem>

namespace shopd {

struct DemoTools {
    std::filesystem::path bookmake; // the bookmake program
    std::filesystem::path samples;  // the folder holding samples/book and samples/pagefile
};

// Fills an empty store; work files go into folder/demo-build. Throws with a readable reason
// when a tool is missing or fails.
void seedDemo(Store& store, const std::filesystem::path& folder, const DemoTools& tools);

// A cover picture (JPEG) with the title drawn on it; needs a QGuiApplication.
std::string drawCover(const std::string& titleUtf8, const std::string& authorUtf8, int hue);

} // namespace shopd
