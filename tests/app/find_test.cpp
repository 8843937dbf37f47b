// The contents search and the in-page search through their shared find dialog, on the sample book.
#include "app/Main.h"
#include "books.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "search/Fnddlg.h"
#include "support/messagehook.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The open find dialogs (closed ones are gone once deferred deletes ran).
QList<TKontFnd*> dialogs(const TForm1& form) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return form.findChildren<TKontFnd*>();
}

std::string selectedCaption(const TForm1& form) {
    const QList<QTreeWidgetItem*> s = form.Katalog->selectedItems();
    return s.isEmpty() ? std::string() : s.first()->text(0).toStdString();
}

// The sample book open in the main window, message boxes recorded.
struct FindDialog : testing::Test {
    TempDir dir;
    std::string book = installCopy(sampleBook(), dir, "t_find"); // before the window starts
    MessageRecorder rec;
    std::unique_ptr<TForm1> form = startIn(dir);

    TKontFnd* open(QAction* command) {
        command->trigger();
        const QList<TKontFnd*> open = dialogs(*form);
        return open.size() == 1 ? open.first() : nullptr;
    }
};

} // namespace

TEST_F(FindDialog, OneAtATimeForBothCommands) {
    for (QAction* a : {form->MenuContentsSearch, form->Pop2ContentsSearch, form->MenuFindInPage,
                       form->Pop1FindInPage})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(form->ToolbarButton978->isEnabled());

    form->ToolbarButton978->click();
    form->Pop1FindInPage->trigger(); // ignored while the first is open
    TKontFnd* dlg = open(form->MenuContentsSearch);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Поиск по оглавлению");
    EXPECT_EQ(dlg->HelpContext, 100);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dlg->Full->isHidden());
    EXPECT_TRUE(dlg->Case->isHidden());
    EXPECT_TRUE(dlg->UpDownward->isChecked());
    EXPECT_TRUE(dlg->Button1->isDefault());

    // Closed by its button, by Escape (reject) or by the window's close box: the flag goes down
    // each time and the dialog is gone.
    dlg->Button2->click();
    EXPECT_FALSE(form->FindDialogFlag);
    EXPECT_TRUE(dialogs(*form).isEmpty());
    dlg = open(form->MenuFindInPage);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Поиск внутри страницы");
    EXPECT_TRUE(dlg->Full->isHidden());
    EXPECT_FALSE(dlg->Case->isHidden());
    dlg->reject();
    EXPECT_TRUE(dialogs(*form).isEmpty());
    dlg = open(form->Pop2ContentsSearch);
    ASSERT_TRUE(dlg);
    dlg->close();
    EXPECT_TRUE(dialogs(*form).isEmpty());
    EXPECT_FALSE(form->FindDialogFlag);

    // Opening a book clears the flag.
    form->MenuContentsSearch->trigger();
    EXPECT_TRUE(form->FindDialogFlag);
    form->OpenBook(book);
    EXPECT_FALSE(form->FindDialogFlag);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(FindDialog, ContentsWalkUpAndDown) {
    form->Katalog->clearSelection();
    TKontFnd* dlg = open(form->MenuContentsSearch);
    ASSERT_TRUE(dlg);
    dlg->FndTxt->setText(QStringLiteral("глава"));
    dlg->Full->setChecked(true);

    std::vector<std::string> walk;
    for (int i = 0; i < 5; ++i) {
        dlg->Button1->click();
        walk.push_back(selectedCaption(*form));
    }
    const std::vector<std::string> chapters = {
        "Глава 1. Небесная сфера", "Глава 2. Солнечная система", "Глава 3. Звёзды",
        "Глава 4. Галактики и Вселенная", "Глава 5. Инструменты астронома"};
    EXPECT_EQ(walk, chapters);
    EXPECT_EQ(form->focusWidget(), form->Katalog);
    EXPECT_TRUE(rec.messages.empty());

    dlg->Button1->click(); // past the last chapter
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(cp1251ToUtf8(rec.messages[0].text), "Образец не найден");
    EXPECT_EQ(cp1251ToUtf8(rec.messages[0].caption), "Поиск по оглавлению");
    EXPECT_EQ(rec.messages[0].icon, MsgIcon::None);
    EXPECT_EQ(selectedCaption(*form), chapters[4]);
    EXPECT_TRUE(dlg->isVisible());

    dlg->UpUpward->setChecked(true);
    dlg->Button1->click();
    EXPECT_EQ(selectedCaption(*form), chapters[3]);

    // Upward without whole word, from chapter 4: "Жизнь звезды" is written with Е, so the
    // first caption holding "звёзд" above is 3.2.
    dlg->Full->setChecked(false);
    dlg->FndTxt->setText(QStringLiteral("ЗВЁЗД"));
    dlg->Button1->click();
    EXPECT_EQ(selectedCaption(*form), "3.2. Блеск и цвет звёзд");
    dlg->close();
}

TEST_F(FindDialog, InPageCaseAndDirection) {
    TKontFnd* dlg = open(form->Pop1FindInPage);
    ASSERT_TRUE(dlg);
    BookViewer* v = form->Viewer;

    // The first page names each of the five chapters as "Глава N", always with a capital.
    dlg->FndTxt->setText(QStringLiteral("глава"));
    dlg->Case->setChecked(true);
    dlg->Button1->click();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(cp1251ToUtf8(rec.messages[0].caption), "Поиск внутри страницы");
    EXPECT_FALSE(v->textCursor().hasSelection());

    dlg->Case->setChecked(false);
    for (int i = 0; i < 5; ++i) {
        dlg->Button1->click();
        EXPECT_EQ(v->textCursor().selectedText().toStdString(), "Глава") << i;
    }
    EXPECT_EQ(rec.messages.size(), 1u);
    const int fifth = v->textCursor().selectionStart();
    // Past the last one it goes on from the top of the page.
    dlg->Button1->click();
    EXPECT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(v->textCursor().selectedText().toStdString(), "Глава");
    const int first = v->textCursor().selectionStart();
    EXPECT_LT(first, fifth);

    // Upward from the first one: from the bottom, the fifth.
    dlg->UpUpward->setChecked(true);
    dlg->Case->setChecked(true);
    dlg->FndTxt->setText(QStringLiteral("Глава"));
    dlg->Button1->click();
    EXPECT_EQ(v->textCursor().selectionStart(), fifth);
    dlg->Button1->click();
    EXPECT_LT(v->textCursor().selectionStart(), fifth);
    EXPECT_EQ(rec.messages.size(), 1u);
    dlg->close();
}

TEST_F(FindDialog, InPageFindsAboveTheClickAndStaysOffTheHit) {
    form->resize(760, 420); // the page scrolls
    settle();
    BookViewer* v = form->Viewer;
    // The user clicks low on the page, then looks for a word written above that place.
    const QTextCursor word = v->document()->find(QStringLiteral("Глава 1"));
    ASSERT_FALSE(word.isNull());
    v->setScrollPosition(v->verticalScrollBar()->maximum());
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(40, v->viewport()->height() - 10));
    ASSERT_GT(v->textCursor().position(), word.selectionEnd());

    TKontFnd* dlg = open(form->Pop1FindInPage);
    ASSERT_TRUE(dlg);
    settle();
    dlg->FndTxt->setText(QStringLiteral("Глава 1"));
    // The dialog stands where the word will show.
    v->setScrollPosition(0);
    settle();
    const QRect wordRect = v->cursorRect(word);
    dlg->move(v->viewport()->mapToGlobal(wordRect.topLeft()) - QPoint(10, 10));
    settle();
    QTest::mouseClick(dlg->Button1, Qt::LeftButton);
    settle();
    EXPECT_TRUE(rec.messages.empty()) << rec.texts().front();
    EXPECT_EQ(v->textCursor().selectedText(), QStringLiteral("Глава 1"));
    const QRect hit = v->selectionOnScreen();
    EXPECT_FALSE(dlg->frameGeometry().intersects(hit))
        << "dialog " << dlg->frameGeometry().x() << "," << dlg->frameGeometry().y() << " hit "
        << hit.x() << "," << hit.y();
    EXPECT_TRUE(v->viewport()->rect().contains(v->cursorRect()));

    // A word the page does not have: said once, the view and the selection stay.
    const int scroll = v->scrollPosition();
    dlg->FndTxt->setText(QStringLiteral("Андромеда-нет"));
    QTest::mouseClick(dlg->Button1, Qt::LeftButton);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(v->scrollPosition(), scroll);
    EXPECT_EQ(v->textCursor().selectedText(), QStringLiteral("Глава 1"));
    dlg->close();
}

TEST_F(FindDialog, ASecondCommandBringsTheMinimizedDialogBack) {
    TKontFnd* dlg = open(form->MenuFindInPage);
    ASSERT_TRUE(dlg);
    dlg->showMinimized();
    settle();
    ASSERT_TRUE(dlg->isMinimized());
    form->Pop1FindInPage->trigger();
    EXPECT_EQ(dialogs(*form), QList<TKontFnd*>{dlg});
    EXPECT_FALSE(dlg->isMinimized());
    EXPECT_TRUE(dlg->isVisible());
    dlg->close();
}

TEST_F(FindDialog, TheNotFoundBoxIsWideEnoughForItsCaption) {
    TKontFnd* dlg = open(form->MenuFindInPage);
    ASSERT_TRUE(dlg);
    dlg->FndTxt->setText(QStringLiteral("Андромеда-нет"));
    const MessageHook recording = setMessageHook({}); // the real box this time
    int width = 0;
    QString caption;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        width = box->width();
        caption = box->windowTitle();
        box->accept();
    });
    dlg->Button1->click();
    setMessageHook(recording);
    EXPECT_EQ(caption, QStringLiteral("Поиск внутри страницы"));
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GT(width, QFontMetrics(bold).horizontalAdvance(caption) + 60);
    dlg->close();
}
