// Where the drawn menus put things: an item's size and the three lines of a separator. Plain
// arithmetic shared by the menu style and its tests.
#pragma once

#include <array>

// One horizontal line of a separator, from left + 2 to right - 2.
struct SeparatorLine {
    int y;
    int thickness; // pixels
    int colour;    // 0 upper, 1 middle, 2 lower separator colour
};

// The lines of a separator filling the rows top..bottom: at mid - 3 (2 pixels), mid - 1 (3
// pixels) and mid + 2 (1 pixel), where mid = (top + bottom) / 2 rounded towards zero.
inline std::array<SeparatorLine, 3> separatorLines(int top, int bottom) {
    const int mid = (top + bottom) / 2;
    return {{{mid - 3, 2, 0}, {mid - 1, 3, 1}, {mid + 2, 1, 2}}};
}

// An item's width: its caption + 4; with a shortcut, the width of a tab and the shortcut's text
// + 20 more; with sub-items 20 more. Its height: the height of "HHH" + 4.
inline int menuItemWidth(int captionWidth, int tabShortcutWidth, bool hasShortcut,
                         bool hasSubmenu) {
    return captionWidth + 4 + (hasShortcut ? tabShortcutWidth + 20 : 0) + (hasSubmenu ? 20 : 0);
}
inline int menuItemHeight(int hhhHeight) {
    return hhhHeight + 4;
}
// The caption starts at (left + 4, top + 2); the shortcut text ends 4 pixels before the right.
inline int menuCaptionX(int left) {
    return left + 4;
}
inline int menuTextY(int top) {
    return top + 2;
}
inline int menuShortcutX(int right, int shortcutWidth) {
    return right - shortcutWidth - 4;
}
