// Short answers, the clock, scoring edge cases and where reports go.
#include "exam/examrules.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "support/testenv.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(ExamRules, ShortAnswers) {
    struct Case {
        const char *typed, *stored;
        bool right;
    };
    const Case cases[] = {
        {"3,5", "3.5", true}, {"3.5", "3,5", true},
        {"3,5", "35", false}, {"млечный путь", "Млечный Путь", true},
        {"ЁЖ", "ёж", true},   {"", "", true},
        {"100", "1000", false},
        // Blanks at the ends and doubled blanks are not part of the answer.
        {"88 ", "88", true}, {" 88", "88", true}, {"Млечный  Путь", "Млечный Путь", true},
        {"млечный\tпуть", "МЛЕЧНЫЙ ПУТЬ", true}, {"88", " 88  ", true},
        {"8 8", "88", false}, {"Млечный Путь", "МлечныйПуть", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortAnswerRight(w1251(c.typed), w1251(c.stored)), c.right)
            << c.typed << " / " << c.stored;
    EXPECT_EQ(withPoints("3,5,1"), "3.5.1");
    EXPECT_EQ(shortAnswerText("  3,5   km \t"), "3.5 km");
    EXPECT_TRUE(isWorkedAnswer("<p>36</p>"));
    EXPECT_FALSE(isWorkedAnswer("36"));
}

TEST(ExamRules, Clock) {
    EXPECT_EQ(countdownText(14400), "240:00");
    EXPECT_EQ(countdownText(599), "09:59");
    EXPECT_EQ(countdownText(0), "00:00");
    EXPECT_EQ(remainingSeconds(1000, 1000), 14400);
    EXPECT_EQ(remainingSeconds(1000, 1999), 14400);
    EXPECT_EQ(remainingSeconds(1000, 2000), 14399);
    EXPECT_EQ(remainingSeconds(0xFFFFF000u, 0x00001000u), 14400 - 8); // the tick counter wrapped
    EXPECT_EQ(remainingSeconds(0, 14400000u), 0);
    EXPECT_EQ(remainingSeconds(0, 0xFFFFFFFFu), 0);
}

TEST(ExamRules, Rows) {
    // 13 A tasks: a row of 10 and a centred row of 3 in a 640-pixel window.
    EXPECT_EQ(taskRowLeft(640, 29, 10), 165);
    EXPECT_EQ(taskRowLeft(640, 29, 3), 273);
    EXPECT_EQ(taskRowLeft(15, 28, 1), -7); // rounded towards zero
    struct Case {
        int options, first;
    };
    for (const Case c : {Case{1, 1}, Case{5, 5}, Case{6, 4}, Case{7, 5}, Case{9, 5}})
        EXPECT_EQ(firstOptionRowCount(c.options), c.first) << c.options;
    EXPECT_EQ(optionRowLeft(300, 32, 5), 64);
}

TEST(ExamRules, Scoring) {
    ExamRecord exam;
    exam.tasks.resize(4);
    exam.tasks[0] = {TaskKind::A, "q", "", 5, 4}; // right option 5: never right
    exam.tasks[1] = {TaskKind::A, "q", "", 2, 4};
    exam.tasks[2] = {TaskKind::B, "q", "1", 0, 0};
    exam.tasks[3] = {TaskKind::C, "q", "<p>", 0, 0};
    ExamAnswers answers(4);
    const ExamScore none = scoreExam(exam, answers);
    EXPECT_EQ(none.skipped, 4);
    EXPECT_EQ(none.right + none.wrong, 0);
    answers.state = {4, 2, 2, 1};
    const ExamScore s = scoreExam(exam, answers);
    EXPECT_EQ(s.right, 2);
    EXPECT_EQ(s.wrong, 2);
    EXPECT_EQ(s.skipped, 0);
    EXPECT_TRUE(answers.allAnswered());
}

// The first of report1..report9 that can be written; the tenth report overwrites report1.
TEST(ExamRules, NumberedPages) {
    TempDir dir;
    const std::string user = readerPath(dir.path(), true);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(writeNumberedPage(user, "report", "x"), user + "report1.htm");
    std::filesystem::remove(dir.file("report1.htm"));
    std::filesystem::create_directory(dir.file("report1.htm")); // held: not writable as a file
    EXPECT_EQ(writeNumberedPage(user, "report", "y"), user + "report2.htm");
    EXPECT_EQ(dir.read("report2.htm"), "y");
    // Marked read-only, it is kept (the atomic writer would have renamed over it).
    namespace fs = std::filesystem;
    fs::permissions(dir.file("report2.htm"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(writeNumberedPage(user, "report", "w"), user + "report3.htm");
    EXPECT_EQ(dir.read("report2.htm"), "y");
    EXPECT_EQ(dir.read("report3.htm"), "w");
    for (int n = 2; n <= 9; ++n)
        std::filesystem::create_directory(dir.file("help" + std::to_string(n) + ".htm"));
    std::filesystem::create_directory(dir.file("help1.htm"));
    EXPECT_EQ(writeNumberedPage(user, "help", "z"), "");
}

// The report shows a typed answer for a short-answer task only: a worked task answered by typing
// is reported by its verdict alone.
TEST(ExamRules, ReportShowsTypedAnswersOfShortAnswerTasksOnly) {
    ExamRecord exam;
    exam.tasks = {{TaskKind::B, "qb", "12", 0, 0}, {TaskKind::C, "qc", "7", 0, 0}};
    ExamAnswers answers(2);
    answers.state = {1, 1};
    answers.text = {"12", "7"};
    const std::string page = examReportPage(exam, answers, "01.01.2025");
    const std::string typed = w1251("<i>Введен ответ</i> - \"<b>");
    EXPECT_NE(page.find(typed + "12</b>"), std::string::npos);
    EXPECT_EQ(page.find(typed + "7</b>"), std::string::npos);
}

} // namespace
