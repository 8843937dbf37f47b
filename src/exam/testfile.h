// "test.dat": the records of a book's exercises and exams, reached by the byte offsets that task
// links carry. The file comes with the book, so every count, length and offset is checked
// against the record and the file before anything is taken from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A question with numbered options (exercise kinds 1 and 2, exam tasks A).
struct ChoiceRecord {
    std::string question; // HTML fragment, Windows-1251
    int32_t right = 0;    // counted from 1
    int32_t options = 0;  // 1 to 9 for an exercise; not used by the help and the exam
};

// A question with a stored answer (exercise kinds 3 and 4, exam tasks B and C).
struct AnswerRecord {
    std::string question;
    std::string answer; // a worked answer when it contains "<", else a short answer to type
};

enum class TaskKind { A = 1, B = 2, C = 3 };

struct ExamTask {
    TaskKind kind = TaskKind::A;
    std::string question;
    std::string answer;  // B and C
    int32_t right = 0;   // A
    int32_t options = 0; // A
};

// Limits of an exam record: the exam window has task button pictures for 20, 12 and 8 tasks.
inline constexpr int kMaxExamTasks = 45;
inline constexpr int kMaxTasksA = 20;
inline constexpr int kMaxTasksB = 12;
inline constexpr int kMaxTasksC = 8;
inline constexpr int kMaxChoiceOptions = 9;
inline constexpr int kExamOptions = 4; // the exam offers four options whatever the record says
// The answer box takes this many characters: a longer short answer could never be typed.
inline constexpr size_t kMaxShortAnswer = 255;

struct ExamRecord {
    std::vector<ExamTask> tasks;          // in file order
    std::vector<int> listA, listB, listC; // indexes into tasks, per kind in file order
    const std::vector<int>& list(TaskKind kind) const {
        return kind == TaskKind::A ? listA : kind == TaskKind::B ? listB : listC;
    }
};

// Why a record could not be taken; message is the Windows-1251 text shown to the user.
struct TestStatus {
    enum Code {
        Ok,
        Missing,
        OffsetOutside,
        LengthPastEnd,
        NegativeCount,
        TooManyTasks,
        BadOptions,
        Unanswerable
    };
    Code code = Ok;
    std::string message;
    bool ok() const { return code == Ok; }
};

// What a choice record is read for: an exercise offers its option count, so the count must fit
// the window and the right option must be one of them; the help only shows the right option.
enum class ChoiceUse { Exercise, Help };

// Parsers over the bytes of the whole file. A task that could never be answered right (a right
// option that is not offered, a short answer longer than the answer box) is refused.
TestStatus parseChoiceRecord(std::string_view file, int64_t offset, ChoiceRecord& out,
                             ChoiceUse use);
TestStatus parseAnswerRecord(std::string_view file, int64_t offset, AnswerRecord& out);
TestStatus parseExamRecord(std::string_view file, int64_t offset, ExamRecord& out);

// The same on "test.dat" of the folder basePath (Windows-1251, ending with a backslash): the file
// is read for each record and not kept.
TestStatus readChoiceRecord(const std::string& basePath, int64_t offset, ChoiceRecord& out,
                            ChoiceUse use);
TestStatus readAnswerRecord(const std::string& basePath, int64_t offset, AnswerRecord& out);
TestStatus readExamRecord(const std::string& basePath, int64_t offset, ExamRecord& out);
