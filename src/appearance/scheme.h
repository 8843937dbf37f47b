// The binary colour scheme file ("*.sch"): fonts, colours, the window skin's pictures and the
// colour list of the page markers, read front to back without a header. Every length and count
// is checked against the file and every picture must be a whole BMP file, so a damaged scheme is
// refused with a message and never read past its end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A font record. The bold byte adds bold when non-zero and never removes it.
struct SchemeFont {
    uint8_t size = 0;   // points
    int32_t colour = 0; // colour value 0x00BBGGRR
    uint8_t bold = 0;
    std::string face; // Windows-1251, at most 255 bytes
    bool operator==(const SchemeFont&) const = default;
};

// A button record of the menu bar or the toolbar.
struct SchemeButton {
    uint8_t glyphCount = 0;
    uint8_t flat = 0;
    uint8_t noBorder = 0;
    uint8_t displayMode = 0; // 0 glyph and text, 1 glyph only, 2 text only
    uint8_t width = 0;
    uint8_t height = 0;
    std::string glyph; // a whole BMP file, or empty
    bool operator==(const SchemeButton&) const = default;
};

// The frame pictures in file order.
enum FramePicture {
    FrameLeft,
    FrameTop,
    FrameRight,
    FrameBottom,
    FrameTopLeft,
    FrameTopRight,
    FrameBottomLeft,
    FrameBottomRight,
    FramePictures
};

// Every field of a scheme file in file order; pictures are whole BMP files (empty: none).
struct Scheme {
    SchemeFont captionFont;
    int32_t captionStart = 0;
    std::string dockPicture;
    std::vector<SchemeButton> menuButtons;
    std::string banner;
    int32_t bannerHeight = 0;
    int32_t toolbarColour = 0;
    int32_t toolbarButtonHeight = 0;
    std::vector<SchemeButton> toolButtons;
    int32_t activeCaptionColour = 0;
    SchemeFont activeCaptionFont;
    int32_t inactiveCaptionColour = 0;
    SchemeFont inactiveCaptionFont;
    int32_t textBackground = 0;
    SchemeFont textFont;
    std::array<std::string, FramePictures> textFrame;
    SchemeFont contentsFont;
    int32_t contentsBackground = 0;
    std::array<std::string, FramePictures> contentsFrame;
    std::vector<std::string> treeIcons;
    SchemeFont menuFont;
    // selected item background, selected item text, item background, item text
    std::array<int32_t, 4> menuColours{};
    int32_t treeSelectionText = 0;
    int32_t treeSelectionBackground = 0;
    int32_t captionStop = 0;
    int32_t captionInactiveStart = 0;
    int32_t captionInactiveStop = 0;
    int32_t captionText = 0;
    int32_t captionInactiveText = 0;
    std::array<int32_t, 3> separatorColours{}; // upper, middle, lower
    std::string backdrop;
    std::vector<int32_t> colours; // the marker colour list, entry 1 first
    bool operator==(const Scheme&) const = default;
};

// What a scheme may hold at most: as many buttons as the window has, seven tree icons, twenty
// colours.
struct SchemeLimits {
    int menuButtons = 6;
    int toolButtons = 18;
    int treeIcons = 7;
    int colours = 20;
};

struct SchemeStatus {
    bool ok = true;
    std::string message; // Windows-1251: what is wrong and where; empty when ok
    explicit operator bool() const { return ok; }
};

// Reads a scheme file's bytes. A length or count that reaches past the file or beyond the limits,
// a picture that is not a whole BMP file, or bytes after the last field refuse the whole file.
SchemeStatus parseScheme(std::string_view bytes, Scheme& scheme, const SchemeLimits& limits = {});

// The bytes of a scheme file (parseScheme gives the same scheme back).
std::string writeScheme(const Scheme& scheme);

// Checks that the bytes are a whole BMP file the reader can draw: "BM", a known header, sizes
// within bounds and the pixels inside the bytes. Empty when good, else what is wrong (1251).
std::string checkBmp(std::string_view bmp);
