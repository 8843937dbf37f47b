// The exam and exercise windows on the sample book built by bookmake, driven through their real
// windows from the task links of the main window.
#include "../app/books.h"
#include "dialogscript.h"
#include "testbytes.h"

#include "app/Main.h"
#include "exam/ExamCommands.h"
#include "exam/ExamForms.h"
#include "exam/Screxam.h"
#include "exam/Srca.h"
#include "exam/Srcexotch.h"
#include "exam/Srcgetotv.h"
#include "exam/Srcnotallans.h"
#include "exam/Srcpom.h"
#include "exam/Srcprav.h"
#include "exam/Srcresh1.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "support/messagehook.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Reads a whole expected page from the source tree's tests/exam/expected folder as raw bytes; a
// file that cannot be opened yields an empty string, so the comparison that uses it then fails
// rather than throws.
std::string expectedPage(const char* name) {
    std::ifstream in(std::string(EBOOK_SOURCE_DIR "/tests/exam/expected/") + name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The report's date is the day the test runs.
std::string maskDate(const std::string& page) {
    // Replaces the text of every h2 heading that starts with the w1251 form of "от" followed by a
    // blank, up to the next "<", with DATE, so the saved report compares equal to the expected
    // page on any day.
    return std::regex_replace(page, std::regex("<h2>" + w1251("от") + " [^<]*</h2>"),
                              "<h2>" + w1251("от") + " DATE</h2>");
}

// Saves a window's picture when EXAM_SCREENSHOTS names a folder (for looking at, not checked).
void shoot(QWidget& w, const char* name) {
    // Without the variable nothing is saved, so normal runs write no files.
    const QString dir = qEnvironmentVariable("EXAM_SCREENSHOTS");
    if (dir.isEmpty()) return;
    // Pending layout and paint events are run first so the grab shows the window as it currently
    // stands.
    QCoreApplication::processEvents();
    w.grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Reads four bytes as a little-endian signed integer: the loop starts at the highest byte and
// shifts each lower one in, so bytes 05 01 00 00 give 0x00000105 = 261.
int32_t int32At(const std::string& bytes, size_t at) {
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | uint8_t(bytes[at + size_t(i)]);
    return int32_t(u);
}

// The sample book's test file and the offsets of its records: bookmake writes the exercises in
// the order of the book's description, then the exam.
struct SampleFile {
    // The whole test file, read once.
    std::string bytes;
    // Record name to its byte offset in the file; the exercises' names plus "final" for the exam.
    std::map<std::string, int32_t> offsets;
};

// Built once by the static local on the first call and shared by all tests; a failed read is
// reported by EXPECT_TRUE in whichever test calls it first, leaving the bytes empty.
const SampleFile& sample() {
    static const SampleFile f = [] {
        SampleFile s;
        EXPECT_TRUE(readNativeFile(sampleBook() + "/base/test.dat", s.bytes));
        size_t p = 0;
        // Steps p over one length-prefixed text: four length bytes plus that many bytes, so a text
        // of length 20 at offset 0 moves p to 24.
        auto text = [&] { p += 4 + size_t(int32At(s.bytes, p)); };
        // Offsets must be taken in file order, because each record's start is only known by
        // walking over every record before it.
        for (const char* choice : {"nearest-star", "day-length", "moon-phase", "light-year"}) {
            s.offsets[choice] = int32_t(p);
            // The two choice records hold one text and then 8 more bytes; the other two hold two
            // texts, question and answer.
            const bool isChoice =
                std::string(choice) == "nearest-star" || std::string(choice) == "moon-phase";
            text();
            // With a question of length 20 at offset 0, a choice record ends at 0 + 24 + 8 = 32,
            // where the next record starts.
            if (isChoice)
                p += 8;
            else
                text();
        }
        // Whatever follows the four exercises is the exam.
        s.offsets["final"] = int32_t(p);
        return s;
    }();
    return f;
}

// Each test gets a new fixture from gtest, so its own temporary copy of the sample book and its
// own main window; tests that rewrite test.dat leave the others untouched.
class Exam : public ::testing::Test {
  protected:
    void SetUp() override {
        // The book is copied before the window starts, so the window reads the copy and not the
        // sample itself.
        installCopy(sampleBook(), dir, "talmaran_exam");
        form = startIn(dir);
        // The exam commands are connected after the window exists; until then the task links in
        // link() would reach no exam handler.
        connectExamCommands(*form);
    }
    // Throws std::out_of_range for a name that sample() did not record.
    int32_t offset(const char* name) const { return sample().offsets.at(name); }
    // Clicks a link as the main window's viewer would; in these tests "$N,offset" opens an
    // exercise or help for N 1 to 4, the exam for 5 (with a third field naming its instructions
    // page) and the exam help page for 6.
    void link(const std::string& href) { form->ViewerHotSpotTargetClick(href); }
    // Reads a file the windows wrote into the book's user folder.
    std::string user(const char* file) const { return dir.read(std::string("book/user/") + file); }
    // Overwrites the copy's test file, so later links read records built by the test instead of
    // the sample's.
    void replaceTestFile(const std::string& bytes) const { dir.write("book/base/test.dat", bytes); }
    // Sets the text of the entry window's box named "Otvet" directly, with no key events;
    // ShortAnswersTypedWithBlanks types key by key instead.
    static void type(QDialog& d, const char* text) {
        d.findChild<QLineEdit*>(QStringLiteral("Otvet"))->setText(QString::fromUtf8(text));
    }

    // The temporary folder holding the copied book.
    TempDir dir;
    // The main window, started in SetUp on the copied book.
    std::unique_ptr<TForm1> form;
};

TEST_F(Exam, WholeExamReport) {
    // The third field 1 picks the exam's instructions page, as the field 2 in
    // InstructionsPicturesBesideThePage reads book/base/2.htm.
    const std::string exam = "$5," + std::to_string(offset("final")) + ",1";
    // Each step of the script is matched to the window named in it, in the order written, as those
    // windows open during link().
    DialogScript s;
    s.on("Exam",
         [](QDialog& d) {
             auto& e = static_cast<TExam&>(d);
             // Nine task buttons; the clock waits for the first task.
             EXPECT_EQ(e.ButtonsA.size() + e.ButtonsB.size() + e.ButtonsC.size(), 9u);
             // -1 marks a clock that has not started; opening the first task sets it.
             EXPECT_EQ(e.StartTick, -1);
             EXPECT_FALSE(e.Timer1->isActive());
             // 240:00 is the full exam time, 240 minutes, the same 14400 seconds that
             // TimeOverWithTaskWindowsOpen lets pass to end the exam.
             EXPECT_EQ(e.Timer->text(), "240:00");
             EXPECT_NE(e.Instr->toPlainText().indexOf(QStringLiteral("Как сдавать экзамен")), -1);
             shoot(e, "exam");
             e.ButtonsA[0]->click();
         })
        .on("ZadA",
            [](QDialog& d) {
                // The task window starts with no option chosen, so its OK button is disabled until
                // one option is clicked.
                auto& z = static_cast<TZadA&>(d);
                EXPECT_EQ(z.Name->text(), QStringLiteral("А1"));
                EXPECT_FALSE(z.Button2->isEnabled());
                // B2 is option 2, the wrong one for A1.
                z.B2->click();
            })
        .click("ZadA", "Button2") // option 2 (wrong), then changed below
        .on("Exam",
            [](QDialog& d) {
                auto& e = static_cast<TExam&>(d);
                // The first task opened has started the clock.
                EXPECT_NE(e.StartTick, -1);
                EXPECT_TRUE(e.Timer1->isActive());
                e.ButtonsA[0]->click();
            })
        .on("ZadA",
            [](QDialog& d) {
                auto& z = static_cast<TZadA&>(d);
                // Choice counts from 0, so option 2 shows as 1; the earlier answer is remembered
                // when the task opens again.
                EXPECT_EQ(z.Choice, 1); // reopened with option 2 selected and OK enabled
                EXPECT_TRUE(z.Button2->isEnabled());
                // Changing to option 1 replaces the wrong answer with the right one.
                z.B1->click();
            })
        .click("ZadA", "Button2") // A1: option 1, right
        .on("Exam", [](QDialog& d) { static_cast<TExam&>(d).ButtonsA[1]->click(); })
        .on("ZadA", [](QDialog& d) { static_cast<TZadA&>(d).B4->click(); })
        .click("ZadA", "Button2") // A2: option 4, wrong
        .on("Exam", [](QDialog& d) { static_cast<TExam&>(d).ButtonsA[2]->click(); })
        .on("ZadA",
            [](QDialog& d) {
                // Option 2 is picked but the window is cancelled afterwards, so A3 keeps no
                // answer.
                shoot(d, "task-a");
                static_cast<TZadA&>(d).B2->click();
            })
        .click("ZadA", "OptionBox972") // A3: cancelled, stays skipped
        .on("Exam", [](QDialog& d) { static_cast<TExam&>(d).ButtonsB[0]->click(); })
        .on("ZadB", [](QDialog& d) { shoot(d, "task-b"); })
        .click("ZadB", "Button2")
        .click("GetOtv", "OptionBox972") // the entry cancelled: the task window stays
        .click("ZadB", "Button2")
        .on("GetOtv",
            [](QDialog& d) {
                // 88 is the right answer to B1.
                type(d, "88");
                shoot(d, "answer-entry");
            })
        .click("GetOtv", "OptionBox971") // B1: right
        .on("Exam", [](QDialog& d) { static_cast<TExam&>(d).ButtonsB[1]->click(); })
        .click("ZadB", "Button2")
        .on("GetOtv", [](QDialog& d) { type(d, "1,5"); })
        .click("GetOtv", "OptionBox971") // B2: wrong, kept as 1.5
        .on("Exam", [](QDialog& d) { static_cast<TExam&>(d).ButtonsB[2]->click(); })
        .click("ZadB", "Button2")
        .on("GetOtv", [](QDialog& d) { type(d, "млечный путь"); })
        .click("GetOtv", "OptionBox971") // B3: right, whatever the letter case
        .on("Exam", [](QDialog& d) { static_cast<TExam&>(d).ButtonsC[0]->click(); })
        .click("ZadB", "Button2")
        .on("OtvB", [](QDialog& d) { shoot(d, "worked-answer"); })
        .click("OtvB", "Button2") // C1: judged right
        .on("Exam", [](QDialog& d) { static_cast<TExam&>(d).ButtonsC[1]->click(); })
        .click("ZadB", "Button2")
        .click("OtvB", "OptionBox971") // C2: judged wrong
        .on("Exam", [](QDialog& d) { shoot(d, "exam-answered"); })
        .click("Exam", "OptionBox972")
        .on("NotAll", [](QDialog& d) { shoot(d, "not-all"); })
        .click("NotAll", "OptionBox972") // not yet: the exam goes on
        .on("Exam",
            [](QDialog& d) {
                // Refusing the finish in the not-all window returns to the exam, which is still
                // showing.
                EXPECT_TRUE(d.isVisible());
                // The second attempt to finish, which is confirmed this time.
                static_cast<TExam&>(d).OptionBox972->click(); // the second finish
            })
        .click("NotAll", "OptionBox971")
        .on("ExOtch",
            [](QDialog& d) {
                // Img1 is shown for an exam report and Img2 for the help page, the reverse of
                // HelpPage.
                auto& r = static_cast<TExOtch&>(d);
                EXPECT_TRUE(r.Img1->isVisibleTo(&r));
                EXPECT_FALSE(r.Img2->isVisibleTo(&r));
                EXPECT_NE(r.Htm->toPlainText().indexOf(QStringLiteral("Отчет по экзамену")), -1);
                shoot(r, "report");
            })
        .click("ExOtch", "Button1");
    // Opens the exam; by the time this call returns, every step of the script is expected to have
    // run.
    link(exam);
    EXPECT_TRUE(s.done());
    // The report, with its date masked, must equal the saved expected page byte for byte.
    EXPECT_EQ(maskDate(user("report1.htm")), expectedPage("report.htm"));
    // Only report1.htm is written; no second report appears.
    EXPECT_FALSE(fs::exists(dir.file("book/user/report2.htm")));
    // The task windows wrote their pages in the user folder.
    EXPECT_NE(user("tmp2.htm").find(w1251("<p>Увеличение")), std::string::npos);

    // Another exam finished at once: every task skipped, and the report replaces the first.
    DialogScript again;
    // Finishing at once confirms through the not-all window, since no task was answered.
    again.click("Exam", "OptionBox972").click("NotAll", "OptionBox971").click("ExOtch", "Button1");
    link(exam);
    EXPECT_TRUE(again.done());
    // All nine tasks count as skipped, and the new report is written to report1.htm again,
    // replacing the first one.
    EXPECT_NE(user("report1.htm").find(w1251("Пропущенных задач - 9")), std::string::npos);
}

TEST_F(Exam, HelpPage) {
    DialogScript s;
    // The exam help page opens in the same report window, showing Img2 in place of Img1.
    s.on("ExOtch", [](QDialog& d) {
         auto& r = static_cast<TExOtch&>(d);
         EXPECT_FALSE(r.Img1->isVisibleTo(&r));
         EXPECT_TRUE(r.Img2->isVisibleTo(&r));
         // Without a printer the report says so instead of reporting a print that never was.
         if (QPrinterInfo::availablePrinters().isEmpty()) {
             // Records message boxes instead of showing them, so the check runs without a user.
             MessageRecorder rec;
             r.Button2->click();
             ASSERT_EQ(rec.messages.size(), 1u);
             EXPECT_EQ(rec.messages[0].text, w1251("Принтер не установлен"));
             EXPECT_EQ(rec.messages[0].caption, w1251("Отчет"));
         }
     }).click("ExOtch", "Button1");
    // The help link takes the exam's offset and has no instructions field.
    link("$6," + std::to_string(offset("final")));
    EXPECT_TRUE(s.done());
    // The help page carries no date, so it is compared without masking.
    EXPECT_EQ(user("help1.htm"), expectedPage("help.htm"));

    // No help file can be made: the message, and no window.
    fs::remove(dir.file("book/user/help1.htm"));
    // Folders named help1.htm to help9.htm take every file name, so no help file can be created.
    for (int n = 1; n <= 9; ++n)
        fs::create_directory(dir.file("book/user/help" + std::to_string(n) + ".htm"));
    // The failure is reported in a single message with the exam's caption, and the report window
    // does not open.
    MessageRecorder rec;
    link("$6," + std::to_string(offset("final")));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, w1251("Не могу создать файл отчета"));
    EXPECT_EQ(rec.messages[0].caption, w1251("Экзамен"));
}

TEST_F(Exam, NoReportFile) {
    // Folders in place of report1.htm to report9.htm leave the report with no file to be written
    // to.
    for (int n = 1; n <= 9; ++n)
        fs::create_directory(dir.file("book/user/report" + std::to_string(n) + ".htm"));
    MessageRecorder rec;
    DialogScript s;
    // The script has no report window step: the finish leads to the message alone.
    s.click("Exam", "OptionBox972").click("NotAll", "OptionBox971");
    link("$5," + std::to_string(offset("final")));
    EXPECT_TRUE(s.done());
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, w1251("Не могу создать файл отчета"));
}

// The time runs out while a task B waits for its typed answer: both windows close, the answer
// is not taken, tasks no longer open, and the finish asks nothing.
TEST_F(Exam, TimeOverWithTaskWindowsOpen) {
    MessageRecorder rec;
    // A clock value of the test's own, in milliseconds; the first task opens at 5000.
    uint32_t now = 5000;
    TExam* exam = nullptr;
    DialogScript s;
    s.on("Exam",
         [&](QDialog& d) {
             exam = &static_cast<TExam&>(d);
             // The exam reads time through TickCount, so replacing it lets the test move time by
             // hand and call the timer itself.
             exam->TickCount = [&] { return now; };
             exam->ButtonsB[0]->click();
         })
        .click("ZadB", "Button2")
        .on("GetOtv",
            [&](QDialog& d) {
                type(d, "88");
                // 60.5 seconds after the first task opened, the clock shows 239:00 and no message
                // has appeared yet.
                now += 60 * 1000 + 500;
                exam->Timer1Timer();
                EXPECT_EQ(exam->Timer->text(), "239:00");
                EXPECT_TRUE(rec.messages.empty());
                // A further 14400 seconds, the full 240 minutes, takes the remaining time to zero
                // and stops the timer while the entry window is still open.
                now += 14400 * 1000;
                exam->Timer1Timer();
                EXPECT_EQ(exam->Remaining, 0);
                EXPECT_EQ(exam->Timer->text(), "00:00");
                EXPECT_FALSE(exam->Timer1->isActive());
            })
        .on("Exam",
            [&](QDialog& d) {
                // The typed 88 was never accepted, so this task's state stays 0 and its text
                // empty.
                EXPECT_EQ(exam->Answers.state[4], 0);
                EXPECT_EQ(exam->Answers.text[4], "");
                // Opening a task after the time is over gives the same message again, which is the
                // second message counted below.
                exam->ButtonsA[0]->click(); // refused with the message again
                // The finish asks nothing: the report window follows directly, with no not-all
                // window.
                static_cast<TExam&>(d).OptionBox972->click();
            })
        .click("ExOtch", "Button1");
    link("$5," + std::to_string(offset("final")));
    EXPECT_TRUE(s.done());
    // One message when the time ran out and one when the task was refused, both with the Stop
    // icon.
    ASSERT_EQ(rec.messages.size(), 2u);
    for (const MessageRecord& m : rec.messages) {
        EXPECT_EQ(m.text, w1251("Время отведенное для экзамена закончилось!"));
        EXPECT_EQ(m.caption, w1251("Экзамен"));
        EXPECT_EQ(m.icon, MsgIcon::Stop);
    }
    // Nothing answered before the time ran out, so all nine tasks are skipped.
    EXPECT_NE(user("report1.htm").find(w1251("Пропущенных задач - 9")), std::string::npos);
}

// An exam of 13 A and 7 B tasks: rows of 10 and a centred 3, of 6 and 1; answers typed with a
// comma match stored ones with a point.
TEST_F(Exam, RowsAndCommaAnswers) {
    // Each record is a type byte followed by the record: 1 for a choice task (here with right
    // option 1 of 4), 2 for a typed answer.
    std::string area;
    for (int i = 0; i < 13; ++i)
        area += char(1) + choiceBytes("a" + std::to_string(i), 1, 4);
    // The stored answer uses a point; the test types it with a comma below.
    area += char(2) + answerBytes("b", "3.5");
    for (int i = 0; i < 6; ++i)
        area += char(2) + answerBytes("b", "x");
    // Ten zero bytes end the task area, as in every examBytes case in this file.
    area += std::string(10, '\0');
    replaceTestFile(examBytes(area));
    DialogScript s;
    s.on("Exam",
         [](QDialog& d) {
             auto& e = static_cast<TExam&>(d);
             ASSERT_EQ(e.ButtonsA.size(), 13u);
             ASSERT_EQ(e.ButtonsB.size(), 7u);
             // A buttons are 29 wide and placed every 31 pixels, rows 31 apart; B buttons are 28
             // wide, every 30, rows 28 apart; each row is centred on its own count.
             const int w = TExam::kWidth;
             for (int i = 0; i < 10; ++i)
                 EXPECT_EQ(e.ButtonsA[size_t(i)]->pos(),
                           QPoint(taskRowLeft(w, 29, 10) + i * 31, 43));
             for (int i = 0; i < 3; ++i)
                 EXPECT_EQ(e.ButtonsA[size_t(10 + i)]->pos(),
                           QPoint(taskRowLeft(w, 29, 3) + i * 31, 74));
             // The B section starts lower, so B6, the sixth of the first six, is at 148 and B7,
             // alone in its own row, is at 176.
             EXPECT_EQ(e.ButtonsB[5]->pos(), QPoint(taskRowLeft(w, 28, 6) + 5 * 30, 148));
             EXPECT_EQ(e.ButtonsB[6]->pos(), QPoint(taskRowLeft(w, 28, 1), 176));
             EXPECT_EQ(e.ButtonsB[6]->size(), QSize(28, 27));
             // Button names use the Cyrillic letter and the task's number counted from 1.
             EXPECT_EQ(e.ButtonsA[12]->objectName(), QStringLiteral("А13"));
             e.ButtonsB[0]->click();
         })
        .click("ZadB", "Button2")
        .on("GetOtv", [](QDialog& d) { type(d, "3,5"); })
        .click("GetOtv", "OptionBox971")
        .on("Exam", [](QDialog& d) {
            auto& e = static_cast<TExam&>(d);
            // Index 13 is the first B task, after the 13 A tasks; state 1 means right, and the
            // answer typed as 3,5 is stored as 3.5.
            EXPECT_EQ(e.Answers.state[13], 1);
            EXPECT_EQ(e.Answers.text[13], "3.5");
            // Rejecting the exam is the title bar's close: no finish and so no report.
            d.reject(); // the title bar's close: no report
        });
    // The rewritten test file holds only the exam, which therefore starts at offset 0.
    link("$5,0");
    EXPECT_TRUE(s.done());
    EXPECT_FALSE(fs::exists(dir.file("book/user/report1.htm")));
}

TEST_F(Exam, ChoiceExercise) {
    const std::string star = std::to_string(offset("nearest-star")); // 3 options, right 2
    DialogScript s;
    s.on("Resh1",
         [](QDialog& d) {
             auto& r = static_cast<TResh1&>(d);
             // Only as many option buttons as the record has are shown: three here, so B[3] is
             // hidden.
             EXPECT_TRUE(r.B[2]->isVisibleTo(&r));
             EXPECT_FALSE(r.B[3]->isVisibleTo(&r));
             EXPECT_EQ(r.B[0]->y(), 90);
             // One row of options makes the window 36 pixels lower than the two-row height of 215.
             EXPECT_EQ(r.height(), 215 - 36); // one row: the window is lower
             EXPECT_FALSE(r.Button2->isEnabled());
             // B[1] is option 2, the right one, which also enables OK.
             r.B[1]->click();
             shoot(r, "exercise-choice");
         })
        .click("Resh1", "Button2")
        .on("Prav",
            [](QDialog& d) {
                // Image2 is the wrong-answer picture, hidden for a right choice.
                EXPECT_FALSE(static_cast<TPrav&>(d).Image2->isVisibleTo(&d));
                shoot(d, "verdict-right");
            })
        .click("Prav", "OptionBox972");
    // Each exercise link opens a new exercise window; the choice from the previous run is not
    // kept.
    link("$1," + star);
    ASSERT_TRUE(s.done());

    DialogScript wrong;
    wrong.on("Resh1", [](QDialog& d) { static_cast<TResh1&>(d).B[0]->click(); })
        .click("Resh1", "Button2")
        .on("Prav",
            [](QDialog& d) {
                EXPECT_TRUE(static_cast<TPrav&>(d).Image2->isVisibleTo(&d));
                shoot(d, "verdict-wrong");
            })
        .click("Prav", "OptionBox972");
    link("$1," + star);
    ASSERT_TRUE(wrong.done());

    // Help: the question and the right option, no answer viewer; the exercise closes after it.
    DialogScript help;
    // Button3 opens help instead of checking an answer.
    help.click("Resh1", "Button3")
        .on("Pom",
            [](QDialog& d) {
                auto& p = static_cast<TPom&>(d);
                // Help shows the right option number and not an answer viewer, since a choice
                // record has no answer text.
                EXPECT_EQ(p.Otv->text(), "2");
                EXPECT_FALSE(p.Htm2->isVisibleTo(&p));
                EXPECT_TRUE(p.Img1->isVisibleTo(&p));
                EXPECT_NE(p.Htm->toPlainText().indexOf(QStringLiteral("Сириус")), -1);
                shoot(p, "help-choice");
            })
        .click("Pom", "Button1");
    link("$1," + star);
    EXPECT_TRUE(help.done());
}

TEST_F(Exam, OptionRows) {
    // A record with a given number of options, the top of each option button, and the window
    // height expected for it.
    struct Case {
        int options;
        std::vector<int> tops; // of each option
        int height;
    };
    // Five options fit in one row (height 179); six split 4 and 2 and nine split 5 and 4 over two
    // rows 34 pixels apart (height 215).
    const Case cases[] = {
        {5, {90, 90, 90, 90, 90}, 179},
        {6, {90, 90, 90, 90, 124, 124}, 215},
        {9, {90, 90, 90, 90, 90, 124, 124, 124, 124}, 215},
    };
    for (const Case& c : cases) {
        // A lone choice record at offset 0 with right option 1.
        replaceTestFile(choiceBytes("q", 1, c.options));
        DialogScript s;
        s.on("Resh1", [&](QDialog& d) {
            auto& r = static_cast<TResh1&>(d);
            EXPECT_EQ(r.height(), c.height) << c.options;
            // Options after the first row's count go into the second row; each row is centred on
            // its own count, with 32-pixel buttons every 35 pixels.
            const int first = firstOptionRowCount(c.options);
            for (int k = 0; k < c.options; ++k) {
                EXPECT_EQ(r.B[size_t(k)]->y(), c.tops[size_t(k)]) << c.options << " option " << k;
                const bool inFirst = k < first;
                // For six options, k = 4 is the first of the second row: left of a two-button row
                // plus 0 * 35.
                const int left = optionRowLeft(r.width(), 32, inFirst ? first : c.options - first);
                EXPECT_EQ(r.B[size_t(k)]->x(), left + (inFirst ? k : k - first) * 35);
            }
            // The last option is shown, so every option of the case is on screen.
            EXPECT_FALSE(r.B[size_t(c.options - 1)]->isHidden());
            d.reject();
        });
        // A lambda capturing the case by reference is fine, because the window opens and closes
        // inside this call.
        link("$1,0");
        EXPECT_TRUE(s.done()) << c.options;
    }
}

TEST_F(Exam, AnswerExerciseAndHelp) {
    const std::string year = std::to_string(offset("light-year"));
    // Button2 opens help with the answer alone: the question viewer and the label are hidden and
    // the answer viewer moves to the top, 5 pixels down.
    DialogScript answer; // ОТВЕТ: the answer alone
    answer.on("Resh2", [](QDialog& d) { shoot(d, "exercise-answer"); })
        .click("Resh2", "Button2")
        .on("Pom",
            [](QDialog& d) {
                auto& p = static_cast<TPom&>(d);
                EXPECT_FALSE(p.Htm->isVisibleTo(&p));
                EXPECT_FALSE(p.Label2->isVisibleTo(&p));
                EXPECT_TRUE(p.Img2->isVisibleTo(&p));
                EXPECT_EQ(p.Htm2->y(), 5);
                EXPECT_NE(p.Htm2->toPlainText().indexOf(QStringLiteral("путь")), -1);
            })
        .click("Pom", "Button1");
    link("$3," + year);
    ASSERT_TRUE(answer.done());

    // Button3 shows the question, the label and the answer stacked top to bottom, each 5 pixels
    // below the one above it.
    DialogScript both; // ПОМОЩЬ: question and answer
    both.click("Resh2", "Button3")
        .on("Pom",
            [](QDialog& d) {
                auto& p = static_cast<TPom&>(d);
                EXPECT_TRUE(p.Htm->isVisibleTo(&p));
                EXPECT_EQ(p.Label2->text(), QStringLiteral("Правильный ответ"));
                // A worked-answer record has no option number, so Otv stays hidden.
                EXPECT_FALSE(p.Otv->isVisibleTo(&p));
                EXPECT_EQ(p.Label2->y(), p.Htm->y() + p.Htm->height() + 5);
                EXPECT_EQ(p.Htm2->y(), p.Label2->y() + p.Label2->height() + 5);
                shoot(p, "help-answer");
            })
        .click("Pom", "Button1");
    link("$3," + year);
    ASSERT_TRUE(both.done());

    // The help links open the help window with no exercise window first: for an answer record the
    // answer viewer is shown, for a choice record it is hidden.
    DialogScript direct; // help links open the help window themselves
    direct.on("Pom", [](QDialog& d) { EXPECT_FALSE(static_cast<TPom&>(d).Htm2->isHidden()); })
        .click("Pom", "Button1")
        .on("Pom", [](QDialog& d) { EXPECT_TRUE(static_cast<TPom&>(d).Htm2->isHidden()); })
        .click("Pom", "Button1");
    // day-length is a question-and-answer record and moon-phase a choice record, so the two
    // windows differ as the script checks.
    link("$4," + std::to_string(offset("day-length")));
    link("$2," + std::to_string(offset("moon-phase")));
    EXPECT_TRUE(direct.done());
}

// The size of the picture a viewer holds under a name (a missing one is the small placeholder).
QSize pictureSize(const BookViewer& viewer, const char* name) {
    // Looks the image up in the viewer's document by its source name, as the page's img tags name
    // it.
    return viewer.document()
        ->resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(name)))
        .value<QImage>()
        .size();
}

// A dialog stands centred over the window that opened it.
void expectCentredOverOwner(const QDialog& d) {
    // Uses the owner's top-level window and frame geometry, so title bars count on both sides; two
    // pixels of rounding are allowed.
    const QWidget* owner = d.parentWidget()->window();
    const QPoint off = d.frameGeometry().center() - owner->frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 2) << d.objectName().toStdString() << " off by " << off.x()
                                        << ", " << off.y();
}

// The instructions page is a page of the data folder: its pictures are found beside it (bookmake
// puts them there), not in the task texts' "image" folder.
TEST_F(Exam, InstructionsPicturesBesideThePage) {
    // bookmake puts the instructions' picture in book/base/tasks, beside the pages of the data
    // folder.
    EXPECT_TRUE(fs::is_regular_file(dir.file("book/base/tasks/eclipse.gif")));
    DialogScript sample;
    sample.on("Exam", [](QDialog& d) {
        // 300 by 100 is the size of the sample's eclipse picture, which the placeholder would not
        // give.
        EXPECT_EQ(pictureSize(*static_cast<TExam&>(d).Instr, "tasks/eclipse.gif"), QSize(300, 100));
        d.reject();
    });
    link("$5," + std::to_string(offset("final")) + ",1");
    ASSERT_TRUE(sample.done());

    // dipper.gif is 240 by 140, which makes it easy to tell apart from the placeholder.
    const std::string dipper = EBOOK_SOURCE_DIR "/samples/book/ch1/dipper.gif";
    fs::copy_file(dipper, dir.file("book/base/beside.gif"));
    fs::create_directories(dir.file("book/image"));
    fs::copy_file(dipper, dir.file("book/image/imageonly.gif"));
    // One picture beside the page, one only in book/image, and one path leading out of the data
    // folder; only the first may resolve to the real picture.
    dir.write("book/base/2.htm", "<html><body><img src=\"beside.gif\"><img src=\"imageonly.gif\">"
                                 "<img src=\"../ebook.ini\"></body></html>");
    DialogScript own;
    own.on("Exam", [](QDialog& d) {
        const BookViewer& instr = *static_cast<TExam&>(d).Instr;
        EXPECT_EQ(pictureSize(instr, "beside.gif"), QSize(240, 140));
        EXPECT_NE(pictureSize(instr, "imageonly.gif"), QSize(240, 140));
        EXPECT_NE(pictureSize(instr, "../ebook.ini"), QSize(240, 140));
        d.reject();
    });
    // The third field 2 makes the exam show book/base/2.htm as its instructions.
    link("$5," + std::to_string(offset("final")) + ",2");
    EXPECT_TRUE(own.done());
}

// A report1.htm marked read-only is not replaced: the report goes to report2.htm.
TEST_F(Exam, ReadOnlyReportIsPassedOver) {
    dir.write("book/user/report1.htm", "kept");
    // Read permission only, for owner, group and others.
    fs::permissions(dir.file("book/user/report1.htm"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    DialogScript s;
    s.click("Exam", "OptionBox972")
        .on("NotAll",
            [](QDialog& d) {
                // The not-all window stands centred over the exam window that opened it.
                expectCentredOverOwner(d);
                static_cast<TNotAll&>(d).OptionBox971->click();
            })
        .on("ExOtch",
            [](QDialog& d) {
                EXPECT_NE(static_cast<TExOtch&>(d).Htm->toPlainText().indexOf(
                              QStringLiteral("Отчет по экзамену")),
                          -1);
                d.reject();
            });
    link("$5," + std::to_string(offset("final")));
    EXPECT_TRUE(s.done());
    // The read-only file keeps its content, and the report is written under the next number.
    EXPECT_EQ(user("report1.htm"), "kept");
    EXPECT_NE(user("report2.htm").find(w1251("Пропущенных задач - 9")), std::string::npos);
}

// The option count matters only to the exercise window; a record that could never be answered
// right is refused with the test file's message and opens nothing.
TEST_F(Exam, OptionCountWhereItIsUsed) {
    struct Case {
        // What the case checks, the test file it uses, the link clicked, whether a window opens,
        // and for help the right option shown.
        const char* what;
        std::string record;
        std::string link;
        bool opens;
        int shown = 0; // the help's right option
    };
    // 300 characters as a short answer are refused, while the same length after "<p>" is a worked
    // answer and is accepted.
    const std::string longAnswer(300, '5');
    const Case cases[] = {
        {"help of a record with 12 options", choiceBytes("q", 2, 12), "$2,0", true, 2},
        {"exercise of the same record", choiceBytes("q", 2, 12), "$1,0", false},
        {"help of a record whose right option is not offered", choiceBytes("q", 4, 3), "$2,0",
         true, 4},
        {"exercise of the same record", choiceBytes("q", 4, 3), "$1,0", false},
        {"exam with a task A whose right option is 5",
         examBytes(char(1) + choiceBytes("q", 5, 4) + std::string(10, '\0')), "$5,0", false},
        {"exam with a short answer longer than the box",
         examBytes(char(2) + answerBytes("q", longAnswer) + std::string(10, '\0')), "$5,0", false},
        {"exam with a worked answer of the same length",
         examBytes(char(2) + answerBytes("q", "<p>" + longAnswer) + std::string(10, '\0')),
         "$5,0", true},
    };
    for (const Case& c : cases) {
        // Each case rewrites the test file, so its record is at offset 0.
        replaceTestFile(c.record);
        MessageRecorder rec;
        DialogScript s;
        if (c.opens) {
            // The character after "$" picks the window: 2 opens help, the rest open the exam.
            s.on(c.link[1] == '2' ? "Pom" : "Exam", [&](QDialog& d) {
                // Help shows the stored right option even when it is above the option count or
                // beyond the twelve offered.
                if (c.link[1] == '2') EXPECT_EQ(static_cast<TPom&>(d).Otv->text().toInt(), c.shown);
                d.reject();
            });
        }
        link(c.link);
        EXPECT_TRUE(s.done()) << c.what;
        if (c.opens) {
            EXPECT_TRUE(rec.messages.empty()) << c.what;
            // A window that opens gives no message.
            continue;
        }
        ASSERT_EQ(rec.messages.size(), 1u) << c.what;
        // A refused record gives one Stop message naming the test file.
        EXPECT_NE(rec.messages[0].text.find("test.dat"), std::string::npos) << c.what;
        EXPECT_EQ(rec.messages[0].icon, MsgIcon::Stop) << c.what;
    }
}

// Short answers typed with a blank at the end or a doubled blank, key by key as the user types
// them, count as right; the entry window stands centred over the task window.
TEST_F(Exam, ShortAnswersTypedWithBlanks) {
    // Three typed-answer records; the second holds capitals, matched regardless of letter case.
    std::string area = char(2) + answerBytes("b1", "88");
    area += char(2) + answerBytes("b2", w1251("Млечный Путь"));
    area += char(2) + answerBytes("b3", "100");
    replaceTestFile(examBytes(area + std::string(10, '\0')));
    // Returns a script step that checks centring, types the text one character at a time through
    // key events carrying the character's text, then presses Return to accept the entry.
    auto typeKeys = [](const QString& text) {
        return [text](QDialog& d) {
            expectCentredOverOwner(d);
            auto* otvet = d.findChild<QLineEdit*>(QStringLiteral("Otvet"));
            // Key_unknown with the character as the event text lets Cyrillic letters be typed
            // without key codes of their own.
            for (const QChar ch : text) // key by key, Cyrillic ones too
                QTest::sendKeyEvent(QTest::Click, otvet, Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
            // Return accepts the entry in place of the OK button.
            QTest::keyClick(otvet, Qt::Key_Return);
        };
    };
    TExam* exam = nullptr;
    DialogScript s;
    s.on("Exam",
         [&](QDialog& d) {
             exam = &static_cast<TExam&>(d);
             exam->ButtonsB[0]->click();
         })
        .click("ZadB", "Button2")
        .on("GetOtv", typeKeys(QStringLiteral("88 ")))
        .on("Exam", [](QDialog& d) { static_cast<TExam&>(d).ButtonsB[1]->click(); })
        .click("ZadB", "Button2")
        .on("GetOtv", typeKeys(QStringLiteral(" млечный  путь")))
        .on("Exam", [](QDialog& d) { static_cast<TExam&>(d).ButtonsB[2]->click(); })
        .click("ZadB", "Button2")
        .on("GetOtv", typeKeys(QStringLiteral("10 0")))
        .on("Exam", [&](QDialog& d) {
            // A blank at the ends or a doubled blank still counts as right (1), but "10 0" is
            // wrong (2), as a blank inside a number is not dropped.
            EXPECT_EQ(exam->Answers.state, (std::vector<int8_t>{1, 1, 2}));
            EXPECT_EQ(exam->Answers.text[0], "88");
            // The stored text loses the outer blanks and the doubled one but keeps the letter case
            // as typed.
            EXPECT_EQ(exam->Answers.text[1], w1251("млечный путь"));
            d.reject();
        });
    link("$5,0");
    EXPECT_TRUE(s.done());
}

// The verdict closes on Enter.
TEST_F(Exam, VerdictClosesOnEnter) {
    DialogScript s;
    // B[0] is option 1, wrong for nearest-star, so the verdict shows Image2.
    s.on("Resh1", [](QDialog& d) { static_cast<TResh1&>(d).B[0]->click(); })
        .click("Resh1", "Button2")
        .on("Prav", [](QDialog& d) {
            EXPECT_TRUE(static_cast<TPrav&>(d).Image2->isVisibleTo(&d));
            // Return closes the verdict window, and its result code becomes 2.
            QTest::keyClick(&d, Qt::Key_Return);
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(d.result(), 2);
        });
    link("$1," + std::to_string(offset("nearest-star")));
    EXPECT_TRUE(s.done());
}

// A help page wider than the window widens the scroll box and the window by as much; the titles
// and the button stay centred. A narrow page leaves the window as designed.
TEST_F(Exam, HelpWidensForAWidePage) {
    // A question holding a 700-pixel-wide table, wider than the help window's 600-pixel scroll
    // box.
    replaceTestFile(answerBytes("<table width=700 border=1><tr><td>wide</td></tr></table>",
                                "<p>answer</p>"));
    DialogScript s;
    s.on("Pom",
         [](QDialog& d) {
             auto& p = static_cast<TPom&>(d);
             // The window's designed width is 640; grow is how much it widened for the page.
             const int grow = p.width() - 640;
             EXPECT_GT(grow, 0);
             // The scroll box widens by exactly as much as the window.
             EXPECT_EQ(p.Scr->width(), 600 + grow);
             EXPECT_GE(p.Htm->width(), 700);
             // A maximum of 0 means the page needs no horizontal scrolling.
             EXPECT_EQ(p.Scr->horizontalScrollBar()->maximum(), 0) << "the page fits";
             // Picture and button stay centred within one pixel of the window's middle.
             for (QWidget* w : {static_cast<QWidget*>(p.Img2), static_cast<QWidget*>(p.Button1)})
                 EXPECT_LE(std::abs(w->x() + w->width() / 2 - p.width() / 2), 1)
                     << w->objectName().toStdString() << " at " << w->x() << " of width "
                     << w->width();
             shoot(p, "help-wide");
             d.reject();
         })
        .on("Pom", [](QDialog& d) {
            // The narrow page opened second leaves the window at its designed 640.
            EXPECT_EQ(d.width(), 640);
            d.reject();
        });
    // The help window opens and closes inside each link() call, so each rewrite of the test file
    // takes effect before the next link.
    link("$4,0");
    replaceTestFile(answerBytes("<p>narrow</p>", "<p>answer</p>"));
    link("$4,0");
    EXPECT_TRUE(s.done());
}

// Task pictures come from the book's image folder; white in a GIF becomes the viewers' ivory.
TEST_F(Exam, TaskPictures) {
    fs::copy_file(EBOOK_SOURCE_DIR "/samples/book/ch1/dipper.gif",
                  dir.file("book/image/tasks/dipper.gif"));
    // A path with a backslash finds the same file as one with a slash.
    const auto plain = taskPicture(form->PagesPath(), "tasks/dipper.gif", false);
    const auto recoloured = taskPicture(form->PagesPath(), "tasks\\dipper.gif", true);
    ASSERT_TRUE(plain && recoloured);
    // Counts the pixels of one RGB colour, masking off the alpha byte.
    auto count = [](const QByteArray& bytes, QRgb colour) {
        const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == colour;
        return n;
    };
    EXPECT_GT(count(*plain, 0xFFFFFF), 0);
    EXPECT_EQ(count(*recoloured, 0xFFFFFF), 0);
    // Every white and every 0xFDFDFD pixel of the plain picture becomes ivory 0xFFFFF4 in the
    // recoloured one.
    EXPECT_EQ(count(*recoloured, 0xFFFFF4), count(*plain, 0xFFFFFF) + count(*plain, 0xFDFDFD));
    // A path leading out of the book's image folder is refused, as is a missing file.
    EXPECT_FALSE(taskPicture(form->PagesPath(), "../ebook.ini", false));
    EXPECT_FALSE(taskPicture(form->PagesPath(), "tasks/none.gif", true));
}

// A damaged test file: each link gives its message and opens no window.
TEST_F(Exam, DamagedTestFile) {
    const SampleFile& f = sample();
    const std::string links[] = {
        "$1," + std::to_string(offset("nearest-star")),
        "$2," + std::to_string(offset("moon-phase")),
        "$3," + std::to_string(offset("day-length")),
        "$4," + std::to_string(offset("light-year")),
        "$5," + std::to_string(offset("final")),
        "$6," + std::to_string(offset("final")),
    };
    // The byte at the exam's offset is set to 0x7F, which the existing note marks as putting the
    // exam's size past the end of the file.
    std::string pushed = f.bytes; // the exam's size past the end of the file
    pushed[size_t(offset("final"))] = char(0x7F);
    // The file cut two bytes into the exam, cut to three bytes, pushed past its end, and empty.
    const std::string damages[] = {f.bytes.substr(0, size_t(offset("final")) + 2),
                                   f.bytes.substr(0, 3), pushed, ""};
    for (const std::string& damaged : damages) {
        replaceTestFile(damaged);
        for (const std::string& l : links) {
            // The exercises before the exam stay whole when only the exam is damaged.
            const bool fine = damaged.size() > size_t(offset("final")) && l[1] < '5';
            if (fine) continue;
            MessageRecorder rec;
            // The script has no steps, so any window that opens fails it.
            DialogScript none; // any window that opens fails the script
            link(l);
            ASSERT_EQ(rec.messages.size(), 1u) << l << " on " << damaged.size() << " bytes";
            EXPECT_EQ(rec.messages[0].icon, MsgIcon::Stop);
            // Exam and exam help links take the exam's caption; the exercise and help links take
            // the exercise caption.
            EXPECT_EQ(rec.messages[0].caption, w1251(l[1] >= '5' ? "Экзамен" : "Упражнение"));
        }
    }
    // With the test file gone, the message names test.dat.
    fs::remove(dir.file("book/base/test.dat"));
    MessageRecorder rec;
    link(links[0]);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].text.find("test.dat"), std::string::npos);
}

} // namespace
