// A book's term dictionary ("gloss.dat"/"gloss.ind") or word dictionary ("allgloss.dat"/
// "allgloss.ind"): the same record layout, read with every count and index checked against the
// files, so a damaged dictionary gives fewer entries, never a read outside them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct GlossEntry {
    std::string text;  // Windows-1251, upper case as stored, without the "$"
    int32_t count = 0; // number of document entries, as stored
    int32_t first = 0; // index of the first entry in the .ind array, as stored
};

struct Glossary {
    std::vector<GlossEntry> entries;    // in file order
    std::vector<int32_t> documentIndex; // the .ind array whole (document number - 1)

    // The document indices of entry i: the part of the .ind array the entry names, cut to the
    // array (empty when the count is negative or the first index lies outside it).
    std::span<const int32_t> documentsOf(size_t i) const;
};

// Reads "<base>\\<name>.dat" and "<base>\\<name>.ind" (name "gloss" or "allgloss"; base is the
// book's BasePath, Windows-1251, with or without a trailing backslash). False when the .dat file
// cannot be read (the caller shows its own message); a missing or short .ind gives entries
// without documents. Records are walked from byte 4: text up to the next "$", two int32
// values, next record; a record cut short by the end of the file ends the walk.
bool loadGlossary(const std::string& base1251, const std::string& name, Glossary& out);
