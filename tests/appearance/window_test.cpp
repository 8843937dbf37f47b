// The appearance on the main window over the sample book: the scheme at start-up, a damaged
// scheme, the appearance dialogs, saving at close, the drawn menus.
#include "../app/books.h"

#include "app/Main.h"
#include "appearance/Appearance.h"
#include "appearance/MenuStyle.h"
#include "appearance/Params.h"
#include "appearance/Skin.h"
#include "appearance/Srcfontdlg.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "support/messagehook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const QColor kOrangePage(0xff, 0xf8, 0xee); // "апельсин": text background

// A fresh run: the sample book in dir/book, the shipped schemes in its scheme folder.
struct LookRun {
    TempDir dir;
    std::string book;
    std::string regKey;
    explicit LookRun(bool schemes = true) {
        // Counts runs within the process, so each run saves under a registry key of its own and
        // never reads another test's values.
        static int runs = 0;
        regKey = "looks" + std::to_string(++runs); // a user key of its own
        book = installCopy(sampleBook(), dir, regKey);
        const fs::path folder = fs::path(book) / "schema";
        fs::create_directories(folder);
        // With schemes false the folder stays empty, for tests that place their own scheme file
        // there.
        if (schemes)
            for (const auto& e : fs::directory_iterator(fs::path(EBOOK_BINARY_DIR) / "schemes"))
                if (e.path().extension() == ".sch")
                    fs::copy(e.path(), folder / e.path().filename());
        // These are globals read by startIn. Setting them here makes the next start a first
        // opening with the built-in look.
        SchemeFolder = readerPath(folder.string());
        FirstOpening = true;
        currentAppearance() = AppearanceState();
    }
    // Cleared so that later tests do not look into this run's folder once the TempDir removes it.
    ~LookRun() { SchemeFolder.clear(); }
    std::string page() const { return dir.read("book/user/tmp.htm"); }
};

std::string assembled(const TForm1& form) {
    std::string bytes;
    // The page the form assembled, read from its own user folder rather than through run.page().
    readFile(form.UserPath() + "tmp.htm", bytes);
    return bytes;
}

} // namespace

TEST(AppearanceWindow, TheDefaultSchemeDressesTheWindowAtStart) {
    LookRun run;
    auto form = startIn(run.dir);
    // The default scheme's page background.
    EXPECT_EQ(form->Viewer->defaultBackground(), kOrangePage);
    EXPECT_TRUE(form->TextEdges.top->isVisible());
    EXPECT_TRUE(form->KatEdges.left->isVisible());
    EXPECT_GT(form->KatEdges.left->width(), 0);
    // No expand buttons anywhere in the tree in scheme mode.
    EXPECT_FALSE(form->Katalog->rootIsDecorated());
    EXPECT_TRUE(form->Katalog->property(kHideBranchesProperty).toBool());
    // The page's markers take the scheme's colours; marker 0 the page background.
    const std::string page = assembled(*form);
    // No marker is left unreplaced.
    EXPECT_EQ(page.find("$$$"), std::string::npos);
    // In scheme mode the page names test.bmp. In hand mode it does not, as
    // ApplyAndCancelInTheAppearanceDialog shows.
    EXPECT_NE(page.find("test.bmp"), std::string::npos);
    EXPECT_TRUE(form->Viewer->backdropActive());
    // The caption strip of the pane with the focus takes the active look.
    const bool tree = form->Katalog->hasFocus();
    QLabel* active = tree ? form->CaptTree : form->CaptView;
    QLabel* inactive = tree ? form->CaptView : form->CaptTree;
    EXPECT_EQ(active->palette().color(QPalette::Window), QColor(0xb8, 0x50, 0x0a));
    EXPECT_TRUE(active->font().bold());
    EXPECT_EQ(inactive->palette().color(QPalette::Window), QColor(0xf1, 0xd2, 0xb0));
    EXPECT_FALSE(inactive->font().bold());
}

TEST(AppearanceWindow, ADamagedSchemeIsNamedAndTheBuiltInLookStays) {
    LookRun run(false);
    std::string bytes;
    ASSERT_TRUE(readNativeFile(EBOOK_BINARY_DIR "/schemes/апельсин.sch", bytes));
    const fs::path target = fs::path(run.book) / "schema" / "апельсин.sch";
    // Half of the shipped default scheme, written as the only scheme in the folder.
    ASSERT_TRUE(writeNativeFileAtomic(target.string(), bytes.substr(0, bytes.size() / 2)));
    MessageRecorder messages;
    auto form = startIn(run.dir);
    // Start-up shows exactly one message, which names the file and says it is cut short.
    ASSERT_EQ(messages.messages.size(), 1u);
    const std::string text = cp1251ToUtf8(messages.messages[0].text);
    EXPECT_NE(text.find("апельсин.sch"), std::string::npos) << text;
    EXPECT_NE(text.find("обрывается"), std::string::npos) << text;
    // The built-in white background stays in place of the scheme's.
    EXPECT_EQ(form->Viewer->defaultBackground(), QColor(Qt::white));
    EXPECT_TRUE(form->isVisible());

    // A missing scheme is named as well.
    fs::remove(target);
    TFParam dialog(form.get());
    EXPECT_EQ(dialog.Schema->count(), 0); // nothing to choose
    // Loading a scheme that does not exist fails and adds a second message with its name.
    EXPECT_FALSE(loadScheme(schemePath(w1251("нет.sch"))));
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_NE(cp1251ToUtf8(messages.messages[1].text).find("нет.sch"), std::string::npos);
}

TEST(AppearanceWindow, HugeBandHeightsInASchemeKeepTheWindowUsable) {
    LookRun run;
    auto form = startIn(run.dir);
    std::string bytes;
    ASSERT_TRUE(readNativeFile(EBOOK_BINARY_DIR "/schemes/море.sch", bytes));
    Scheme tall;
    ASSERT_TRUE(parseScheme(bytes, tall).ok);
    // The largest int32 heights. Panel3 and the form must stay within small multiples of
    // kMaxSchemeBandHeight.
    tall.bannerHeight = 0x7FFFFFFF;
    tall.toolbarButtonHeight = 0x7FFFFFFF;
    ASSERT_TRUE(writeNativeFileAtomic(run.book + "/schema/tall.sch", writeScheme(tall)));
    ASSERT_TRUE(loadScheme(schemePath("tall.sch")));
    settle();
    EXPECT_LE(form->Panel3->height(), 2 * kMaxSchemeBandHeight);
    EXPECT_LE(form->height(), 4 * kMaxSchemeBandHeight);
}

TEST(AppearanceWindow, ApplyAndCancelInTheAppearanceDialog) {
    LookRun run;
    auto form = startIn(run.dir);
    form->resize(900, 400);
    settle();
    QScrollBar* bar = form->Viewer->verticalScrollBar();
    // Scrolls to the middle, so a rebuild that reset the position would show.
    bar->setValue(bar->maximum() / 2);
    const int scroll = form->Viewer->scrollPosition();

    TFParam dialog(form.get());
    EXPECT_EQ(dialog.Schema->count(), 3);
    EXPECT_EQ(dialog.Schema->currentText(), QStringLiteral("апельсин"));
    // The hand-colour panel stays disabled while a scheme is in use and enables once Hand is
    // clicked.
    EXPECT_FALSE(dialog.Panel1->isEnabled());
    dialog.Hand->click();
    EXPECT_TRUE(dialog.Panel1->isEnabled());
    // Set directly, in place of picking a colour in a dialog.
    dialog.back1 = 0x00FF00;
    dialog.Button3Click(); // "Применить": hand-set colours
    EXPECT_EQ(form->Viewer->defaultBackground(), QColor(0, 255, 0));
    EXPECT_FALSE(form->TextEdges.top->isVisible());
    EXPECT_FALSE(form->KatEdges.left->isVisible());
    EXPECT_TRUE(form->Katalog->rootIsDecorated());
    EXPECT_EQ(assembled(*form).find("test.bmp"), std::string::npos); // the page built anew
    EXPECT_EQ(form->Viewer->scrollPosition(), scroll);

    // Clicking Hand again returns to scheme mode before another scheme is chosen.
    dialog.Hand->click();
    dialog.Schema->setCurrentText(QStringLiteral("ночь"));
    dialog.Button3Click();
    EXPECT_EQ(currentAppearance().schemeName, w1251("ночь.sch"));
    EXPECT_EQ(form->Viewer->defaultBackground(), QColor(0x1e, 0x22, 0x28));

    dialog.Button6Click(); // "Отмена" undoes both
    EXPECT_EQ(dialog.result(), 2);
    const AppearanceState& s = currentAppearance();
    EXPECT_EQ(s.schemeName, w1251("апельсин.sch"));
    EXPECT_FALSE(s.handColor);
    // The background comes back as the default scheme's value.
    EXPECT_EQ(s.textBackground, 0xEEF8FF);
    EXPECT_EQ(form->Viewer->defaultBackground(), kOrangePage);
    EXPECT_TRUE(form->TextEdges.top->isVisible());
    EXPECT_NE(assembled(*form).find("test.bmp"), std::string::npos);
    EXPECT_EQ(form->Viewer->scrollPosition(), scroll);
}

TEST(AppearanceWindow, FontDialogOffersBoldOnlyForTheContents) {
    LookRun run;
    auto form = startIn(run.dir);
    TFParam dialog(form.get());
    bool boldOffered = true;
    // runFontDialog replaces running the font dialog. This hook sets size 16, ticks bold only when
    // it is enabled, and presses BitBtn1, which applies the values.
    TFParam::runFontDialog = [&](QDialog& d) {
        auto& font = static_cast<TFontDlg&>(d);
        boldOffered = font.Bold->isEnabled();
        font.Size->setEditText(QStringLiteral("16"));
        if (boldOffered) font.Bold->setChecked(true);
        font.BitBtn1Click();
        return int(QDialog::Accepted);
    };
    // Button2 edits font1, the body text: bold is not offered and stays off.
    dialog.Button2Click();
    EXPECT_FALSE(boldOffered);
    EXPECT_EQ(dialog.font1.size, 16);
    EXPECT_FALSE(dialog.font1.bold);
    // Button1 edits font2, the contents: bold is offered and taken.
    dialog.Button1Click();
    EXPECT_TRUE(boldOffered);
    EXPECT_TRUE(dialog.font2.bold);
    EXPECT_EQ(dialog.font2.size, 16);

    // Cancel in the font dialog keeps the font as it was.
    TFParam::runFontDialog = [](QDialog& d) {
        static_cast<TFontDlg&>(d).Size->setEditText(QStringLiteral("30"));
        d.reject();
        return int(QDialog::Rejected);
    };
    dialog.Button1Click();
    EXPECT_EQ(dialog.font2.size, 16);
    // The hook is static. Clearing it keeps this test's lambdas, one of which holds references to
    // locals, out of later dialogs.
    TFParam::runFontDialog = nullptr;
}

TEST(AppearanceWindow, ClosingSavesTheAppearanceUnderTheFirstBooksKey) {
    LookRun run;
    auto form = startIn(run.dir);
    // Changed after start, so the saved values must come from the running window.
    currentAppearance().handColor = true;
    form->ShowExResult = true;
    // Closing saves under the key of the first installed book, run.regKey.
    form->close();
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly("SOFTWARE\\talmaran\\" + run.regKey));
    EXPECT_EQ(reg.ReadInteger("HandColor"), 1);
    EXPECT_EQ(reg.ReadInteger("ShowExResult"), 1);
    EXPECT_EQ(reg.ReadInteger("Background1Color"), 0xEEF8FF); // taken from the scheme
    EXPECT_EQ(reg.ReadString("Schema"), w1251("апельсин.sch"));
}

TEST(DrawnMenus, SeparatorLinesAndItemColours) {
    currentAppearance() = AppearanceState(); // the built-in colours
    QMenu menu;
    // The style draws from currentAppearance, which was reset just above to the built-in colours.
    menu.setStyle(skinStyle());
    QAction* copy = menu.addAction(QStringLiteral("&Копировать"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction* sep = menu.addSeparator();
    menu.addAction(QStringLiteral("Выход"));
    menu.adjustSize();
    const QImage img = menu.grab().toImage();
    const QRect r = menu.actionGeometry(sep);
    const QRect item = menu.actionGeometry(copy);
    EXPECT_EQ(r.height(), item.height()); // a separator is measured like any item
    const auto& c = currentAppearance().scheme.separatorColours;
    // The middle of the separator: top plus bottom, over two.
    const int mid = (r.top() + r.top() + r.height()) / 2;
    const int x = r.left() + r.width() / 2;
    // The first line is 2 pixels thick, at mid - 3 and mid - 2, in colour 0. Colour 2 is at mid +
    // 2. mid + 1 shows menu colour 2, the same colour found beside the lines.
    EXPECT_EQ(img.pixelColor(x, mid - 3), appearanceColour(c[0]));
    EXPECT_EQ(img.pixelColor(x, mid - 2), appearanceColour(c[0]));
    EXPECT_EQ(img.pixelColor(x, mid + 2), appearanceColour(c[2]));
    EXPECT_EQ(img.pixelColor(x, mid + 1),
              appearanceColour(currentAppearance().scheme.menuColours[2]));
    // The lines stop 2 pixels before the item's edges.
    EXPECT_EQ(img.pixelColor(r.left() + 1, mid - 3),
              appearanceColour(currentAppearance().scheme.menuColours[2]));
}
