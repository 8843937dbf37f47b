// The desktop reader's comforts: going back to where the book was left across a restart, the
// history keys and mouse buttons, the type size kept per book, full screen, Space at a page end.
#include "app/Main.h"
#include "books.h"
#include "platform/registry.h"
#include "platform/viewer.h"
#include "support/messagehook.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// The sample book with entry 0 a page of one byte and entry 1 the rest of the store: a short
// page and one long enough to scroll.
std::string shortAndLongPages(const TempDir& dir, const std::string& regKey) {
    const std::string book = installCopy(sampleBook(), dir, regKey);
    const std::string store = dir.read("book/1.htm");
    dir.write("book/base/offset1.txt", "0\r\n1\r\n" + std::to_string(store.size()) + "\r\n");
    return book;
}

std::unique_ptr<TForm1> restart(std::unique_ptr<TForm1> form, const TempDir& dir) {
    form->close();
    form.reset();
    return startIn(dir);
}

void press(QWidget* w, int key, Qt::KeyboardModifiers mods = {}) {
    w->window()->activateWindow();
    w->setFocus();
    QTest::keyClick(w, Qt::Key(key), mods);
}

qreal typeSize(const TForm1& form) {
    return form.Viewer->font().pointSizeF();
}

void ctrlWheel(QWidget* w, int delta) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(Resume, ThePlaceLeftComesBackAfterARestart) {
    TempDir dir;
    shortAndLongPages(dir, "t_resume");
    MessageRecorder rec;
    auto form = startIn(dir);
    EXPECT_TRUE(form->MenuResume->isEnabled());
    EXPECT_EQ(form->MenuResume->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    form->KatalogFill->select(1);
    form->KatalogDblClick();
    ASSERT_GT(form->Viewer->verticalScrollBar()->maximum(), 300);
    form->Viewer->setScrollPosition(300);
    const int left = form->Viewer->scrollPosition();

    // The start-up page stays the first page; Ctrl+L goes where the reader was, and Back leads
    // to the start-up page.
    form = restart(std::move(form), dir);
    EXPECT_EQ(form->Book.currentEntry, 0);
    press(form->Viewer, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(form->Book.currentEntry, 1);
    EXPECT_EQ(KatalogFiller::indexOf(form->Katalog->currentItem()), 1);
    EXPECT_EQ(form->CaptView->text().toStdString(), "Предисловие");
    EXPECT_EQ(form->Viewer->scrollPosition(), left);
    EXPECT_TRUE(form->ToolbarButton973->isEnabled());

    // A look at the book that never leaves the start-up page keeps the place.
    form = restart(std::move(form), dir);
    form = restart(std::move(form), dir);
    form->MenuResume->trigger();
    EXPECT_EQ(form->Book.currentEntry, 1);
    EXPECT_EQ(form->Viewer->scrollPosition(), left);

    // A damaged value, or one that does not fit the book, does nothing.
    for (const char* damaged : {"E 99 0 10 0", "E 1 x", "F 5 gone.htm", ""}) {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\talmaran\\t_resume", true));
        reg.WriteString("ReadingPlace", damaged);
        form->N41Click();
        const int count = form->Book.history.count();
        form->MenuResume->trigger();
        EXPECT_EQ(form->Book.currentEntry, 0) << damaged;
        EXPECT_EQ(form->Book.history.count(), count) << damaged;
    }
    EXPECT_TRUE(rec.messages.empty());
}

TEST(Resume, APageFileComesBackByItsName) {
    TempDir dir;
    installCopy(pageFileBook(), dir, "t_resume_pages");
    MessageRecorder rec;
    auto form = startIn(dir);
    form->ShowPageFile("summer/triangle.htm", "", true);
    form = restart(std::move(form), dir);
    EXPECT_EQ(form->Book.currentPageName, "start.htm");
    form->ResumeReading();
    EXPECT_EQ(form->Book.currentPageName, "summer/triangle.htm");
    EXPECT_NE(viewerText(*form).find("треугольник"), std::string::npos);
    EXPECT_TRUE(rec.messages.empty());
}

TEST(HistoryKeys, AltArrowsAndMouseButtons) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_keys");
    auto form = startIn(dir);
    form->ViewerHotSpotTargetClick("2#");
    form->ViewerHotSpotTargetClick("6#dipper");
    ASSERT_EQ(form->Book.currentEntry, 5);

    press(form->Viewer, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(form->Book.currentEntry, 1);
    press(form->Katalog, Qt::Key_Left, Qt::AltModifier); // anywhere in the window
    EXPECT_EQ(form->Book.currentEntry, 0);
    press(form->Viewer, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(form->Book.currentEntry, 1);

    QTest::mouseClick(form->Viewer->viewport(), Qt::ForwardButton);
    EXPECT_EQ(form->Book.currentEntry, 5);
    QTest::mouseClick(form->Katalog->viewport(), Qt::BackButton);
    EXPECT_EQ(form->Book.currentEntry, 1);
    EXPECT_EQ(form->Book.history.count(), 3); // moves in the history, never records
}

TEST(Zoom, TypeSizeStaysAcrossPagesAndIsKeptPerBook) {
    TempDir dir, other;
    installCopy(sampleBook(), dir, "t_zoom");
    installCopy(sampleBook(), other, "t_zoom_other");
    auto form = startIn(dir);
    const qreal normal = typeSize(*form);
    ASSERT_GT(normal, 0);

    press(form->Viewer, Qt::Key_Plus, Qt::ControlModifier);
    press(form->Viewer, Qt::Key_Equal, Qt::ControlModifier); // the same key without Shift
    EXPECT_EQ(form->Viewer->zoom(), 120);
    press(form->Viewer, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(form->Viewer->zoom(), 135);
    press(form->Viewer, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(form->Viewer->zoom(), 120);
    EXPECT_NEAR(typeSize(*form), normal * 1.2, 0.01);
    const qreal lineBefore = form->Viewer->document()->size().height();
    press(form->Viewer, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(form->Viewer->zoom(), 110);
    EXPECT_LT(form->Viewer->document()->size().height(), lineBefore); // the page itself shrank
    ctrlWheel(form->Viewer->viewport(), 240);
    EXPECT_EQ(form->Viewer->zoom(), 135);
    ctrlWheel(form->Viewer->viewport(), -60); // half a notch waits for the other half
    EXPECT_EQ(form->Viewer->zoom(), 135);
    ctrlWheel(form->Viewer->viewport(), -60);
    EXPECT_EQ(form->Viewer->zoom(), 120);

    form->ViewerHotSpotTargetClick("6#dipper");
    EXPECT_NEAR(typeSize(*form), normal * 1.2, 0.01);

    // Kept for this book across a restart; the other book has its own.
    form = restart(std::move(form), dir);
    EXPECT_EQ(form->Viewer->zoom(), 120);
    EXPECT_NEAR(typeSize(*form), normal * 1.2, 0.01);
    form->OpenBook(other.file("book"));
    EXPECT_EQ(form->Viewer->zoom(), 100);
    press(form->Viewer, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(form->Viewer->zoom(), 90);
    form->OpenBook(dir.file("book"));
    EXPECT_EQ(form->Viewer->zoom(), 120);
    press(form->Viewer, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(form->Viewer->zoom(), 100);
    EXPECT_NEAR(typeSize(*form), normal, 0.01);
    form = restart(std::move(form), dir);
    EXPECT_EQ(form->Viewer->zoom(), 100);
}

TEST(PageEnd, SpaceReadsOnAndF11FillsTheScreen) {
    TempDir dir;
    shortAndLongPages(dir, "t_space");
    auto form = startIn(dir);
    ASSERT_EQ(form->Book.currentEntry, 0);
    ASSERT_EQ(form->Viewer->verticalScrollBar()->maximum(), 0); // the whole page is on screen

    press(form->Viewer, Qt::Key_Space); // at the end: the next page, as the continuation link
    EXPECT_EQ(form->Book.currentEntry, 1);
    EXPECT_EQ(KatalogFiller::indexOf(form->Katalog->currentItem()), 1);
    const int at = form->Viewer->scrollPosition();
    press(form->Viewer, Qt::Key_Space); // within the page: a screen further down
    EXPECT_EQ(form->Book.currentEntry, 1);
    EXPECT_GT(form->Viewer->scrollPosition(), at);

    // At the end of the last page Space does nothing.
    const int last = form->Book.contents().count() - 1;
    form->KatalogFill->select(last);
    form->KatalogDblClick();
    const int lastEntry = form->Book.currentEntry;
    QScrollBar* bar = form->Viewer->verticalScrollBar();
    bar->setValue(bar->maximum());
    press(form->Viewer, Qt::Key_Space);
    EXPECT_EQ(form->Book.currentEntry, lastEntry);

    EXPECT_FALSE(form->isFullScreen());
    press(form->Viewer, Qt::Key_F11);
    EXPECT_TRUE(form->isFullScreen());
    press(form->Viewer, Qt::Key_F11);
    EXPECT_FALSE(form->isFullScreen());
}
