// The page handed to the word processor: "export.htm" in the user folder (head, the page's HTML,
// tail) with its pictures copied into the user folder's "image" folder, or, in the page-file
// layout, the page file itself. Everything Windows-1251.
#pragma once

#include "reading/colourmarkers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the exported page looks like: the colours of the current mode and the viewer's font.
struct ExportLook {
    uint32_t background = 0xFFFFFF; // colour value 0x00BBGGRR
    uint32_t text = 0x000000;
    std::string face = "Arial";
    int pointSize = 12;
    MarkerColours markers; // how the page's colour markers are replaced
};

inline constexpr std::string_view kExportTail = "</font></BODY></HTML>";

// 1 to 7 from a point size: one more than the number of the thresholds 9, 10, 12, 14, 18, 24
// the size reaches (so 12 points give 4).
int htmlSizeNumber(int pointSize);

// The head with the look's colours, size number and face.
std::string exportHead(const ExportLook& look);

// The whole "export.htm": head, the page bytes, tail, with the colour markers replaced.
std::string exportPageBytes(std::string_view page, const ExportLook& look);

// The picture references of a page, as the copy step finds them: on an upper-cased copy, "IMG",
// then "SRC", then the text between the next two double quotes, again and again after that quote.
// The references are taken from the page itself at the same places, so they keep their case.
std::vector<std::string> pictureReferences(std::string_view html);

// "name" of "a/b/name" (else of "a\\b\\name", else the whole reference).
std::string pictureFileName(std::string_view reference);

struct ExportResult {
    std::string path;                 // the file for the word processor, without any "#..."
    std::string failure;              // not empty: nothing can be handed over (the message)
    std::vector<std::string> missing; // pictures that could not be copied, each once
};

// Single-store layout: writes "%sexport.htm" from the page bytes and copies the pictures each
// reference names in pagesPath to "%simage\\<file name>" in userPath. A picture that is missing
// (or lies outside the pages folder) is skipped and listed.
ExportResult exportStorePage(std::string_view page, const ExportLook& look,
                             const std::string& pagesPath, const std::string& userPath);

// Page-file layout: the page file itself ("%sout\\tree\\%s", every "/" turned into "\\", cut at
// its first "#"); nothing is written. (The pages folder is a reader path and keeps its own
// separators.) A page outside the pages folder or unreadable fails.
ExportResult exportPageFile(const std::string& pagesPath, const std::string& pageName);
