// The rules of a timed exam and of its pages: short answers, the countdown, scoring, the report
// and the help page, and where the task buttons and options stand.
#pragma once

#include "exam/testfile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- answers -------------------------------------------------------------------------------

// A stored answer with "<" in it is a worked answer the user judges; any other is typed.
bool isWorkedAnswer(std::string_view answer);
// The typed text as it is kept: every "," becomes ".".
std::string withPoints(std::string_view text);
// A short answer as it is compared and kept: "," as ".", no blanks at either end, one blank
// between words.
std::string shortAnswerText(std::string_view text);
// A typed short answer against the stored one: commas count as points, letter case and extra
// blanks are ignored.
bool shortAnswerRight(std::string_view typed, std::string_view stored);

// What the user gave for each task of an exam (indexed like the task table).
struct ExamAnswers {
    // 0: not answered; task A: the chosen option 1 to 4; tasks B and C: 1 right, 2 wrong.
    std::vector<int8_t> state;
    std::vector<std::string> text; // the typed short answer of a task B or C
    explicit ExamAnswers(size_t tasks = 0) : state(tasks, 0), text(tasks) {}
    bool allAnswered() const;
};

// ---- the clock -----------------------------------------------------------------------------

inline constexpr int kExamSeconds = 14400; // four hours
// Seconds left at tick now (milliseconds) for an exam whose clock started at tick start; the
// tick counter wraps, so the difference is taken modulo 2^32. Never below 0.
int remainingSeconds(uint32_t start, uint32_t now);
// "240:00": minutes (any number of digits, at least two) and seconds.
std::string countdownText(int remaining);

// ---- the report and the help page ------------------------------------------------------------

struct ExamScore {
    int right = 0, wrong = 0, skipped = 0;
};
ExamScore scoreExam(const ExamRecord& exam, const ExamAnswers& answers);

// The report page (Windows-1251); date is today's date as the system writes it short.
std::string examReportPage(const ExamRecord& exam, const ExamAnswers& answers,
                           std::string_view date);
// The page with every task's right answer.
std::string examHelpPage(const ExamRecord& exam);

// Writes the page to the first of <userPath><stem>1.htm .. <stem>9.htm that can be written (one
// that is there and read-only is passed over) and returns its path; empty when none can.
std::string writeNumberedPage(const std::string& userPath, std::string_view stem,
                              std::string_view bytes);

// ---- where things stand --------------------------------------------------------------------

// Left edge of the first of count task buttons centred in a window: 2 pixels between them.
int taskRowLeft(int windowWidth, int pictureWidth, int count);
// The rows of an exercise's options: how many go to the first row (5, or 4 when there are 6).
int firstOptionRowCount(int options);
// Left edge of the first of count options centred in a client width: 3 pixels between them.
int optionRowLeft(int clientWidth, int optionWidth, int count);
