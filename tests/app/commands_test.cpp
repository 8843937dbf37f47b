// The command map: switches by the book's files, the toolbar's arrangement, the contents-panel
// toggle, copy and select all, commands that later parts connect.
#include "app/Main.h"
#include "books.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/viewer.h"
#include "support/messagehook.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Each case removes files from a fresh copy and checks which commands show. The table says: no
// book.txt hides the comfort commands; no allgloss.dat hides pattern search; no gloss.dat hides
// term search; no glossary at all also hides the search separator. The "kovrex_arhiv" key hides
// the info command with every file present.
TEST(Commands, SwitchedByTheBooksFiles) {
    struct Case {
        const char* what;
        // Paths relative to the copy's book folder.
        std::vector<const char*> removed; // files taken out of the book copy
        const char* regKey;
        // Expected visibility of each command group; for info, also the toolbar button's enabled
        // state.
        bool comfort, term, pattern, searchSep, info;
    };
    const Case cases[] = {
        {"every file", {}, "t_all", true, true, true, true, true},
        {"no book.txt", {"book.txt"}, "t_notxt", false, true, true, true, true},
        {"gloss only", {"base/allgloss.dat"}, "t_gloss", true, true, false, true, true},
        {"allgloss only", {"base/gloss.dat"}, "t_allgloss", true, false, true, true, true},
        {"no glossaries",
         {"base/gloss.dat", "base/allgloss.dat"},
         "t_nogloss",
         true,
         false,
         false,
         false,
         true},
        {"archive key", {}, "kovrex_arhiv", true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder and a distinct RegKey per case, so removed files and registry values do not
        // carry over between cases.
        TempDir dir;
        installCopy(sampleBook(), dir, c.regKey);
        for (const char* f : c.removed)
            fs::remove(dir.file(std::string("book/") + f));
        MessageRecorder rec;
        auto form = startIn(dir);
        // An unconnected command stays disabled (see the test below), so InfoService is connected
        // to a no-op to let its state follow the switch alone.
        form->connectCommand(Cmd::InfoService, [] {});
        // Toolbar buttons are checked with isHidden, which reads only the widget's own hide flag,
        // whereas isVisible also depends on the window's parents.
        EXPECT_EQ(!form->ToolbarButton9714->isHidden(), c.comfort);
        EXPECT_EQ(form->MenuComfortEntry->isVisible(), c.comfort);
        EXPECT_EQ(form->MenuComfortSep->isVisible(), c.comfort);
        EXPECT_EQ(form->MenuTermSearch->isVisible(), c.term);
        EXPECT_EQ(form->Pop1TermSearch->isVisible(), c.term);
        EXPECT_EQ(!form->ToolbarButton977->isHidden(), c.pattern);
        EXPECT_EQ(form->MenuPatternSearch->isVisible(), c.pattern);
        EXPECT_EQ(form->MenuSearchSep->isVisible(), c.searchSep);
        EXPECT_EQ(form->MenuInfo->isVisible(), c.info);
        // The info toolbar button is disabled rather than hidden when the command is switched off.
        EXPECT_EQ(form->ToolbarButton9715->isEnabled(), c.info);
    }
}

// The first book's archive key hides info; opening a second book with a different key must apply
// its switches afresh.
TEST(Commands, AnotherBookSwitchesAgain) {
    TempDir a, b;
    installCopy(sampleBook(), a, "kovrex_arhiv");
    const std::string other = installCopy(sampleBook(), b, "t_other");
    // Without allgloss.dat the pattern-search button is hidden, which is how the gap check below
    // is set up.
    fs::remove(b.file("book/base/allgloss.dat"));
    MessageRecorder rec;
    auto form = startIn(a);
    form->connectCommand(Cmd::InfoService, [] {});
    EXPECT_FALSE(form->MenuInfo->isVisible());
    // Measured before the switch, while the pattern button is still shown.
    const int patternWidth = form->ToolbarButton977->width();
    const int contentsSearchX = form->ToolbarButton978->x();

    form->OpenBook(readerPath(other));
    EXPECT_TRUE(form->MenuInfo->isVisible());
    EXPECT_TRUE(form->ToolbarButton9715->isEnabled());
    EXPECT_EQ(form->windowTitle().toStdString(),
              "ИД \"ТАЛЬМАРАН\" Небо над нами. Краткое введение в астрономию");
    EXPECT_EQ(form->RegKey, "t_other");
    // The hidden pattern-search button leaves no gap.
    EXPECT_TRUE(form->ToolbarButton977->isHidden());
    // The next button moves left by exactly the hidden button's width. For example, with a button
    // 24 wide and the next at x 100, it ends at x 76.
    EXPECT_EQ(form->ToolbarButton978->x(), contentsSearchX - patternWidth);
    EXPECT_EQ(form->EbookIni, readerPath(other) + "\\ebook.ini");
    EXPECT_TRUE(rec.messages.empty());
}

TEST(Commands, AFailedOpeningLeavesThemAndThePageAlone) {
    TempDir a, b;
    installCopy(sampleBook(), a, "kovrex_arhiv");
    const std::string other = installCopy(sampleBook(), b, "t_broken");
    // The two-tab line under a top-level line makes the contents fail to load, and the opening is
    // refused with exactly one message.
    b.write("book/base/contents.txt", "a\r\n\t\tb\r\n"); // a depth jump
    MessageRecorder rec;
    auto form = startIn(a);
    form->connectCommand(Cmd::InfoService, [] {});
    // Following a link fills the history, so Back is enabled before the failed opening.
    form->ViewerHotSpotTargetClick("2#");
    ASSERT_TRUE(form->ToolbarButton973->isEnabled());
    const QString caption = form->CaptView->text();
    const std::string page = viewerText(*form);

    form->OpenBook(readerPath(other));
    ASSERT_EQ(rec.messages.size(), 1u);
    // The command switches of the unopened book did not run: the archive key's still hold.
    EXPECT_FALSE(form->MenuInfo->isVisible());
    EXPECT_FALSE(form->ToolbarButton9715->isEnabled());
    EXPECT_EQ(form->CaptView->text(), caption);
    EXPECT_EQ(viewerText(*form), page);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->ToolbarButton973->isEnabled()); // nothing to go back to
}

// Commands with no handler start disabled; the window's own commands start enabled.
TEST(Commands, LaterFeaturesStayDisabledUntilConnected) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_cmds");
    auto form = startIn(dir);
    for (QAction* a : {form->MenuPrint, form->MenuWordSearch, form->Pop1WordSearch,
                       form->MenuBookmarks, form->Pop3AddBookmark, form->MenuAppearance,
                       form->MenuCatalogue, form->Pop4Cart, form->MenuAbout, form->Pop5Start})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QToolButton* b : {form->ToolbarButton976, form->ToolbarButton9710, form->ToolbarButton975,
                           form->ToolbarButton9715})
        EXPECT_FALSE(b->isEnabled()) << b->toolTip().toStdString();
    // What this window does itself works from the start.
    for (QAction* a : {form->MenuCopy, form->MenuSelectAll, form->MenuExit, form->MenuExpand,
                       form->Pop2Expand, form->MenuHelpContents})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();

    int runs = 0;
    // One connection enables the menu item, the popup item and the toolbar button together, and
    // each of them runs the same callback, hence three runs.
    form->connectCommand(Cmd::WordSearch, [&] { ++runs; });
    EXPECT_TRUE(form->MenuWordSearch->isEnabled());
    EXPECT_TRUE(form->ToolbarButton976->isEnabled());
    form->MenuWordSearch->trigger();
    form->Pop1WordSearch->trigger();
    form->ToolbarButton976->click();
    EXPECT_EQ(runs, 3);
}

TEST(Commands, ContentsPanelToggleAndSplitterMinimum) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_panel");
    auto form = startIn(dir);
    EXPECT_FALSE(form->ToolbarButton971->isHidden());
    EXPECT_TRUE(form->ToolbarButton9716->isHidden());
    const int showX = form->ToolbarButton9717->x();

    // Collapsing narrows the tree panel to 2 pixels and swaps the hide button 971 for the show
    // button 9716 at x 0; the button after them keeps its place.
    form->ToolButton1Click();
    EXPECT_EQ(form->PanelTree->width(), 2);
    EXPECT_TRUE(form->ToolbarButton971->isHidden());
    EXPECT_FALSE(form->ToolbarButton9716->isHidden());
    EXPECT_EQ(form->ToolbarButton9716->x(), 0);
    EXPECT_EQ(form->ToolbarButton9717->x(), showX);

    form->ToolButton1Click();
    // The second toggle reopens the panel at its full 250 pixels.
    EXPECT_EQ(form->PanelTree->width(), 250);

    // A drag to 1 pixel stops at 2; the toggle then opens the panel, since 2 is below 3.
    form->Splitter1->setSizes({1, 900});
    EXPECT_EQ(form->PanelTree->width(), 2);
    form->ToolButton1Click();
    EXPECT_EQ(form->PanelTree->width(), 250);
    EXPECT_FALSE(form->ToolbarButton971->isHidden());
}

TEST(Commands, CopySelectAllAndTheirKeys) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_copy");
    auto form = startIn(dir);
    // These two handlers, run in this order, leave the whole plain text of the page on the
    // clipboard.
    form->Dsltkbnmdct1Click();
    form->N8Click();
    const QString page = form->Viewer->toPlainText();
    EXPECT_EQ(QApplication::clipboard()->text(), page);

    // Cleared so that the later non-empty check can only pass through Ctrl+C.
    QApplication::clipboard()->clear();
    form->Viewer->moveCursor(QTextCursor::Start);
    form->Viewer->setFocus();
    QTest::keyClick(form->Viewer, Qt::Key_A, Qt::ControlModifier);
    // selectedText turns line breaks into paragraph separators of the same length, so only the
    // lengths are compared.
    EXPECT_EQ(form->Viewer->textCursor().selectedText().size(), page.size());
    QTest::keyClick(form->Viewer, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
}

TEST(Commands, CaptionStripsFollowTheFocus) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_focus");
    auto form = startIn(dir);
    // The window is activated first, since focus changes in an inactive window may deliver no
    // focus events; settle then lets the caption strips restyle.
    form->activateWindow();
    form->Katalog->setFocus();
    settle();
    ASSERT_TRUE(form->Katalog->hasFocus());
    EXPECT_TRUE(form->CaptTree->font().bold());
    EXPECT_FALSE(form->CaptView->font().bold());
    form->Viewer->setFocus();
    settle();
    EXPECT_FALSE(form->CaptTree->font().bold());
    EXPECT_TRUE(form->CaptView->font().bold());
}
