// The real Russian texts the morphology benchmarks read: HTML pages (the GIMP manual) and plain
// UTF-8 prose (the fortune files of fortunes-ru), cut into the words a page scanner counts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

inline const char* const kManualFolder = "/usr/share/gimp/2.0/help/ru";
inline const char* const kProseFolder = "/usr/share/games/fortunes/ru";

struct Corpus {
    std::vector<std::string> tokens; // Windows-1251 upper case, 3+ letters
    size_t bytes = 0;
    size_t files = 0;
};

std::string readAll(const std::filesystem::path& p);

// Every .html/.htm file under dir, tags dropped and entities decoded.
Corpus readCorpus(const std::filesystem::path& dir);

// Every file under dir not ending in ".dat" (fortune files and their index files), as UTF-8 text.
Corpus readProse(const std::filesystem::path& dir);
