/*
 * Keeps the reader's look in two layers: the values a user sets by hand, and the values of the
 * last scheme taken. It moves them between the registry, "fonts.ini" and a Scheme. At start-up
 * beginAppearanceReading marks the text background -1 and readAppearanceValues fills in what the
 * registry holds. Once the first scheme is taken, takeHandValuesFromScheme copies the scheme's
 * values only if that -1 survived. markerColours and searchHitColour read whichever layer
 * handColor selects.
 */
#include "appearance/appearancestate.h"

#include "app/BookOpen.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <optional>

std::string defaultSchemeName() {
    return w1251("апельсин.sch");
}

Scheme builtInScheme() {
    Scheme s;
    auto font = [](uint8_t size, int32_t colour, uint8_t bold) {
        return SchemeFont{size, colour, bold, "Arial"};
    };
    s.captionFont = font(9, 0xFFFFFF, 1);
    s.bannerHeight = 29;
    s.toolbarColour = 0xF0F0F0;
    s.toolbarButtonHeight = 64;
    s.activeCaptionColour = 0x6A240A;
    s.activeCaptionFont = font(9, 0xFFFFFF, 1);
    s.inactiveCaptionColour = 0x808080;
    s.inactiveCaptionFont = font(9, 0xC8D0D4, 0);
    s.textBackground = 0xFFFFFF;
    s.textFont = font(12, 0x000000, 0);
    s.contentsFont = font(10, 0x000000, 0);
    s.contentsBackground = 0xFFFFFF;
    s.menuFont = font(9, 0x000000, 0);
    s.menuColours = {0x6A240A, 0xFFFFFF, 0xF0F0F0, 0x000000};
    s.separatorColours = {0xA0A0A0, 0xF0F0F0, 0xFFFFFF};
    // Thirteen entries so that entry 13 (index 12), which colourEntry(13) and searchHitColour
    // read, exists; all other entries stay 0.
    s.colours.assign(13, 0);
    s.colours[12] = 0x0000FF; // search hits in red
    return s;
}

// Taking the built-in scheme at once gives the scheme fonts and colourEntry(13) values before any
// file or registry value is read.
AppearanceState::AppearanceState() {
    takeScheme(*this, builtInScheme());
}

void beginAppearanceReading(AppearanceState& state, const std::string& folder,
                            const std::string& regKey) {
    std::string dir = folder;
    // A folder without a trailing separator gets a backslash, so "books" and "books\\" both lead
    // to "books\\fonts.ini".
    if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
    const TIniFile ini(dir + "fonts.ini");
    state.schemeName = ini.ReadString("Schemas", "Schema", defaultSchemeName());
    if (state.schemeName.size() > 255) state.schemeName.resize(255);
    state.settingsKey = regKey;
    state.handColor = false;
    // -1 tells takeHandValuesFromScheme that no hand-set value was read; readAppearanceValues
    // overwrites it as soon as Background1Color is found.
    state.textBackground = -1;
}

void readAppearanceValues(AppearanceState& state, const std::string& regKey) {
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(bookKeyPath(regKey))) return;
    // Each integer must be there as a DWORD; the first that is not stops the reading.
    auto integer = [&reg](const char* name, int32_t& to) {
        const std::optional<int32_t> v = reg.ReadInteger(name);
        if (v) to = *v;
        return v.has_value();
    };
    // An empty face keeps the font's face: a font without a face is no font.
    auto face = [&reg](const char* name, AppFont& font) {
        std::string f = reg.ReadString(name);
        if (!f.empty()) font.face = std::move(f);
    };
    int32_t v = 0;
    // Background1Color goes straight into the state, so once it is read takeHandValuesFromScheme
    // leaves every hand-set value alone, even if a later value stops the reading.
    if (!integer("Background1Color", state.textBackground)) return;
    if (!integer("Font1Color", v)) return;
    state.textFont.colour = uint32_t(v);
    face("Font1Name", state.textFont);
    if (!integer("Font1Size", state.textFont.size)) return;
    if (!integer("Background2Color", state.contentsBackground)) return;
    if (!integer("Font2Color", v)) return;
    state.contentsFont.colour = uint32_t(v);
    face("Font2Name", state.contentsFont);
    if (!integer("Font2Size", state.contentsFont.size)) return;
    if (!integer("ShowExResult", state.showExResult)) return;
    if (!integer("Font2Bold", v)) return;
    state.contentsFont.bold = v != 0;
    if (!integer("HandColor", v)) return;
    state.handColor = v != 0;
    if (std::string name = reg.ReadString("Schema"); !name.empty())
        state.schemeName = name.substr(0, 255);
    // Without a SelectColor value the select colour stays entry 13 of the scheme taken so far. The
    // result is not checked because nothing follows it.
    state.selectColor = state.colourEntry(13);
    integer("SelectColor", state.selectColor);
}

void takeHandValuesFromScheme(AppearanceState& state) {
    // Only the -1 left by beginAppearanceReading lets the scheme's values through.
    if (state.textBackground != -1) return;
    state.textBackground = state.schemeTextBackground;
    state.contentsBackground = state.schemeContentsBackground;
    state.textFont = state.schemeTextFont;
    state.contentsFont = state.schemeContentsFont;
    state.selectColor = state.colourEntry(13);
}

bool saveAppearanceValues(const AppearanceState& s) {
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(bookKeyPath(s.settingsKey), true)) return false;
    // The && chain stops at the first write that fails; the values after it are not written.
    return reg.WriteInteger("Background1Color", s.textBackground) &&
           reg.WriteInteger("Font1Color", int32_t(s.textFont.colour)) &&
           reg.WriteString("Font1Name", s.textFont.face) &&
           reg.WriteInteger("Font1Size", s.textFont.size) &&
           reg.WriteInteger("Background2Color", s.contentsBackground) &&
           reg.WriteInteger("Font2Color", int32_t(s.contentsFont.colour)) &&
           reg.WriteString("Font2Name", s.contentsFont.face) &&
           reg.WriteInteger("Font2Size", s.contentsFont.size) &&
           reg.WriteInteger("Font2Bold", s.contentsFont.bold ? 1 : 0) &&
           reg.WriteInteger("ShowExResult", s.showExResult) &&
           reg.WriteInteger("HandColor", s.handColor ? 1 : 0) &&
           reg.WriteString("Schema", s.schemeName) &&
           reg.WriteInteger("SelectColor", s.selectColor);
}

// Size, colour and face always follow the record, but bold is only ever switched on: a record with
// bold 0 leaves a font that an earlier scheme made bold still bold.
void applyFontRecord(AppFont& font, const SchemeFont& record) {
    font.size = record.size;
    font.colour = uint32_t(record.colour);
    if (record.bold) font.bold = true;
    font.face = record.face;
}

void takeScheme(AppearanceState& state, Scheme scheme) {
    applyFontRecord(state.captionFont, scheme.captionFont);
    applyFontRecord(state.activeCaptionFont, scheme.activeCaptionFont);
    applyFontRecord(state.inactiveCaptionFont, scheme.inactiveCaptionFont);
    applyFontRecord(state.schemeTextFont, scheme.textFont);
    applyFontRecord(state.schemeContentsFont, scheme.contentsFont);
    applyFontRecord(state.menuFont, scheme.menuFont);
    state.schemeTextBackground = scheme.textBackground;
    state.schemeContentsBackground = scheme.contentsBackground;
    // Zeroing first means entries past the new count read as 0, so a scheme with 5 colours gives
    // colourEntry(13) == 0, not a value left by the previous scheme.
    state.colourList.fill(0);
    state.colourCount = int(std::min(scheme.colours.size(), state.colourList.size()));
    for (int i = 0; i < state.colourCount; ++i)
        state.colourList[size_t(i)] = scheme.colours[size_t(i)];
    // Moved last because the copy above still reads scheme.colours.
    state.scheme = std::move(scheme);
}

MarkerColours markerColours(const AppearanceState& state, uint32_t background) {
    MarkerColours c;
    c.handMode = state.handColor;
    c.handTextColour = state.textFont.colour;
    c.background = background;
    // Only the first colourCount entries are passed, so the markers see the scheme's own list
    // length, not the zero padding up to 20.
    c.schemeColours.assign(state.colourList.begin(), state.colourList.begin() + state.colourCount);
    return c;
}

uint32_t searchHitColour(const AppearanceState& state) {
    // In scheme mode a scheme with fewer than 13 colours gives 0 here, since takeScheme zeroed the
    // unused entries.
    return uint32_t(state.handColor ? state.selectColor : state.colourEntry(13));
}
