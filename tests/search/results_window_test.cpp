// What a new user met in the search windows, with the events a user makes: the results window
// brought back after it was minimized, a result opened by a click on its link, and what a paste
// or a typed character makes of the search boxes.
#include "app/Main.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "search/Fndrez.h"
#include "search/Srcallwords.h"
#include "search/Srcword.h"
#include "searchbooks.h"
#include "support/messagehook.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The word search as the user runs it: the query typed, "Поиск".
void wordSearch(TForm1& form, const QString& query) {
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TFindWord*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Data->setEditText(query);
        d->Button1->click();
        answered = true;
    });
    form.MenuWordSearch->trigger();
    ASSERT_TRUE(answered);
    settle();
}

void patternSearch(TForm1& form, const QString& pattern) {
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TFindAllWords*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Word->setEditText(pattern);
        d->BitBtn3->click();
        answered = true;
    });
    form.MenuPatternSearch->trigger();
    ASSERT_TRUE(answered);
    settle();
}

// A left click on the link whose text is text, where the viewer shows it.
void clickLink(BookViewer& viewer, const QString& text) {
    const QTextCursor found = viewer.document()->find(text);
    ASSERT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor middle(found);
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    viewer.setTextCursor(middle); // scrolled into view
    const QPoint at = viewer.cursorRect(middle).center();
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

std::string fileText(const std::string& path) {
    std::string bytes;
    readFile(path, bytes);
    return bytes;
}

} // namespace

TEST(ResultsWindow, ComesBackFromMinimizedForEverySearchAndTheCommand) {
    TempDir dir;
    auto form = startSearching(sampleBook(), dir, "t_rez_min");
    wordSearch(*form, QStringLiteral("ПЛАНЕТЫ"));
    TSrcRez* window = SrcRez();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    window->move(window->pos() + QPoint(37, 23)); // the user put it elsewhere
    const QPoint placed = window->pos();

    struct Way {
        const char* what;
        std::function<void()> show;
    } ways[] = {
        {"a word search", [&] { wordSearch(*form, QStringLiteral("СОЛНЦЕ")); }},
        {"a pattern search", [&] { patternSearch(*form, QStringLiteral("ЗВЕЗД*")); }},
        {"the results command", [&] { form->MenuResults->trigger(); }},
        {"the results button", [&] { form->ToolbarButton979->click(); }},
    };
    for (const Way& way : ways) {
        window->showMinimized();
        settle();
        ASSERT_TRUE(window->isMinimized()) << way.what;
        way.show();
        EXPECT_EQ(SrcRez(), window) << way.what;
        EXPECT_FALSE(window->isMinimized()) << way.what;
        EXPECT_TRUE(window->isVisible()) << way.what;
        EXPECT_EQ(window->pos(), placed) << way.what;
    }
    // Closed, it comes back the same way.
    window->close();
    form->MenuResults->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST(ResultsWindow, ASingleStoreResultShowsItsEntrysOwnText) {
    TempDir dir;
    auto form = startSearching(sampleBook(), dir, "t_rez_capt");
    wordSearch(*form, QStringLiteral("ПЛАНЕТЫ"));
    ASSERT_NE(SrcRez(), nullptr);
    clickLink(*SrcRez()->Viewer, QStringLiteral("2.3. Планеты-гиганты"));
    ASSERT_EQ(form->Book.currentEntry, 12);
    EXPECT_EQ(KatalogFiller::indexOf(form->Katalog->currentItem()), 12);
    // The entry's text, not its path ("Глава 2. Солнечная система/2.3. ...").
    EXPECT_EQ(form->CaptView->text(), QStringLiteral("2.3. Планеты-гиганты"));
    EXPECT_NE(fileText(form->UserPath() + "tmp.htm").find("word1"), std::string::npos);
}

TEST(ResultsWindow, APageFileResultKeepsTheTreeWithTheCurrentEntry) {
    TempDir dir;
    auto form = startSearching(pageFileBook(), dir, "t_rez_pf");
    const int current = form->Book.currentEntry;
    wordSearch(*form, QStringLiteral("ЗВЕЗДА"));
    ASSERT_NE(SrcRez(), nullptr);
    clickLink(*SrcRez()->Viewer, QStringLiteral("Яркие звёзды"));
    EXPECT_NE(fileText(form->UserPath() + "tmp.htm").find("word1"), std::string::npos);
    EXPECT_EQ(form->CaptView->text(), QStringLiteral("Путеводитель наблюдателя"));
    EXPECT_EQ(form->Book.currentEntry, current);
    ASSERT_NE(form->Katalog->currentItem(), nullptr);
    EXPECT_EQ(KatalogFiller::indexOf(form->Katalog->currentItem()), form->Book.currentEntry);
}

TEST(SearchBoxes, APastedTextIsOneLineWithoutPictures) {
    TempDir dir;
    auto form = startSearching(sampleBook(), dir, "t_box_paste");
    const std::string history = form->UserPath() + "cbs.txt";
    TFindWord d(history);
    d.show();
    QApplication::clipboard()->setText(QStringLiteral("звезда\r\nи\tпланета\uFFFC\n\uFFFC"));
    d.Data->lineEdit()->setFocus();
    QTest::keyClick(d.Data->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(d.Data->currentText(), QStringLiteral("ЗВЕЗДА И ПЛАНЕТА "));
    ASSERT_TRUE(d.Button1->isEnabled());
    d.Button1->click();
    EXPECT_EQ(fileText(history), w1251("ЗВЕЗДА И ПЛАНЕТА \r\n"));

    // A paste of nothing but breaks and pictures is no pattern to remember.
    const std::string patterns = form->UserPath() + "css.txt";
    writeFileAtomic(patterns, w1251("ЗВЕЗД*\r\n"));
    TFindAllWords p(patterns, form->BasePath(), 100);
    p.show();
    QApplication::clipboard()->setText(QStringLiteral("\r\n\uFFFC\t"));
    p.Word->lineEdit()->setFocus();
    QTest::keyClick(p.Word->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(p.Word->currentText(), QStringLiteral("  "));
    MessageRecorder boxes;
    p.BitBtn3->click(); // nothing found, said
    EXPECT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(fileText(patterns), w1251("ЗВЕЗД*\r\n"));
}

TEST(SearchBoxes, UpperCaseByTheBooksCodePageAndNoWildcardForWhatItLacks) {
    TempDir dir;
    auto form = startSearching(sampleBook(), dir, "t_box_case");
    TFindAllWords d(form->UserPath() + "css.txt", form->BasePath(), 100);
    d.show();
    QLineEdit* edit = d.Word->lineEdit();
    edit->setFocus();
    // µ is in Windows-1251 and has no capital there (its Unicode capital, Greek Μ, is not):
    // it stays µ and matches no one-letter word.
    QTest::keyClicks(edit, QStringLiteral("µ"));
    EXPECT_EQ(d.Word->currentText(), QStringLiteral("µ"));
    EXPECT_EQ(d.List->count(), 0);
    {
        // A character Windows-1251 lacks is refused and said, never made a "?".
        MessageRecorder boxes;
        d.Word->setEditText(QString());
        QKeyEvent omega(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Ω"));
        QApplication::sendEvent(edit, &omega);
        QApplication::clipboard()->setText(QStringLiteral("Ж日"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        settle();
        EXPECT_EQ(d.Word->currentText(), QString());
        EXPECT_EQ(d.List->count(), 0);
        ASSERT_GE(boxes.messages.size(), 1u);
        EXPECT_NE(boxes.messages[0].text.find("U+03A9"), std::string::npos)
            << cp1251ToUtf8(boxes.messages[0].text);
        EXPECT_EQ(boxes.messages[0].caption, fromQString(d.windowTitle()));
    }
    // Letters are upper-cased by the code page's rules.
    edit->insert(QStringLiteral("ёжw"));
    EXPECT_EQ(d.Word->currentText(), QStringLiteral("ЁЖW"));
}
