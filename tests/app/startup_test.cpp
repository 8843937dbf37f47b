// Start-up and book opening: the sample book, the disc watch, a missing registry key, damaged
// books.
#include "app/Application.h"
#include "app/Main.h"
#include "books.h"
#include "info/Ssplash.h"
#include "platform/fonts.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "support/messagehook.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Converts cp1251 message text to UTF-8 so that a case's UTF-8 fragment can be searched in it and
// failures print readably.
std::string utf8(const std::string& cp1251) {
    return cp1251ToUtf8(cp1251);
}

// Runs the real program in dir with the given answers to its message boxes.
struct ProgramRun {
    // The defaults of -1 and CrashExit are what a run that had to be killed reports, so a hung
    // program fails the exit-code checks instead of passing them.
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    std::string stderrText;
};
// Starts the built program as a separate process in dir on the offscreen platform and hands it the
// answers string as given, for example "ok,ok,cancel". Stderr is read only after a normal finish.
ProgramRun runProgram(const TempDir& dir, const char* answers) {
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(dir.path()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("EBOOK_MESSAGE_ANSWERS"), QString::fromLatin1(answers));
    env.insert(QStringLiteral("EBOOK_AUTOQUIT"), QStringLiteral("20000")); // never hangs a run
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(programPath("ebook")), {});
    ProgramRun r;
    // The 60 s wait is well beyond the 20000 autoquit value. If it still runs out, the process is
    // killed and reaped before the QProcess goes out of scope, and r keeps its defaults.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.stderrText = p.readAllStandardError().toStdString();
    return r;
}

// Counts overlapping occurrences, because each search restarts one character past the last match.
// For example, "aa" in "aaa" is found at 0, then at 1, then not at all from 2, giving 2.
size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(StartUp, SampleBookOpensOnItsFirstEntry) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_start");
    // The book folder gets an empty schema subfolder before the form starts.
    fs::create_directories(dir.file("book/schema"));
    MessageRecorder rec;
    auto form = startIn(dir);

    EXPECT_TRUE(rec.messages.empty());
    // WorkFolder is compared in the reader's own path form (readerPath), not as the native path,
    // and the help file sits directly inside it.
    EXPECT_EQ(WorkFolder, readerPath(dir.file("book")));
    EXPECT_EQ(form->HelpFile, readerPath(dir.file("book")) + "\\book.hlp");
    EXPECT_EQ(form->windowTitle().toStdString(),
              "ИД \"ТАЛЬМАРАН\" Небо над нами. Краткое введение в астрономию");
    EXPECT_EQ(form->RegKey, "t_start");
    EXPECT_EQ(form->Book.currentEntry, 0);
    EXPECT_EQ(form->CaptView->text().toStdString(), "Небо над нами");
    EXPECT_EQ(form->Katalog->topLevelItemCount(), 1);
    // Only the single top-level entry exists, and it is shown expanded.
    EXPECT_TRUE(form->Katalog->topLevelItem(0)->isExpanded()); // entry 0 opened one level
    EXPECT_NE(viewerText(*form).find("Краткое введение в астрономию"), std::string::npos);
    // Opening the first page leaves user/tmp.htm in the book folder.
    EXPECT_TRUE(fs::exists(dir.file("book/user/tmp.htm")));
    // The opening page is the only history item, so both Back and Forward start disabled.
    EXPECT_EQ(form->Book.history.count(), 1);
    EXPECT_FALSE(form->ToolbarButton973->isEnabled());
    EXPECT_FALSE(form->ToolbarButton974->isEnabled());
    EXPECT_TRUE(form->isVisible());
}

TEST(StartUp, MissingDiscAbandonedEndsWithStatus3) {
    TempDir dir;
    fs::create_directories(dir.file("book")); // a book folder without "ebook.ini"
    const std::string line = "MESSAGE Отсутствует диск | Вставьте диск с электронной книгой";

    ProgramRun cancel = runProgram(dir, "cancel");
    EXPECT_EQ(cancel.status, QProcess::NormalExit);
    EXPECT_EQ(cancel.exitCode, 3);
    // With one "cancel" answer, exactly one disc message line reaches stderr and the program exits
    // with status 3.
    EXPECT_EQ(occurrences(cancel.stderrText, line), 1u) << cancel.stderrText;

    // OK looks again and asks again while the file is still missing.
    ProgramRun again = runProgram(dir, "ok,ok,cancel");
    // Three answers give three messages: each "ok" looks for the file again and asks again, and
    // the final "cancel" ends with 3.
    EXPECT_EQ(again.exitCode, 3);
    EXPECT_EQ(occurrences(again.stderrText, line), 3u) << again.stderrText;
}

TEST(StartUp, WithoutABookTheCaptionStripNamesTheFolder) {
    TempDir dir;
    fs::create_directories(dir.file("book")); // a book folder without "ebook.ini"
    std::string strip;
    int asked = 0;
    // The hook records the strip while the box is up, then writes ebook.ini so the next look finds
    // it. This keeps the ask count at exactly one, and answering IDOK lets the start continue.
    MessageHook previous = setMessageHook([&](const MessageRecord& m) {
        EXPECT_EQ(m.text, w1251("Вставьте диск с электронной книгой")); // the text stays
        strip = Form1->CaptView->text().toStdString();
        ++asked;
        dir.write("book/ebook.ini", ""); // the box is up while the strip is seen; then no more
        return int(IDOK);
    });
    auto form = startIn(dir);
    QElapsedTimer t;
    t.start();
    // Events are pumped for up to 5 s in 50 ms slices until the first ask arrives, so a missing
    // message ends in a failure rather than a hang.
    while (asked == 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    setMessageHook(previous);
    EXPECT_EQ(asked, 1);
    // The strip must contain the canonical form of the book folder, so the comparison does not
    // depend on how the temporary path is spelled.
    EXPECT_NE(strip.find(fs::canonical(dir.file("book")).string()), std::string::npos) << strip;
    EXPECT_TRUE(form->windowTitle().isEmpty()); // no caption change
}

TEST(StartUp, TitlesAsTheyStandAndQtsOwnTextsInRussian) {
    // The streamed text names the translations package as the likely cause when the setup fails.
    ASSERT_TRUE(setUpApplication()) << "Qt's Russian translations (qt6-translations-l10n)";
    // A display name would be appended to every window title by the window system.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // The title and text are arbitrary; only the Cancel button's label is checked.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("c"), QStringLiteral("t"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "Отмена");
}

TEST(StartUp, DiscMessageUntilTheBookIsBack) {
    TempDir dir;
    const std::string book = installCopy(sampleBook(), dir, "t_disc");
    auto form = startIn(dir);
    const std::string ini = book + "/ebook.ini";
    const std::string saved = dir.read("book/ebook.ini");

    int asked = 0;
    MessageHook previous = setMessageHook([&](const MessageRecord& m) {
        EXPECT_EQ(m.text, w1251("Вставьте диск с электронной книгой"));
        EXPECT_EQ(m.caption, w1251("Отсутствует диск"));
        EXPECT_EQ(m.icon, MsgIcon::Stop);
        EXPECT_EQ(m.buttons, MsgButtons::OkCancel);
        // On the second ask the original ebook.ini is written back, so the watch stops asking
        // after exactly two messages and the window stays up.
        if (++asked == 2) dir.write("book/ebook.ini", saved); // the disc is back
        return int(IDOK);
    });
    // Removing the file while the form runs is what the disc watch reacts to.
    fs::remove(ini);
    QElapsedTimer t;
    t.start();
    while (asked < 2 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    setMessageHook(previous);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(form->isVisible());
}

// Both cases share one book copy and run in order. The first points RegKey at a name with no
// machine key. The second points it back at t_reg and then blanks that key's UserPath.
TEST(StartUp, RegistryFaultsCloseTheWindow) {
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    TempDir dir;
    const std::string book = installCopy(sampleBook(), dir, "t_reg");
    const Case cases[] = {
        {"no machine key",
         [&] {
             TIniFile(readerPath(book + "/ebook.ini"))
                 .WriteString("Description", "RegKey", "t_absent");
         }},
        {"an empty book path",
         [&] {
             TIniFile(readerPath(book + "/ebook.ini"))
                 .WriteString("Description", "RegKey", "t_reg");
             TRegistry r(HKEY_LOCAL_MACHINE);
             r.OpenKey("SOFTWARE\\talmaran\\t_reg", false);
             r.WriteString("UserPath", "");
         }},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure with the case name.
        SCOPED_TRACE(c.what);
        c.damage();
        MessageRecorder rec;
        auto form = startIn(dir);
        // settle runs before counting so that a message raised after startIn returns is included.
        settle();
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(
            rec.messages[0].text,
            w1251("Отсутствуют данные в регистрационной базе данных. Переустановите программу."));
        EXPECT_EQ(rec.messages[0].caption, w1251("ТЕВАН"));
        EXPECT_EQ(rec.messages[0].icon, MsgIcon::Stop);
        // Each fault must give the one registry message and leave BookUnavailable set with the
        // window hidden.
        EXPECT_TRUE(form->BookUnavailable);
        EXPECT_FALSE(form->isVisible());
    }
}

TEST(StartUp, DamagedBooksNeverCrash) {
    struct Case {
        const char* what;
        const char* file; // inside the book copy
        std::string bytes;
        // When closes is true, the window is expected to be hidden after start; the loop checks
        // isVisible against its negation.
        bool closes;         // the book cannot be shown: message and the window closes
        const char* message; // part of the one message expected (UTF-8), or nullptr for none
    };
    const Case cases[] = {
        {"depth jump in contents", "base/contents.txt", "a\r\n\t\tb\r\n", true, "2"},
        {"0-byte contents", "base/contents.txt", "", false, nullptr},
        {"garbage offsets", "base/offset1.txt", "\x01\xff#zz\r\n-\r\n#\r\n99999999999999\r\n",
         false, nullptr},
        {"offsets past the store", "base/offset1.txt", "500000\r\n900000\r\n2000000\r\n", false,
         nullptr},
        {"empty page store", "1.htm", "", false, nullptr},
    };
    // Each case gets a fresh book copy with one file overwritten by the case's bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        installCopy(sampleBook(), dir, "t_damaged");
        dir.write(std::string("book/") + c.file, c.bytes);
        MessageRecorder rec;
        auto form = startIn(dir);
        settle();
        // Only cases with a message fragment expect exactly one message, and the fragment is
        // searched in the UTF-8 form of its text. The other cases expect silence.
        if (c.message) {
            ASSERT_EQ(rec.messages.size(), 1u);
            EXPECT_NE(utf8(rec.messages[0].text).find(c.message), std::string::npos)
                << utf8(rec.messages[0].text);
        } else {
            EXPECT_TRUE(rec.messages.empty());
        }
        EXPECT_EQ(form->isVisible(), !c.closes);
        // Whatever the tree holds, opening its entries and walking on does not crash.
        for (int i = 0; i < form->Book.contents().count(); ++i) {
            // Every entry is selected, opened and then continued from, so damaged offsets and
            // contents are exercised on each page.
            form->KatalogFill->select(i);
            form->KatalogDblClick();
            form->ViewerHotSpotTargetClick("kovrex_next");
        }
    }
}

TEST(StartUp, SplashOnlyWithSlashBmpAndShopMenuByMarker) {
    struct Case {
        const char* what;
        std::vector<const char*> files; // files put in the working folder
        bool splash, shopMenu;
    };
    // The splash is expected only when slash.bmp is present; splash.bmp alone shows none. An empty
    // stopbibl.bin hides the shop menu entry.
    const Case cases[] = {
        {"nothing", {}, false, true},
        {"splash.bmp alone", {"splash.bmp"}, false, true},
        {"slash.bmp without its picture", {"slash.bmp"}, true, true},
        {"e-library hidden", {"stopbibl.bin"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        installCopy(sampleBook(), dir, "t_splash");
        // Each name is copied into a std::string so that == compares text rather than pointers.
        // stopbibl.bin is written empty, and any other file is copied from the sample program
        // folder.
        for (const std::string f : c.files) {
            if (f == "stopbibl.bin")
                dir.write("book/" + f, "");
            else
                fs::copy_file(fs::path(EBOOK_SOURCE_DIR "/samples/program") / f,
                              dir.file("book/" + f));
        }
        // A modal splash runs its own event loop: a queued look finds it there.
        bool sawSplash = false;
        // The queued look runs inside the splash's own modal loop if a splash is shown. If none
        // is, the callback finds no modal TSplash and sets false, or it has not yet run and
        // sawSplash stays false.
        QTimer::singleShot(
            0, [&] { sawSplash = qobject_cast<TSplash*>(QApplication::activeModalWidget()); });
        auto form = startIn(dir);
        EXPECT_EQ(sawSplash, c.splash);
        EXPECT_EQ(form->MenuShopEntry->isVisible(), c.shopMenu);
        // The toolbar button 9718 is expected to stay shown in every case.
        EXPECT_FALSE(form->ToolbarButton9718->isHidden());
    }
}

TEST(StartUp, SplashShowsItsPictureForTwoSeconds) {
    TempDir dir;
    fs::copy_file(EBOOK_SOURCE_DIR "/samples/program/splash.bmp", dir.file("splash.bmp"));
    // The splash is built with the current folder set to dir, where the picture lies. Its pixmap
    // size must match the file's image, and its timer must be set to 2000 ms.
    QDir::setCurrent(QString::fromStdString(dir.path()));
    TSplash splash(nullptr);
    EXPECT_EQ(splash.Timer1.interval(), 2000);
    const QImage picture(QString::fromStdString(dir.file("splash.bmp")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(splash.Image->pixmap().size(), picture.size());
}

TEST(StartUp, ClosingKeepsThePlacementUnderTheUserBookKey) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_place");
    auto form = startIn(dir);
    // Closing after a resize must store Width and Height under the current user's key named after
    // RegKey. value_or(0) turns a missing value into a failed comparison.
    form->resize(777, 555);
    form->close();
    TRegistry user(HKEY_CURRENT_USER);
    ASSERT_TRUE(user.OpenKeyReadOnly("SOFTWARE\\talmaran\\t_place"));
    EXPECT_EQ(user.ReadInteger("Width").value_or(0), 777);
    EXPECT_EQ(user.ReadInteger("Height").value_or(0), 555);
}

TEST(StartUp, BookFontsGoToTheUsersFontFolder) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_fonts");
    const fs::path font = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf";
    // The test is skipped where this system font file is absent.
    if (!fs::exists(font)) GTEST_SKIP() << "no font file to install";
    // One top-level font, one hidden font and one font in a subfolder are placed in the book's
    // fonts folder. Only the first is expected in the user font folder.
    fs::create_directories(dir.file("book/fonts/sub"));
    fs::copy_file(font, dir.file("book/fonts/BookSerif.ttf"));
    fs::copy_file(font, dir.file("book/fonts/.hidden.ttf"));
    fs::copy_file(font, dir.file("book/fonts/sub/inner.ttf"));
    MessageRecorder rec;
    auto form = startIn(dir);
    const fs::path folder = fontFolder();
    EXPECT_TRUE(fs::exists(folder / "BookSerif.ttf"));
    EXPECT_FALSE(fs::exists(folder / ".hidden.ttf"));
    EXPECT_FALSE(fs::exists(folder / "inner.ttf"));
    // A second opening finds the font there and leaves it alone.
    const auto written = fs::last_write_time(folder / "BookSerif.ttf");
    form->OpenBook(readerPath(dir.file("book")));
    EXPECT_EQ(fs::last_write_time(folder / "BookSerif.ttf"), written);
    EXPECT_TRUE(rec.messages.empty());
}

TEST(StartUp, AMissingOrUnreadablePageStoreIsSaidOnce) {
    // Both a deleted store and a folder in its place must give one identical Stop message naming
    // the store's path.
    for (const bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable ? "unreadable" : "missing");
        TempDir dir;
        const std::string book = installCopy(sampleBook(), dir, "t_nostore");
        const fs::path store = fs::path(book) / "1.htm";
        if (unreadable) {
            fs::remove(store);
            fs::create_directory(store); // a folder where the store should be: cannot be read
        } else {
            fs::remove(store);
        }
        MessageRecorder rec;
        auto form = startIn(dir);
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(rec.messages[0].text, w1251("Не могу открыть файл ") + store.string());
        EXPECT_EQ(rec.messages[0].caption, w1251("Ошибка"));
        EXPECT_EQ(rec.messages[0].icon, MsgIcon::Stop);
        // The window stays usable: entries open (empty pages), nothing more is said.
        EXPECT_TRUE(form->isVisible());
        // Opening entry 3 afterwards must succeed without adding a second message.
        form->KatalogFill->select(3);
        form->KatalogDblClick();
        EXPECT_EQ(form->Book.currentEntry, 3);
        EXPECT_EQ(rec.messages.size(), 1u);
    }
}
