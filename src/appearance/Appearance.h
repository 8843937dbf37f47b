// The appearance of the main window: the process-wide appearance state, loading a scheme into it
// and into the window's skin, applying the state to the panes, and keeping it under the user
// book key. Other windows read the state through currentAppearance().
#pragma once

#include "appearance/appearancestate.h"

#include <QColor>
#include <QFont>
#include <string>

class TForm1;

// The one appearance state of the run.
AppearanceState& currentAppearance();

// Colour value 0x00BBGGRR (or a system-colour code) as a QColor, and back.
QColor appearanceColour(int32_t colour);
int32_t colourValue(const QColor& colour);
// A kept font as a QFont (face, size in points, bold); its colour is AppFont::colour.
QFont appearanceFont(const AppFont& font);
AppFont keptFont(const QFont& font, uint32_t colour);

// ---- the first book opening (called by the main window's OpenBook) ---------------------------
// Before the machine values: "fonts.ini" of the current folder, the settings key, hand flag off
// and the text background not read.
void appearanceOpeningBegins(const std::string& regKey);
// With the user book key open: its appearance values.
void appearanceOpeningReads(const std::string& regKey);
// After the machine values: the scheme loaded, the appearance applied, the hand-set values taken
// from the scheme when the key held none.
void appearanceOpeningEnds();

// Loads the scheme at path (a reader path): the state's scheme data and the window's skin. A file
// that is missing or damaged is named in a message; the look stays as it was and false returns.
bool loadScheme(const std::string& path);
// "%s\\%s": the scheme folder and the state's scheme name.
std::string schemePath(const std::string& schemeName);
// Sets the panes of the main window from the state (hand-set or scheme colours).
void applyAppearance();
// Writes the state under the settings key (errors are ignored: what failed is not retried).
void saveAppearance();

// The caption strips above the panes: the active look on the pane with the focus.
void paintCaptionStrips(TForm1& form, bool treeActive);

// The "Оформление" command on the main window's menus, pop-up menu and toolbar.
void connectAppearanceCommands(TForm1& form);
