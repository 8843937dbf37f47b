// The bookmark dialogs from the main window on the sample books built by bookmake: the file they
// write, the list's rules, and opening a bookmark at its place.
#include "../app/books.h"
#include "app/Main.h"
#include "bookmarks/Adzakl.h"
#include "bookmarks/BookmarkCommands.h"
#include "bookmarks/Zakl.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "support/messagehook.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct Bookmarks : testing::Test {
    TempDir dir;
    MessageRecorder rec;
    std::unique_ptr<TForm1> form;

    void open(const std::string& book, const char* regKey) {
        installCopy(book, dir, regKey);
        form = startIn(dir);
        connectBookmarkCommands(*form);
    }
    std::string path() const { return form->UserPath() + kBookmarkFileName; }
    std::string file() const {
        std::string bytes;
        readFile(path(), bytes);
        return bytes;
    }

    // Runs a command whose modal dialog `act` handles; fails when no dialog of type D came up.
    template <class D> void withDialog(QAction* command, const std::function<void(D&)>& act) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            act(*d);
            if (d->isVisible()) d->reject(); // a failed check must not leave the test waiting
        });
        command->trigger();
        settle();
        EXPECT_TRUE(seen);
    }
    void add(const char* name) {
        withDialog<TAddZakl>(form->MenuAddBookmark, [&](TAddZakl& d) {
            EXPECT_EQ(d.Glav->text(), form->CaptView->text().trimmed());
            d.Name->setText(QString::fromUtf8(name));
            d.Button1->click();
        });
    }
    // Lets the queued enabling run inside a modal dialog.
    static void flush() { QCoreApplication::processEvents(); }
    void openEntry(int entry) {
        form->Book.currentEntry = entry;
        form->KatalogFill->select(entry);
        form->KatalogDblClick();
        settle();
    }
};

} // namespace

TEST_F(Bookmarks, NoFileGivesTheMessageAndNoDialog) {
    open(sampleBook(), "t_bm_none");
    ASSERT_TRUE(form->MenuBookmarks->isEnabled());
    form->MenuBookmarks->trigger();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(cp1251ToUtf8(rec.messages[0].text), "Закладки отсутствуют");
    EXPECT_EQ(cp1251ToUtf8(rec.messages[0].caption), "Закладки");
    EXPECT_EQ(rec.messages[0].icon, MsgIcon::None);
}

TEST_F(Bookmarks, AddThenOpenAtTheSavedPlaceSingleStore) {
    open(sampleBook(), "t_bm_single");
    openEntry(3);
    form->Viewer->setScrollPosition(40);
    const int scroll = form->Viewer->scrollPosition();
    const std::string caption = fromQString(form->CaptView->text().trimmed());
    add("Моя закладка");
    EXPECT_EQ(file(), w1251("Моя закладка") + "\r\n" + caption + "\r\n3\r\n" +
                          std::to_string(scroll) + "\r\n1\r\n");

    // Cancel writes nothing.
    withDialog<TAddZakl>(form->Pop1AddBookmark, [](TAddZakl& d) { d.Button2->click(); });
    EXPECT_EQ(parseBookmarks(file()).size(), 1u);

    openEntry(1);
    withDialog<TListZakl>(form->MenuBookmarks, [&](TListZakl& d) {
        ASSERT_EQ(d.List->topLevelItemCount(), 1);
        EXPECT_EQ(d.List->columnCount(), 5);
        EXPECT_EQ(d.List->headerItem()->text(4).toStdString(), "Книга");
        EXPECT_TRUE(d.List->topLevelItem(0)->isSelected());
        flush();
        EXPECT_TRUE(d.Button1->isEnabled());
        d.Button1->click();
    });
    EXPECT_EQ(form->Book.currentEntry, 3);
    // The caption is the entry's own text (its path was shown when it was opened).
    EXPECT_EQ(fromQString(form->CaptView->text()), form->Book.contents().entries[3].caption);
    EXPECT_NE(caption, form->Book.contents().entries[3].caption);
    EXPECT_EQ(form->Viewer->scrollPosition(), scroll);
    ASSERT_FALSE(form->Katalog->selectedItems().isEmpty());
    EXPECT_EQ(KatalogFiller::indexOf(form->Katalog->selectedItems().first()), 3);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Bookmarks, ListRewritesOnEveryClose) {
    open(sampleBook(), "t_bm_list");
    add("первая");
    add("вторая");
    add("третья");
    const std::vector<Bookmark> before = parseBookmarks(file());
    ASSERT_EQ(before.size(), 3u);

    // Deleting and then cancelling still removes the bookmark; the others keep their order.
    rec.answers = {IDOK};
    withDialog<TListZakl>(form->MenuBookmarks, [&](TListZakl& d) {
        d.List->topLevelItem(1)->setSelected(true);
        d.List->setCurrentItem(d.List->topLevelItem(1));
        d.Button4->click();
        d.Button2->click();
    });
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(cp1251ToUtf8(rec.messages[0].text), "Удалить выделенную закладку?");
    EXPECT_EQ(cp1251ToUtf8(rec.messages[0].caption), "ТЕВАН");
    EXPECT_EQ(file(), formatBookmarks({before[0], before[2]}));

    // "Добавить" rewrites first (with a deletion) and then appends the new one.
    rec.answers = {IDOK};
    bool added = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TListZakl*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Button4->click(); // the first row is selected when the list opens
        QTimer::singleShot(0, [&] {
            auto* a = qobject_cast<TAddZakl*>(QApplication::activeModalWidget());
            ASSERT_NE(a, nullptr);
            a->Name->setText(QStringLiteral("новая"));
            a->Button1->click();
            added = true;
        });
        d->Button3->click();
    });
    form->Pop3Bookmarks->trigger();
    settle();
    ASSERT_TRUE(added);
    const std::vector<Bookmark> after = parseBookmarks(file());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].name, before[2].name);
    EXPECT_EQ(after[1].name, w1251("новая"));

    // An emptied list keeps OK and "Удалить" disabled, and closing it leaves an empty file, after
    // which the list opens again (empty) instead of the message.
    rec.answers = {IDOK, IDOK};
    for (int round = 0; round < 2; ++round)
        withDialog<TListZakl>(form->MenuBookmarks, [&](TListZakl& d) {
            while (d.List->topLevelItemCount() > 0) {
                d.List->setCurrentItem(d.List->topLevelItem(0));
                d.List->topLevelItem(0)->setSelected(true);
                d.Button4->click();
            }
            flush();
            EXPECT_FALSE(d.Button1->isEnabled());
            EXPECT_FALSE(d.Button4->isEnabled());
            d.close();
        });
    EXPECT_EQ(file(), "");
}

TEST_F(Bookmarks, DamagedFileLosesNothing) {
    open(sampleBook(), "t_bm_damaged");
    const std::string longName(1 << 20, '\xE0');
    const std::string whole = longName + "\r\nch\r\n2\r\n0\r\n1\r\n" +
                              "bad\r\nch\r\nnot a number\r\nxx\r\n1\r\n";
    ASSERT_TRUE(writeFileAtomic(path(), whole + "short\r\nch\r\n"));
    openEntry(5);
    withDialog<TListZakl>(form->MenuBookmarks, [&](TListZakl& d) {
        ASSERT_EQ(d.List->topLevelItemCount(), 3);
        EXPECT_EQ(d.List->topLevelItem(0)->text(0).size(), 254); // shown cut, kept whole
        d.List->setCurrentItem(d.List->topLevelItem(1));
        d.List->topLevelItem(1)->setSelected(true);
        d.Button1->click();
    });
    // Numbers that are not numbers read as 0.
    EXPECT_EQ(form->Book.currentEntry, 0);
    EXPECT_EQ(form->Viewer->scrollPosition(), 0);
    EXPECT_TRUE(file() == whole + "short\r\nch\r\n\r\n\r\n\r\n"); // 1 MB: not printed
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Bookmarks, PageFileLayoutKeepsThePageName) {
    open(pageFileBook(), "t_bm_pages");
    openEntry(2);
    const std::string page = form->Book.currentPageName;
    ASSERT_FALSE(page.empty());
    add("страница");
    const std::vector<Bookmark> marks = parseBookmarks(file());
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].location, page);

    openEntry(1);
    withDialog<TListZakl>(form->MenuBookmarks, [](TListZakl& d) { d.Button1->click(); });
    EXPECT_EQ(form->Book.currentPageName, page);
    EXPECT_EQ(form->Book.currentEntry, 0);
    // The caption is the book's first entry, and the tree shows the current entry, not the
    // bookmarked chapter: what starts from the current entry starts where the tree says.
    EXPECT_EQ(form->CaptView->text().toStdString(), "Путеводитель наблюдателя");
    ASSERT_NE(form->Katalog->currentItem(), nullptr);
    EXPECT_EQ(KatalogFiller::indexOf(form->Katalog->currentItem()), 0);
    EXPECT_TRUE(rec.messages.empty());
}

// A bookmark file that is there but cannot be read (here a named pipe) is never written over:
// the list and the add both say so and leave it.
TEST_F(Bookmarks, UnreadableFileIsLeftAndReported) {
    open(sampleBook(), "t_bm_pipe");
    const std::string native = nativePath(path());
    ASSERT_EQ(::mkfifo(native.c_str(), 0644), 0);
    // No list may open over a file that was not read: closing it would write the file.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the list opened";
            d->reject();
        }
    });
    form->MenuBookmarks->trigger();
    settle();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, w1251("Не могу открыть файл ") + path());
    withDialog<TAddZakl>(form->MenuAddBookmark, [](TAddZakl& d) {
        d.Name->setText(QStringLiteral("новая"));
        d.Button1->click();
    });
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[1].text, w1251("Не могу записать файл ") + path());
    struct stat st {};
    ASSERT_EQ(::stat(native.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A bookmark to an entry the contents do not have opens the first entry.
TEST_F(Bookmarks, EntryOutsideTheContentsOpensTheFirst) {
    open(sampleBook(), "t_bm_outside");
    openEntry(3);
    ASSERT_TRUE(writeFileAtomic(path(), "far\r\nch\r\n99999\r\n0\r\n1\r\n"));
    withDialog<TListZakl>(form->MenuBookmarks, [](TListZakl& d) { d.Button1->click(); });
    EXPECT_EQ(form->Book.currentEntry, 0);
    EXPECT_EQ(fromQString(form->CaptView->text()), form->Book.contents().entries[0].caption);
    EXPECT_FALSE(viewerText(*form).empty());
    EXPECT_TRUE(rec.messages.empty());
}
