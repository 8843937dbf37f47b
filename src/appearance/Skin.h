// The main window's skin from the loaded scheme: menu bar, banner, toolbar, caption strips, the
// two frames of eight pictures, tree icons and the backdrop.
#pragma once

struct AppearanceState;
class TForm1;

// The banner and the toolbar's buttons are at most this high each, whatever a scheme file says:
// a damaged height never stretches the window past the screen.
inline constexpr int kMaxSchemeBandHeight = 400;

void applySkin(TForm1& form, const AppearanceState& state);
// Hand-set colours hide the frames and the tree's icons and show its expand buttons; scheme
// colours the other way round.
void showSkinFrames(TForm1& form, bool show);
