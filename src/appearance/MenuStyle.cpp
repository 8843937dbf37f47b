/*
 * Paints menus, the menu bar and the contents tree from the current scheme's colours and menu font
 * through one proxy style. The style is made once and installed on the menu bar, on the menus that
 * exist at that moment and on the tree; menus made later need another installSkinStyle call. Item
 * sizes come from the menu geometry helpers, and the caption and shortcut are split the same way
 * as when drawing. Colours are read from the state on every paint, so a newly loaded scheme shows
 * at the next repaint.
 */
#include "appearance/MenuStyle.h"

#include "app/Main.h"
#include "appearance/Appearance.h"
#include "appearance/menugeometry.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTreeWidget>

namespace {

// menuColours is read as selected background, selected text, background and text. separator is
// indexed by each SeparatorLine's colour.
struct MenuLook {
    QFont font;
    QColor selectedBack, selectedText, back, text;
    std::array<QColor, 3> separator;
};

MenuLook menuLook() {
    const AppearanceState& s = currentAppearance();
    const auto& c = s.scheme.menuColours;
    return {appearanceFont(s.menuFont),
            appearanceColour(c[0]),
            appearanceColour(c[1]),
            appearanceColour(c[2]),
            appearanceColour(c[3]),
            {appearanceColour(s.scheme.separatorColours[0]),
             appearanceColour(s.scheme.separatorColours[1]),
             appearanceColour(s.scheme.separatorColours[2])}};
}

// The caption without its "&" characters and the shortcut's display text.
void splitItemText(const QString& text, QString& caption, QString& shortcut) {
    // The text after the first tab is the shortcut. For example, "&Open\tCtrl+O" gives the caption
    // "Open" and the shortcut "Ctrl+O".
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    caption = tab < 0 ? text : text.left(tab);
    shortcut = tab < 0 ? QString() : text.mid(tab + 1);
    caption.remove(QLatin1Char('&'));
}

QColor blend(const QColor& a, const QColor& b) {
    // Each channel is averaged, which is how disabled text is dimmed. For example, black text on
    // white gives (127,127,127).
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

} // namespace

// The base is a new instance of the application's current style, found by name, which the proxy
// then owns.
SkinStyle::SkinStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

SkinStyle* skinStyle() {
    static SkinStyle* style = [] {
        auto* s = new SkinStyle;
        // The static pointer is made once. It is parented to the application, so it is freed with
        // it.
        s->setParent(qApp); // goes with the application
        return s;
    }();
    return style;
}

void installSkinStyle(TForm1& form) {
    SkinStyle* style = skinStyle();
    const QFont font = appearanceFont(currentAppearance().menuFont);
    QMenuBar* bar = form.menuBar();
    bar->setStyle(style);
    bar->setFont(font);
    // Only menus that exist at this moment are restyled, which is why the appearance command
    // connects last.
    for (QMenu* menu : form.findChildren<QMenu*>()) {
        menu->setStyle(style);
        menu->setFont(font);
    }
    form.Katalog->setStyle(style);
}

int SkinStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
    switch (metric) {
    // The margins are zero, and the panel width of 1 matches the one-pixel border drawn for the
    // menu frame.
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth:
        return 0;
    case PM_MenuPanelWidth:
        return 1;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize SkinStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // With no menu face set, the item's own font measures the text; otherwise the scheme's menu
    // font does.
    const QFontMetrics fm(currentAppearance().menuFont.face.empty()
                              ? item->font
                              : appearanceFont(currentAppearance().menuFont));
    QString caption, shortcut;
    splitItemText(item->text, caption, shortcut);
    // A separator is measured as a single "-".
    if (item->menuItemType == QStyleOptionMenuItem::Separator) caption = QStringLiteral("-");
    const int width =
        menuItemWidth(fm.horizontalAdvance(caption),
                      shortcut.isEmpty() ? 0 : fm.horizontalAdvance(QLatin1Char('\t') + shortcut),
                      !shortcut.isEmpty(), item->menuItemType == QStyleOptionMenuItem::SubMenu);
    // The height comes from the bounding box of "HHH" through menuItemHeight, so it does not
    // depend on the caption.
    return {width, menuItemHeight(fm.boundingRect(QStringLiteral("HHH")).height())};
}

void SkinStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Any element other than these four, or an option that is not a menu item, is drawn by the
    // base style.
    if (!item || (element != CE_MenuItem && element != CE_MenuBarItem &&
                  element != CE_MenuBarEmptyArea && element != CE_MenuEmptyArea)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const MenuLook look = menuLook();
    const QRect r = option->rect;
    painter->save();
    // An empty menu area takes the scheme background, while an empty bar area keeps the bar's
    // palette.
    if (element == CE_MenuBarEmptyArea || element == CE_MenuEmptyArea) {
        painter->fillRect(r, element == CE_MenuEmptyArea ? QBrush(look.back)
                                                         : option->palette.brush(QPalette::Window));
        painter->restore();
        return;
    }
    const bool selected =
        (option->state & State_Selected) &&
        (element == CE_MenuItem || (option->state & (State_Sunken | State_Selected)));
    painter->setFont(look.font);
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->fillRect(r, look.back);
        // Each separator line spans from 2 pixels inside the left edge to 2 pixels inside the
        // right edge, in its own colour.
        for (const SeparatorLine& line : separatorLines(r.top(), r.top() + r.height())) {
            painter->fillRect(
                QRect(QPoint(r.left() + 2, line.y),
                      QPoint(r.left() + r.width() - 2 - 1, line.y + line.thickness - 1)),
                look.separator[size_t(line.colour)]);
        }
        painter->restore();
        return;
    }
    QString caption, shortcut;
    splitItemText(item->text, caption, shortcut);
    // An unselected bar item keeps the bar's palette. Selected bar items and all menu items use
    // the scheme colours.
    if (element == CE_MenuBarItem && !selected)
        painter->fillRect(r, option->palette.brush(QPalette::Window));
    else
        painter->fillRect(r, selected ? look.selectedBack : look.back);
    QColor text = selected ? look.selectedText : look.text;
    // Disabled text is drawn halfway between its own colour and the background under it.
    if (!(option->state & State_Enabled))
        text = blend(text, selected ? look.selectedBack : look.back);
    painter->setPen(text);
    const QFontMetrics fm(look.font);
    const int baseline = menuTextY(r.top()) + fm.ascent();
    if (element == CE_MenuBarItem) {
        // Bar items draw the full text centred, with the mnemonic underlined. Menu items draw the
        // stripped caption on a baseline.
        painter->drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, item->text);
        painter->restore();
        return;
    }
    painter->drawText(menuCaptionX(r.left()), baseline, caption);
    if (!shortcut.isEmpty())
        painter->drawText(menuShortcutX(r.left() + r.width(), fm.horizontalAdvance(shortcut)),
                          baseline, shortcut);
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption arrow(*option);
        // The arrow sits in a 12-pixel box starting 16 pixels from the right edge. It takes the
        // text colour, so it follows the selected and disabled looks.
        arrow.rect = QRect(r.right() - 16, r.top(), 12, r.height());
        arrow.palette.setColor(QPalette::ButtonText, text);
        arrow.palette.setColor(QPalette::WindowText, text);
        arrow.palette.setColor(QPalette::Text, text);
        QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    painter->restore();
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    // Trees that carry kHideBranchesProperty get no branch lines or expand indicators.
    if (element == PE_IndicatorBranch && widget && widget->property(kHideBranchesProperty).toBool())
        return;
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        const MenuLook look = menuLook();
        // Only the panel is filled. Both the panel and the frame get a one-pixel border in the
        // first separator colour.
        if (element == PE_PanelMenu) painter->fillRect(option->rect, look.back);
        painter->save();
        painter->setPen(look.separator[0]);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
