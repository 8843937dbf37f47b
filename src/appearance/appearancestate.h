// The appearance state: the colouring mode, the hand-set fonts and colours, the scheme's fonts
// and colours, its persistence under the user book key and in "fonts.ini", and the colours the
// page markers and the search hits take. Engine side: no windows.
#pragma once

#include "appearance/scheme.h"
#include "reading/colourmarkers.h"

#include <array>
#include <cstdint>
#include <string>

// A font as the appearance keeps it; the face is Windows-1251.
struct AppFont {
    std::string face = "Arial";
    int size = 10;       // points
    uint32_t colour = 0; // colour value 0x00BBGGRR
    bool bold = false;
    bool operator==(const AppFont&) const = default;
};

// "апельсин.sch": the scheme when "fonts.ini" names none (Windows-1251).
std::string defaultSchemeName();

// The look before any scheme file is loaded: plain colours, no pictures.
Scheme builtInScheme();

struct AppearanceState {
    AppearanceState();
    // ---- kept under the user book key -------------------------------------------------------
    bool handColor = false;                // HandColor: hand-set colours instead of the scheme's
    AppFont textFont;                      // Font1Name, Font1Size, Font1Color
    int32_t textBackground = -1;           // Background1Color; -1: nothing read at start-up
    AppFont contentsFont;                  // Font2Name, Font2Size, Font2Color, Font2Bold
    int32_t contentsBackground = 0xFFFFFF; // Background2Color
    int32_t selectColor = 0x0000FF;        // SelectColor: search hits in hand mode
    std::string schemeName = defaultSchemeName(); // Schema: file name with extension
    int32_t showExResult = 0; // ShowExResult: the search dialogs' annotation box
    // ---- the run ----------------------------------------------------------------------------
    std::string settingsKey; // the book key of the first book opened
    bool firstOpening = true;

    // ---- the scheme data: replaced by each scheme loaded; the fonts are kept objects whose
    // bold a scheme can add but never take away --------------------------------------------------
    Scheme scheme; // the last scheme file loaded whole (skin pictures, buttons)
    AppFont schemeTextFont, schemeContentsFont, activeCaptionFont, inactiveCaptionFont, menuFont,
        captionFont;
    int32_t schemeTextBackground = 0xFFFFFF;
    int32_t schemeContentsBackground = 0xFFFFFF;
    std::array<int32_t, 20> colourList{}; // entry 1 at index 0
    int colourCount = 0;

    // Entry k (from 1) of the scheme colour list; 0 outside 1..20.
    int32_t colourEntry(int k) const {
        return k >= 1 && k <= int(colourList.size()) ? colourList[size_t(k - 1)] : 0;
    }
};

// Reading at the first opening, up to the machine values: the scheme name from "fonts.ini" in
// folder (a reader path, with or without its trailing backslash), the settings key, then the
// hand flag cleared and the text background marked as not read (-1).
void beginAppearanceReading(AppearanceState& state, const std::string& folder,
                            const std::string& regKey);
// The values of the user book key, in their fixed order; the first integer that is missing or
// not a DWORD ends the reading and what was read before it stays. No key: nothing is read.
void readAppearanceValues(AppearanceState& state, const std::string& regKey);
// After the first scheme was loaded: when nothing was read (text background -1) the hand-set
// values start as copies of the scheme's.
void takeHandValuesFromScheme(AppearanceState& state);
// Writes the values under the settings key in their fixed order; false at the first that fails
// (the later ones are not written).
bool saveAppearanceValues(const AppearanceState& state);

// Takes a loaded scheme file into the scheme data: fonts keep their bold once set.
void takeScheme(AppearanceState& state, Scheme scheme);
void applyFontRecord(AppFont& font, const SchemeFont& record);

// The colours of the page markers in the state's mode; background is the viewer's current
// background colour.
MarkerColours markerColours(const AppearanceState& state, uint32_t background);
// The colour of words found by search: the hand-set one in hand mode, else colour 13.
uint32_t searchHitColour(const AppearanceState& state);
