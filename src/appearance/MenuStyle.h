// The drawn menus: every drop-down and pop-up menu of the main window, and its menu bar, in the
// scheme's menu font and colours; and a contents tree without expand buttons in scheme mode.
#pragma once

#include <QProxyStyle>

class TForm1;

// A tree view with this property set to true shows no expand buttons.
inline constexpr char kHideBranchesProperty[] = "hideBranches";

class SkinStyle : public QProxyStyle {
  public:
    SkinStyle();
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// The style the main window's menus, menu bar and contents tree draw with.
SkinStyle* skinStyle();
// Gives every menu of the window (menu bar, its menus and sub-menus, the pop-up menus) and the
// contents tree the skin's style and the menu font.
void installSkinStyle(TForm1& form);
