/*
 * Dresses the main window from the loaded scheme, whose pictures are BMP bytes held in strings.
 * Empty strings decode to null images, and those leave labels blank, icons empty or sizes at zero.
 * applySkin starts with the menu bar, then the banner, toolbar and splitter colours, then both
 * edge frames, the tree icons and the backdrop. The tree icons are stored on the form, and
 * showSkinFrames uses them later to switch between scheme mode and hand-set mode.
 */
#include "appearance/Skin.h"

#include "app/Main.h"
#include "appearance/Appearance.h"
#include "appearance/MenuStyle.h"
#include "platform/viewer.h"

#include <QBitmap>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

namespace {

QImage picture(const std::string& bmp) {
    if (bmp.empty()) return {};
    // Qt decodes the bytes as BMP, and undecodable data also gives a null image.
    return QImage::fromData(reinterpret_cast<const uchar*>(bmp.data()), int(bmp.size()), "BMP");
}

// A picture on an edge label: the label takes it stretched; an empty one leaves it blank.
QImage put(QLabel* label, const std::string& bmp) {
    const QImage img = picture(bmp);
    label->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
    label->show();
    return img;
}

// Band heights, and each corner as wide as its picture.
void sizeBands(EdgeFrame& e, int top, int bottom, const QImage& tl, const QImage& tr,
               const QImage& bl, const QImage& br) {
    // The left and right corners take their picture's width, so a missing corner gets width 0.
    e.top->setFixedHeight(top);
    e.bottom->setFixedHeight(bottom);
    e.topLeft->setFixedWidth(tl.width());
    e.topRight->setFixedWidth(tr.width());
    e.bottomLeft->setFixedWidth(bl.width());
    e.bottomRight->setFixedWidth(br.width());
}

// The frame around the viewer: the bands end as high as their right corner.
void pageFrame(EdgeFrame& e, const std::array<std::string, FramePictures>& p) {
    e.left->setFixedWidth(put(e.left, p[FrameLeft]).width());
    e.right->setFixedWidth(put(e.right, p[FrameRight]).width());
    int top = put(e.topEdge, p[FrameTop]).width();
    const QImage tl = put(e.topLeft, p[FrameTopLeft]);
    top = tl.height();
    const QImage tr = put(e.topRight, p[FrameTopRight]);
    top = tr.height();
    int bottom = put(e.bottomEdge, p[FrameBottom]).height();
    const QImage bl = put(e.bottomLeft, p[FrameBottomLeft]);
    bottom = bl.height();
    const QImage br = put(e.bottomRight, p[FrameBottomRight]);
    bottom = br.height();
    sizeBands(e, top, bottom, tl, tr, bl, br);
}

// The frame around the tree: a corner that has a height sets its band's height.
void contentsFrame(EdgeFrame& e, const std::array<std::string, FramePictures>& p) {
    e.left->setFixedWidth(put(e.left, p[FrameLeft]).width());
    e.right->setFixedWidth(put(e.right, p[FrameRight]).width());
    // The band heights start from the edge pictures; a corner with a picture then overrides them.
    int top = put(e.topEdge, p[FrameTop]).height();
    int bottom = put(e.bottomEdge, p[FrameBottom]).height();
    const QImage tl = put(e.topLeft, p[FrameTopLeft]);
    const QImage tr = put(e.topRight, p[FrameTopRight]);
    const QImage bl = put(e.bottomLeft, p[FrameBottomLeft]);
    const QImage br = put(e.bottomRight, p[FrameBottomRight]);
    // The right corner is checked last, so it wins. With a 6-pixel top edge, a 10-pixel left
    // corner and a 12-pixel right corner, the top band is 12 pixels high.
    for (const QImage* c : {&tl, &tr})
        if (c->height() > 0) top = c->height();
    for (const QImage* c : {&bl, &br})
        if (c->height() > 0) bottom = c->height();
    sizeBands(e, top, bottom, tl, tr, bl, br);
}

// A glyph strip of n pictures side by side: the first is the button's face.
QIcon glyphIcon(const std::string& bmp, int glyphCount) {
    QImage img = picture(bmp);
    if (img.isNull()) return {};
    // Only the first glyph is kept. A 64-pixel strip of four glyphs yields its leftmost 16 pixels,
    // and a count of 0 or 1 keeps the whole picture.
    if (glyphCount > 1) img = img.copy(0, 0, img.width() / glyphCount, img.height());
    QPixmap pm = QPixmap::fromImage(img);
    // The bottom-left pixel's colour is the glyph's transparent colour.
    pm.setMask(QBitmap::fromImage(img.createMaskFromColor(img.pixel(0, img.height() - 1))));
    return QIcon(pm);
}

void toolButtons(TForm1& form, const std::vector<SchemeButton>& records) {
    size_t i = 0;
    // Buttons are paired with records in the toolbar's child order, and children that are not tool
    // buttons use up no record. Buttons left over after the last record keep their current look.
    for (QObject* child : form.ToolBar1->children()) {
        auto* b = qobject_cast<QToolButton*>(child);
        if (!b) continue;
        if (i >= records.size()) break;
        const SchemeButton& r = records[i++];
        b->setAutoRaise(r.flat != 0);
        b->setIcon(glyphIcon(r.glyph, r.glyphCount));
        // Mode 1 shows the icon only and mode 2 the text only; every other value shows text under
        // the icon.
        b->setToolButtonStyle(r.displayMode == 1   ? Qt::ToolButtonIconOnly
                              : r.displayMode == 2 ? Qt::ToolButtonTextOnly
                                                   : Qt::ToolButtonTextUnderIcon);
        b->resize(r.width, r.height);
    }
}

void menuBar(TForm1& form, const AppearanceState& s) {
    QMenuBar* bar = form.menuBar();
    const QImage dock = picture(s.scheme.dockPicture);
    QPalette pal = bar->palette();
    if (!dock.isNull()) {
        // A pixmap brush tiles the picture across the whole bar.
        pal.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(dock)));
        // The menu bar's own colour is that of the picture's bottom-left pixel.
        pal.setColor(QPalette::Button, dock.pixelColor(0, dock.height() - 1));
    } else {
        pal.setColor(QPalette::Window, appearanceColour(s.scheme.menuColours[2]));
        pal.setColor(QPalette::Button, appearanceColour(s.scheme.menuColours[2]));
    }
    bar->setPalette(pal);
    bar->setAutoFillBackground(true);
    // The bar is at least as tall as the tallest matched record, or 0 when there are none.
    int height = 0;
    size_t i = 0;
    for (QAction* top : bar->actions()) {
        if (i >= s.scheme.menuButtons.size()) break;
        const SchemeButton& r = s.scheme.menuButtons[i++];
        // Display mode 2 removes the icon, so that entry shows as text only.
        top->setIcon(r.displayMode == 2 ? QIcon() : glyphIcon(r.glyph, r.glyphCount));
        height = std::max(height, int(r.height));
    }
    bar->setMinimumHeight(height);
    // The skin style is installed after the palette and icons have been set.
    installSkinStyle(form);
}

} // namespace

void applySkin(TForm1& form, const AppearanceState& s) {
    const Scheme& k = s.scheme;
    menuBar(form, s);

    const QImage banner = picture(k.banner);
    form.Img1->setPixmap(banner.isNull() ? QPixmap() : QPixmap::fromImage(banner));
    if (!banner.isNull())
        form.Panel5->setStyleSheet(QString()); // the picture replaces the gradient
    // Both heights are clamped, so 5000 becomes 400 and a negative value becomes 0.
    const int bannerHeight = std::clamp(k.bannerHeight, 0, kMaxSchemeBandHeight);
    const int buttonHeight = std::clamp(k.toolbarButtonHeight, 0, kMaxSchemeBandHeight);
    form.Panel5->setFixedHeight(bannerHeight);
    QPalette tb = form.ToolBar1->palette();
    tb.setColor(QPalette::Window, appearanceColour(k.toolbarColour));
    form.ToolBar1->setPalette(tb);
    form.ToolBar1->setAutoFillBackground(true);
    // Panel3 holds the banner and the button row, so it is their sum: 60 + 40 gives 100.
    form.Panel3->setFixedHeight(bannerHeight + buttonHeight);
    toolButtons(form, k.toolButtons);
    // The toolbar is laid out again after the buttons have been resized.
    form.ArrangeToolbar(form.ToolBar1);

    paintCaptionStrips(form, false); // the viewer's strip active until the focus moves
    // The splitter between the panes in the toolbar's colour, not the desktop's.
    QPalette split = form.Splitter1->palette();
    split.setColor(QPalette::Window, appearanceColour(k.toolbarColour));
    split.setColor(QPalette::Button, appearanceColour(k.toolbarColour));
    form.Splitter1->setPalette(split);

    pageFrame(form.TextEdges, k.textFrame);
    contentsFrame(form.KatEdges, k.contentsFrame);

    // Starts from the program's own icons, so a scheme with fewer than seven pictures replaces
    // only the first ones.
    std::array<QIcon, 7> icons = form.ForTree;
    for (size_t i = 0; i < k.treeIcons.size() && i < icons.size(); ++i) {
        const QImage img = picture(k.treeIcons[i]);
        if (img.isNull()) continue; // an empty picture leaves the program's icon
        QPixmap pm = QPixmap::fromImage(img);
        // Tree icons take their transparent colour from the bottom-right pixel, while glyphs use
        // the bottom-left pixel.
        pm.setMask(QBitmap::fromImage(
            img.createMaskFromColor(img.pixel(img.width() - 1, img.height() - 1))));
        icons[i] = QIcon(pm);
    }
    // The icons are always kept on the form, but the tree gets them only in scheme mode;
    // showSkinFrames hands them over when the mode changes.
    form.SchemeIcons = icons;
    if (!s.handColor) form.KatalogFill->setIcons(icons);

    // An empty backdrop gives a null image.
    form.Viewer->setBackdropPicture(picture(k.backdrop));
    form.Katalog->viewport()->update();
}

void showSkinFrames(TForm1& form, bool show) {
    // Only the bands and the side strips are shown or hidden here.
    for (EdgeFrame* e : {&form.KatEdges, &form.TextEdges})
        for (QWidget* w :
             {e->top, e->bottom, static_cast<QWidget*>(e->left), static_cast<QWidget*>(e->right)})
            w->setVisible(show);
    // Scheme colours: icons and no expand buttons anywhere; hand-set: buttons and no icons.
    form.Katalog->setRootIsDecorated(!show);
    // The menu style reads this property to drop the expand buttons that setRootIsDecorated leaves
    // at deeper levels.
    form.Katalog->setProperty(kHideBranchesProperty, show);
    // The icons are set again on each call, so they are current before setShowIcons switches them
    // on or off.
    form.KatalogFill->setIcons(form.SchemeIcons);
    form.KatalogFill->setShowIcons(show);
    form.Katalog->viewport()->update();
}
