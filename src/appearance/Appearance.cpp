/*
 * Holds one appearance state for the whole run and turns it into the main window's look. A first
 * book opening calls Begins, Reads and Ends in that order. These read the values, then load the
 * scheme, install the skin style, apply the state to the panes and take hand-set values from the
 * scheme. Form1 may be null, and each step that touches the window checks it. The state is written
 * back only after an opening has set its settings key.
 */
#include "appearance/Appearance.h"

#include "app/Main.h"
#include "appearance/MenuStyle.h"
#include "appearance/Skin.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QDir>
#include <QLabel>
#include <QTreeWidget>

AppearanceState& currentAppearance() {
    // This is a function-local static, built on first use and shared by every window that asks for
    // it.
    static AppearanceState state;
    return state;
}

QColor appearanceColour(int32_t colour) {
    // The value goes through the same HTML colour text the pages use; QColor parses it after the
    // added '#'.
    return QColor(QStringLiteral("#") + QString::fromStdString(htmlColourText(uint32_t(colour))));
}

int32_t colourValue(const QColor& c) {
    // Red goes in the low byte and blue in bits 16–23, and alpha is dropped. For example,
    // QColor(0x12, 0x34, 0x56) gives 0x00563412.
    return int32_t(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

QFont appearanceFont(const AppFont& font) {
    QFont f(toQString(font.face));
    // A size of 0 or less leaves the face's default point size.
    if (font.size > 0) f.setPointSize(font.size);
    f.setBold(font.bold);
    return f;
}

AppFont keptFont(const QFont& font, uint32_t colour) {
    AppFont f;
    f.face = fromQString(font.family());
    // pointSize() is -1 for a font sized in pixels; it is kept as 0 so that appearanceFont leaves
    // the size alone.
    f.size = font.pointSize() > 0 ? font.pointSize() : 0;
    f.bold = font.bold();
    f.colour = colour;
    return f;
}

void appearanceOpeningBegins(const std::string& regKey) {
    // "fonts.ini" lies in the current folder: the folder of the first book.
    beginAppearanceReading(currentAppearance(), readerPath(QDir::currentPath().toStdString()),
                           regKey);
}

void appearanceOpeningReads(const std::string& regKey) {
    AppearanceState& state = currentAppearance();
    readAppearanceValues(state, regKey);
    // The exercise-result flag reaches the window only when it exists; saveAppearance copies it
    // back from the window.
    if (Form1) Form1->ShowExResult = state.showExResult != 0;
}

void appearanceOpeningEnds() {
    AppearanceState& state = currentAppearance();
    // Without a scheme folder (a window made for a test) the built-in look stays.
    if (!SchemeFolder.empty()) loadScheme(schemePath(state.schemeName));
    if (Form1) installSkinStyle(*Form1);
    applyAppearance();
    takeHandValuesFromScheme(state);
    // firstOpening is cleared only after the hand-set values have been taken from the scheme.
    state.firstOpening = false;
}

std::string schemePath(const std::string& schemeName) {
    // The joined path is not trusted as it stands: loadScheme still confines it to the scheme
    // folder.
    return SchemeFolder + "\\" + schemeName;
}

bool loadScheme(const std::string& path) {
    const std::string caption = w1251("Оформление");
    // A scheme name from the registry or "fonts.ini" never reaches outside the scheme folder.
    const std::string confined = confinedPath(SchemeFolder, path);
    std::string bytes;
    // An empty confined path means the name reached outside the folder. It gets the same message
    // as an unreadable file.
    if (confined.empty() || !readFile(confined, bytes)) {
        messageBox(w1251("Не могу открыть файл схемы оформления ") + path +
                       w1251(". Оформление остается прежним."),
                   caption, MsgIcon::Stop);
        return false;
    }
    Scheme scheme;
    const SchemeStatus status = parseScheme(bytes, scheme);
    if (!status) {
        messageBox(w1251("Файл схемы оформления ") + path + w1251(" поврежден: ") + status.message +
                       w1251(". Оформление остается прежним."),
                   caption, MsgIcon::Stop);
        return false;
    }
    AppearanceState& state = currentAppearance();
    // The state changes only after a successful parse, so a damaged file keeps the old scheme and
    // skin.
    takeScheme(state, std::move(scheme));
    if (Form1) applySkin(*Form1, state);
    return true;
}

void applyAppearance() {
    if (!Form1) return;
    TForm1& form = *Form1;
    const AppearanceState& s = currentAppearance();
    // The hand flag picks the user's fonts and colours over the scheme's. A text background of -1
    // (never set) falls back to the scheme's even in hand mode.
    const bool hand = s.handColor;
    const AppFont& text = hand ? s.textFont : s.schemeTextFont;
    const AppFont& contents = hand ? s.contentsFont : s.schemeContentsFont;
    const QColor textBack =
        appearanceColour(hand ? (s.textBackground == -1 ? s.schemeTextBackground : s.textBackground)
                              : s.schemeTextBackground);
    const QColor contentsBack =
        appearanceColour(hand ? s.contentsBackground : s.schemeContentsBackground);

    form.Viewer->setDefaultColours(textBack, appearanceColour(int32_t(text.colour)));
    // Links the page leaves uncoloured stay readable on a dark background too.
    form.Viewer->setLinkColour(textBack.lightnessF() < 0.4 ? QColor(0x8a, 0xb4, 0xf8)
                                                           : QColor(0x00, 0x00, 0xee));
    QFont viewerFont = appearanceFont(text);
    viewerFont.setBold(false); // the page's own markup decides what is bold
    form.Viewer->setDefaultFontFace(viewerFont);

    form.Katalog->setFont(appearanceFont(contents));
    QPalette tree = form.Katalog->palette();
    tree.setColor(QPalette::Base, contentsBack);
    tree.setColor(QPalette::Window, contentsBack);
    tree.setColor(QPalette::Text, appearanceColour(int32_t(contents.colour)));
    // The whole selected row, its indentation included, in the scheme's selection colours.
    if (s.scheme.treeSelectionBackground > 0)
        for (auto group : {QPalette::Active, QPalette::Inactive})
            tree.setColor(group, QPalette::Highlight,
                          appearanceColour(s.scheme.treeSelectionBackground));
    form.Katalog->setPalette(tree);
    QPalette panel = form.Panel6->palette();
    panel.setColor(QPalette::Window, contentsBack);
    form.Panel6->setPalette(panel);
    // Without auto-fill, Panel6 would not paint its palette's Window colour.
    form.Panel6->setAutoFillBackground(true);

    // The skin frames show only when the scheme's colours are in use.
    showSkinFrames(form, !hand);
    form.KatalogDraw->setSelectionColours(uint32_t(s.scheme.treeSelectionText),
                                          uint32_t(s.scheme.treeSelectionBackground));
    // The marker colours are worked out against the actual text background. ShowPage later
    // refreshes only their background from the viewer.
    form.Colours = markerColours(s, uint32_t(colourValue(textBack)));
    // The viewport is repainted now so that the delegate's new selection colours show at once.
    form.Katalog->viewport()->update();
}

void saveAppearance() {
    AppearanceState& state = currentAppearance();
    // The key stays empty until an opening sets it, so nothing is written before a book was
    // opened.
    if (state.settingsKey.empty()) return; // no book was opened: nothing to keep
    if (Form1) state.showExResult = Form1->ShowExResult ? 1 : 0;
    saveAppearanceValues(state);
}

void paintCaptionStrips(TForm1& form, bool treeActive) {
    const AppearanceState& s = currentAppearance();
    auto paint = [&s](QLabel* label, bool active) {
        const AppFont& kept = active ? s.activeCaptionFont : s.inactiveCaptionFont;
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, appearanceColour(active ? s.scheme.activeCaptionColour
                                                               : s.scheme.inactiveCaptionColour));
        pal.setColor(QPalette::WindowText, appearanceColour(int32_t(kept.colour)));
        label->setPalette(pal);
        QFont f = appearanceFont(kept);
        // The pane with the focus always gets a bold caption, whatever the kept font says.
        if (active) f.setBold(true);
        label->setFont(f);
    };
    paint(form.CaptTree, treeActive);
    paint(form.CaptView, !treeActive);
}
