// The help commands and F1: the reader's guide (samples/guide, built by bookmake) opened in a
// reader of its own at the section of the window part in focus, and the reader that shows it.
#include "app/Main.h"
#include "appearance/Params.h"
#include "books.h"
#include "export/ExportCommands.h"
#include "platform/help.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "search/Fnddlg.h"
#include "search/SearchCommands.h"
#include "search/Srcword.h"
#include "shop/Kart.h"
#include "shop/Spisproddn.h"
#include "shop/Srcfk.h"
#include "shop/Srcgtpass.h"
#include "shop/Srclistprod.h"
#include "shop/Srcrubs.h"
#include "support/messagehook.h"

#include <QAbstractPrintDialog>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct ShellCalls {
    std::vector<ShellCall> calls;
    ShellHook previous;
    ShellCalls() {
        previous = setShellHook([this](const ShellCall& c) {
            calls.push_back(c);
            return true;
        });
    }
    ~ShellCalls() { setShellHook(previous); }
    // The request of the one reader started since the last look.
    std::string request() {
        if (calls.size() != 1) return "calls: " + std::to_string(calls.size());
        const ShellCall c = calls.front();
        calls.clear();
        return c.env.size() == 1 ? c.env.front() : "env: " + std::to_string(c.env.size());
    }
};

// F1 pressed on a part, the way a user presses it (after the part got the focus).
void pressF1(QWidget* part) {
    part->activateWindow();
    part->setFocus();
    QTest::keyClick(part, Qt::Key_F1);
}

std::string helpEnv(const char* request) {
    return std::string(kHelpRequestVariable) + "=" + request;
}

} // namespace

TEST(Help, WithoutTheGuideTheMessageNamesItsFolderNatively) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_help_none");
    auto form = startIn(dir);
    MessageRecorder rec;
    ShellCalls shell;
    form->MenuHelpContents->trigger();
    form->MenuHelpSearch->trigger();
    pressF1(form->Viewer);
    EXPECT_TRUE(shell.calls.empty());
    ASSERT_EQ(rec.messages.size(), 3u);
    for (const MessageRecord& m : rec.messages) {
        EXPECT_NE(m.text.find(dir.file("book/guide")), std::string::npos) << cp1251ToUtf8(m.text);
        EXPECT_EQ(m.text.find('\\'), std::string::npos) << cp1251ToUtf8(m.text);
    }
}

TEST(Help, CommandsAndF1OpenTheGuideAtTheSectionOfThePartInFocus) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_help");
    installCopy(guideBook(), dir, "t_help_guide", "book/guide");
    auto form = startIn(dir);
    connectExportCommands(*form);
    MessageRecorder rec;
    ShellCalls shell;

    // The reader itself, on the guide, with the scheme folder this one has.
    form->MenuHelpContents->trigger();
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].kind, ShellCall::Start);
    EXPECT_EQ(shell.calls[0].target,
              readerPath(QCoreApplication::applicationFilePath().toStdString()));
    EXPECT_EQ(shell.calls[0].args, std::vector<std::string>{SchemeFolder});
    EXPECT_EQ(shell.calls[0].workDir, WorkFolder + "\\guide\\");
    EXPECT_EQ(shell.request(), helpEnv("contents"));
    form->MenuHelpSearch->trigger();
    EXPECT_EQ(shell.request(), helpEnv("search"));

    pressF1(form->Katalog);
    EXPECT_EQ(shell.request(), helpEnv("60"));
    pressF1(form->Viewer);
    EXPECT_EQ(shell.request(), helpEnv("70"));
    pressF1(form->ToolbarButton979); // a part without a context of its own: the contents
    EXPECT_EQ(shell.request(), helpEnv("contents"));

    form->Pop1FindInPage->trigger();
    auto* find = form->findChild<TKontFnd*>();
    ASSERT_NE(find, nullptr);
    pressF1(find->FndTxt);
    EXPECT_EQ(shell.request(), helpEnv("100"));
    find->close();

    // A modal dialog: the print dialog.
    bool printed = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QAbstractPrintDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        printed = true;
        QWidget* part = d->focusWidget() ? d->focusWidget() : d;
        QTest::keyClick(part, Qt::Key_F1);
        d->reject();
    });
    form->MenuPrint->trigger();
    ASSERT_TRUE(printed);
    EXPECT_EQ(shell.request(), helpEnv("230"));

    // The appearance dialog and the shop's windows (the settings dialog, also 130, loads the
    // settings modally as it is made, so it is left out here).
    struct Window {
        const char* request;
        std::function<QDialog*()> make;
    } windows[] = {
        {"120", [&] { return new TFParam(form.get()); }},
        {"130", [&] { return new TPsForm(form.get()); }},
        {"130", [&] { return new TSpisProd(form.get(), std::string()); }},
        {"130", [&] { return new TSpisProdDn(form.get()); }},
        {"150", [&] { return new TRubs(form.get()); }},
        {"160", [&] { return new TFiltrKnig(form.get()); }},
        {"220", [&] { return new TKart(form.get(), {}, {}, std::string()); }},
    };
    for (const Window& w : windows) {
        std::unique_ptr<QDialog> d(w.make());
        d->show();
        QTest::qWaitForWindowExposed(d.get());
        QWidget* part = d->focusWidget() ? d->focusWidget() : d.get();
        pressF1(part);
        EXPECT_EQ(shell.request(), helpEnv(w.request)) << d->objectName().toStdString();
    }
    // The shop's windows made without a shop may say so; the help itself said nothing.
    for (const MessageRecord& m : rec.messages)
        EXPECT_NE(m.caption, w1251("Помощь")) << cp1251ToUtf8(m.text);
}

TEST(Help, TheGuidesReaderOpensAtTheSectionAndStaysWithIt) {
    TempDir dir;
    installCopy(guideBook(), dir, "t_guide");
    auto form = startIn(dir);
    connectSearchCommands(*form);
    MessageRecorder rec;
    ShellCalls shell;
    auto shown = [&] {
        return form->Book.contents().entries[size_t(form->Book.currentEntry)].caption;
    };

    form->openGuideAt("70");
    EXPECT_EQ(cp1251ToUtf8(shown()), "Страница книги");
    EXPECT_EQ(KatalogFiller::indexOf(form->Katalog->currentItem()), form->Book.currentEntry);
    EXPECT_NE(viewerText(*form).find("Страница прокручивается"), std::string::npos);
    // At the section's heading, not three lines below it.
    const QTextCursor heading = form->Viewer->document()->find(QStringLiteral("Страница книги"));
    ASSERT_FALSE(heading.isNull());
    EXPECT_TRUE(form->Viewer->viewport()->rect().contains(form->Viewer->cursorRect(heading)));

    // F1 in the guide's own window goes to the section there, no other reader is started.
    pressF1(form->Katalog);
    EXPECT_EQ(cp1251ToUtf8(shown()), "Оглавление");
    form->MenuHelpContents->trigger();
    EXPECT_EQ(form->Book.currentEntry, 0);
    form->openGuideAt("230");
    EXPECT_EQ(cp1251ToUtf8(shown()), "Печать");
    form->openGuideAt("999"); // no section: the contents
    EXPECT_EQ(form->Book.currentEntry, 0);
    EXPECT_TRUE(shell.calls.empty());

    // "Поиск справки" opens the word search over the guide.
    // The dialog comes once the window is on screen: looked for until it is there.
    bool searching = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TFindWord*>(QApplication::activeModalWidget());
        if (!d) return;
        searching = true;
        look.stop();
        d->reject();
    });
    look.start(10);
    form->MenuHelpSearch->trigger();
    for (int i = 0; i < 200 && !searching; ++i)
        QTest::qWait(10);
    look.stop();
    EXPECT_TRUE(searching);
    EXPECT_TRUE(rec.messages.empty());
}
