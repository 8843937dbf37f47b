// The appearance state: its reading order under the user book key, saving, "fonts.ini", the
// colours of page markers and search hits, the fonts a scheme sets, the separator lines.
#include "appearance/appearancestate.h"
#include "appearance/menugeometry.h"

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

namespace {

// The registry path where the settings name "statebook" is kept. Tests write values here directly
// for readAppearanceValues to find.
const std::string kKey = "SOFTWARE\\talmaran\\statebook";

// A scheme with distinct fonts and backgrounds and a colour list of n entries (entry k = k).
Scheme schemeWith(int n) {
    Scheme s;
    s.textFont = {14, 0x111111, 0, "Liberation Serif"};
    s.contentsFont = {11, 0x222222, 1, "Liberation Sans"};
    s.textBackground = 0x333333;
    s.contentsBackground = 0x444444;
    // Entry k holds k, so a marker's colour equals its own number.
    for (int k = 1; k <= n; ++k)
        s.colours.push_back(k);
    return s;
}

} // namespace

TEST(AppearanceValues, AFreshKeyTakesTheSchemesValues) {
    TempRegistry reg;
    AppearanceState s;
    beginAppearanceReading(s, reg.dir(), "statebook");
    EXPECT_EQ(s.schemeName, w1251("апельсин.sch")); // no "fonts.ini"
    readAppearanceValues(s, "statebook");           // no key at all
    // The scheme must be taken first. takeHandValuesFromScheme then copies its fonts and
    // backgrounds, because no values were read.
    takeScheme(s, schemeWith(13));
    takeHandValuesFromScheme(s);
    EXPECT_FALSE(s.handColor);
    EXPECT_EQ(s.textBackground, 0x333333);
    EXPECT_EQ(s.contentsBackground, 0x444444);
    EXPECT_EQ(s.textFont.face, "Liberation Serif");
    EXPECT_EQ(s.textFont.size, 14);
    EXPECT_TRUE(s.contentsFont.bold);
    // The last entry of the 13-entry list.
    EXPECT_EQ(s.selectColor, 13);
}

TEST(AppearanceValues, ReadingStopsAtTheFirstIntegerThatIsNotADword) {
    struct Case {
        const char* what;
        std::function<void(TRegistry&)> fill;
        int32_t textBackground, textColour, contentsBackground;
        bool hand;
    };
    // Values are read in a fixed order, Background1Color through HandColor. The first missing or
    // string value ends the reading, and values read before it stay. The defaults are text colour
    // 0, contents background 0xFFFFFF, size 10 and no hand colours.
    const Case cases[] = {
        {"Background1Color without Font1Color",
         [](TRegistry& r) {
             r.WriteInteger("Background1Color", 0x010203);
             r.WriteInteger("Font1Size", 30); // after the gap: never read
             r.WriteInteger("HandColor", 1);
         },
         0x010203, 0, 0xFFFFFF, false},
        {"Font1Color stored as a string",
         [](TRegistry& r) {
             r.WriteInteger("Background1Color", 7);
             r.WriteString("Font1Color", "255");
             r.WriteInteger("HandColor", 1);
         },
         7, 0, 0xFFFFFF, false},
        {"all up to HandColor",
         [](TRegistry& r) {
             r.WriteInteger("Background1Color", 7);
             r.WriteInteger("Font1Color", 8);
             r.WriteInteger("Font1Size", 9);
             r.WriteInteger("Background2Color", 10);
             r.WriteInteger("Font2Color", 11);
             r.WriteInteger("Font2Size", 12);
             r.WriteInteger("ShowExResult", 1);
             r.WriteInteger("Font2Bold", 0);
             r.WriteInteger("HandColor", 1);
         },
         7, 8, 10, true},
        {"Font2Size missing: nothing after it is read",
         [](TRegistry& r) {
             r.WriteInteger("Background1Color", 7);
             r.WriteInteger("Font1Color", 8);
             r.WriteInteger("Font1Size", 10);
             r.WriteInteger("Background2Color", 10);
             r.WriteInteger("Font2Color", 11);
             r.WriteInteger("ShowExResult", 1);
             r.WriteInteger("Font2Bold", 1);
             r.WriteInteger("HandColor", 1);
         },
         7, 8, 10, false},
    };
    for (const Case& c : cases) {
        TempRegistry reg;
        TRegistry r(HKEY_CURRENT_USER);
        // Created writable so that fill can write the case's values.
        ASSERT_TRUE(r.OpenKey(kKey, true));
        c.fill(r);
        AppearanceState s;
        beginAppearanceReading(s, reg.dir(), "statebook");
        readAppearanceValues(s, "statebook");
        EXPECT_EQ(s.textBackground, c.textBackground) << c.what;
        EXPECT_EQ(s.textFont.colour, uint32_t(c.textColour)) << c.what;
        EXPECT_EQ(s.contentsBackground, c.contentsBackground) << c.what;
        EXPECT_EQ(s.handColor, c.hand) << c.what;
        // Only the third case reads Font1Size 9. The fourth writes 10, which equals the default.
        EXPECT_EQ(s.textFont.size, c.hand ? 9 : 10) << c.what;
    }
}

TEST(AppearanceValues, SavedValuesReadBackAndBoldFollowsFont2Bold) {
    TempRegistry reg;
    // Both settings, because contents bold travels as Font2Bold.
    for (bool bold : {true, false}) {
        AppearanceState s;
        s.settingsKey = "statebook";
        s.handColor = true;
        s.textFont = {w1251("Тимес"), 13, 0x0A0B0C, false};
        s.textBackground = 0x0D0E0F;
        s.contentsFont = {"Arial", 11, 0x010101, bold};
        s.contentsBackground = 0x020202;
        s.selectColor = 0x030303;
        s.schemeName = w1251("море.sch");
        s.showExResult = 1;
        // Writes under settingsKey, the same key the reading below uses.
        ASSERT_TRUE(saveAppearanceValues(s));
        AppearanceState back;
        // The scheme's fonts differ from the saved ones. If the read values were ignored,
        // takeHandValuesFromScheme would visibly overwrite them.
        takeScheme(back, schemeWith(13));
        beginAppearanceReading(back, reg.dir(), "statebook");
        readAppearanceValues(back, "statebook");
        takeHandValuesFromScheme(back); // values were read: nothing taken from the scheme
        EXPECT_EQ(back.textFont, s.textFont);
        EXPECT_EQ(back.contentsFont, s.contentsFont);
        EXPECT_EQ(back.textBackground, s.textBackground);
        EXPECT_EQ(back.contentsBackground, s.contentsBackground);
        EXPECT_EQ(back.selectColor, s.selectColor);
        EXPECT_EQ(back.schemeName, s.schemeName);
        EXPECT_EQ(back.showExResult, 1);
        EXPECT_TRUE(back.handColor);
    }
}

TEST(AppearanceValues, SelectColorMissingTakesColour13OfTheListThen) {
    TempRegistry reg;
    TRegistry r(HKEY_CURRENT_USER);
    ASSERT_TRUE(r.OpenKey(kKey, true));
    for (const char* name : {"Background1Color", "Font1Color", "Font1Size", "Background2Color",
                             "Font2Color", "Font2Size", "ShowExResult", "Font2Bold", "HandColor"})
        r.WriteInteger(name, 1);
    AppearanceState s;
    takeScheme(s, schemeWith(13));
    beginAppearanceReading(s, reg.dir(), "statebook");
    readAppearanceValues(s, "statebook");
    // The missing selectColor then comes from entry 13 of the scheme taken earlier.
    EXPECT_EQ(s.selectColor, 13);
}

TEST(AppearanceValues, FontsIniNamesTheScheme) {
    TempRegistry reg;
    TempDir dir;
    // fonts.ini names the scheme in its [Schemas] section, with CRLF line ends and w1251 text.
    dir.write("fonts.ini", w1251("[Schemas]\r\nSchema=ночь.sch\r\n"));
    AppearanceState s;
    beginAppearanceReading(s, readerPath(dir.path()), "statebook");
    EXPECT_EQ(s.schemeName, w1251("ночь.sch"));
    EXPECT_EQ(s.settingsKey, "statebook");
    // Beginning the reading sets only the scheme name and the key. Colours stay at -1 until values
    // are read.
    EXPECT_EQ(s.textBackground, -1);
}

TEST(SchemeFonts, ASchemeAddsBoldButNeverTakesItAway) {
    AppearanceState s;
    Scheme bold = schemeWith(0);
    bold.contentsFont.bold = 1;
    // Bold is OR-ed into schemeContentsFont: a later plain scheme leaves it set but replaces the
    // face.
    takeScheme(s, bold);
    EXPECT_TRUE(s.schemeContentsFont.bold);
    Scheme plain = schemeWith(0);
    plain.contentsFont.bold = 0;
    plain.contentsFont.face = "Other";
    takeScheme(s, plain);
    EXPECT_TRUE(s.schemeContentsFont.bold);
    EXPECT_EQ(s.schemeContentsFont.face, "Other");
}

TEST(MarkerColours, NumberingAgainstTheListLength) {
    AppearanceState s;
    takeScheme(s, schemeWith(13));
    // The background passed here is what marker 0 gets.
    const MarkerColours scheme = markerColours(s, 0xABCDEF);
    EXPECT_EQ(markerColour(scheme, 0), 0xABCDEFu); // the viewer's background
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(markerColour(scheme, n), uint32_t(n)) << n;
    EXPECT_EQ(markerColour(scheme, 13), 0u); // entry N is never selected
    EXPECT_EQ(markerColour(scheme, -5), 0u);
    EXPECT_EQ(searchHitColour(s), 13u); // but it marks the search hits
    // Colours are written low byte first: 0xABCDEF becomes #efcdab, and entry 12, holding 12,
    // becomes #0c0000. "$$$x" counts as marker 0.
    EXPECT_EQ(substituteColourMarkers("a$$$x $$$-5 $$$12", scheme), "a#efcdabx #000000-5 #0c0000");

    takeScheme(s, schemeWith(5)); // a shorter list: colour 13 is no longer there
    EXPECT_EQ(markerColour(markerColours(s, 0), 5), 0u);
    EXPECT_EQ(searchHitColour(s), 0u);

    // With hand colours, every marker, even one out of range, takes the text colour, and search
    // hits take selectColor.
    s.handColor = true;
    s.textFont.colour = 0x00FF00;
    s.selectColor = 0x0000FF;
    const MarkerColours hand = markerColours(s, 0xFFFFFF);
    for (int n : {0, 1, 13, 99})
        EXPECT_EQ(markerColour(hand, n), 0x00FF00u) << n;
    EXPECT_EQ(searchHitColour(s), 0x0000FFu);
}

TEST(MenuGeometry, SeparatorLinesAndItemPlaces) {
    // The middle of 0 and 20 is 10. The three lines start 3 above, 1 above and 2 below it.
    const auto lines = separatorLines(0, 20);
    EXPECT_EQ(lines[0].y, 7);
    EXPECT_EQ(lines[0].thickness, 2);
    EXPECT_EQ(lines[1].y, 9);
    EXPECT_EQ(lines[1].thickness, 3);
    EXPECT_EQ(lines[2].y, 12);
    EXPECT_EQ(lines[2].thickness, 1);
    // With top -3 and bottom 0, C++ truncates (-3 + 0) / 2 to -1, and the first line starts at -1
    // - 3 = -4.
    EXPECT_EQ(separatorLines(-3, 0)[0].y, -4); // mid rounds towards zero: -1, not -2
    EXPECT_EQ(menuItemWidth(50, 30, true, false), 50 + 4 + 30 + 20);
    EXPECT_EQ(menuItemWidth(50, 0, false, true), 74);
    EXPECT_EQ(menuItemHeight(16), 20);
    // These expectations match 10 + 4 for the caption and 200 - 40 - 4 for the shortcut.
    EXPECT_EQ(menuCaptionX(10), 14);
    EXPECT_EQ(menuShortcutX(200, 40), 156);
}
