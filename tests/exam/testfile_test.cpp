// The test-file reader on records made byte by byte and on the sample book's file, whole and
// damaged in every way a length, a count or a cut can damage it.
#include "exam/testfile.h"
#include "testbytes.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "samplefile.h"
#include "support/testenv.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Puts the single kind byte in front of a record body, as each exam task starts. The cases below
// read kind 1 as an A task, 2 as B, and 0, 3 and 4 as C.
std::string task(char kind, const std::string& body) {
    return std::string(1, kind) + body;
}

TEST(TestFile, ExamAreaWalk) {
    struct Case {
        const char* what;
        std::string area;
        size_t tasks;
    };
    // An A task takes 13 bytes (kind 1, question length 4, right 4, options 4) and a B task 9
    // (kind 1, two lengths of 4). A task is read only if it starts below the area size minus 10.
    // In A then B (22 bytes), B starts at 13, which is not below 12, so it is skipped; two more
    // bytes raise the bound to 14 and B is read.
    const std::string emptyA = task(1, choiceBytes("", 1, 4)); // 13 bytes
    const std::string emptyB = task(2, answerBytes("", ""));   // 9 bytes
    const Case cases[] = {
        {"one empty A task: starts at 0 < 13 - 10", emptyA, 1},
        {"an empty B task starting at S - 9 is not read", emptyA + emptyB, 1},
        {"padded, the same B task is read", emptyA + emptyB + std::string(2, '\0'), 2},
        {"kinds 0 and 4 are C tasks",
         task(0, answerBytes("q", "1")) + task(4, answerBytes("q", "2")), 2},
        {"nothing but padding", std::string(10, '\0'), 0},
    };
    for (const Case& c : cases) {
        ExamRecord exam;
        // The two leading bytes put the exam record at offset 2, so the parse must start from the
        // offset it is given, not from the file's start.
        const std::string file = "xx" + examBytes(c.area);
        ASSERT_TRUE(parseExamRecord(file, 2, exam).ok()) << c.what;
        EXPECT_EQ(exam.tasks.size(), c.tasks) << c.what;
    }
    ExamRecord exam;
    ASSERT_TRUE(
        parseExamRecord(examBytes(task(0, answerBytes("q", "1")) + task(1, choiceBytes("w", 3, 7)) +
                                  task(4, answerBytes("e", "<p>2</p>"))),
                        0, exam)
            .ok());
    ASSERT_EQ(exam.tasks.size(), 3u);
    EXPECT_EQ(exam.tasks[0].kind, TaskKind::C);
    EXPECT_EQ(exam.tasks[1].kind, TaskKind::A);
    EXPECT_EQ(exam.tasks[1].right, 3);
    EXPECT_EQ(exam.tasks[2].answer, "<p>2</p>");
    // listC and listA hold task indices by kind, in file order.
    EXPECT_EQ(exam.listC, (std::vector<int>{0, 2}));
    EXPECT_EQ(exam.listA, (std::vector<int>{1}));
}

TEST(TestFile, Limits) {
    struct Case {
        int a, b, c;
        bool ok;
    };
    // The accepted case sets the caps at 20 A, 12 B and 8 C tasks; one more of any single kind is
    // refused as TooManyTasks.
    for (const Case& c : {Case{20, 12, 8, true}, Case{21, 0, 0, false}, Case{0, 13, 0, false},
                          Case{0, 0, 9, false}}) {
        std::string area;
        for (int i = 0; i < c.a; ++i)
            area += task(1, choiceBytes("a", 1, 4));
        for (int i = 0; i < c.b; ++i)
            area += task(2, answerBytes("b", "1"));
        for (int i = 0; i < c.c; ++i)
            area += task(3, answerBytes("c", "<p>"));
        area += std::string(10, '\0'); // no task starts in the last ten bytes
        ExamRecord exam;
        const TestStatus s = parseExamRecord(examBytes(area), 0, exam);
        EXPECT_EQ(s.ok(), c.ok) << c.a << " " << c.b << " " << c.c;
        if (!c.ok) {
            EXPECT_EQ(s.code, TestStatus::TooManyTasks);
        }
    }
    ChoiceRecord r;
    const ChoiceUse exercise = ChoiceUse::Exercise;
    // The record is 13 bytes, so offset 30 lies past its end and offset -1 before its start; both
    // are refused as OffsetOutside in either use.
    EXPECT_TRUE(parseChoiceRecord(choiceBytes("q", 1, 9), 0, r, exercise).ok());
    EXPECT_EQ(parseChoiceRecord(choiceBytes("q", 1, 9), 30, r, exercise).code,
              TestStatus::OffsetOutside);
    EXPECT_EQ(parseChoiceRecord(choiceBytes("q", 1, 9), -1, r, ChoiceUse::Help).code,
              TestStatus::OffsetOutside);

    AnswerRecord a;
    TempDir dir;
    // The answer record is read from test.dat in the user folder; with that folder empty, the
    // status is Missing and its message names the file.
    const TestStatus missing = readAnswerRecord(readerPath(dir.path(), true), 0, a);
    EXPECT_EQ(missing.code, TestStatus::Missing);
    EXPECT_NE(missing.message.find("test.dat"), std::string::npos);
}

// The option count is checked where it is used (the exercise window), and a task that could never
// be answered right is refused wherever it is answered.
TEST(TestFile, OptionCountAndUnanswerableTasks) {
    struct Choice {
        const char* what;
        int32_t right, options;
        TestStatus::Code exercise, help;
    };
    // Only the exercise use checks the option count, which must lie in 1..9, and the right option,
    // which must lie in 1..count; the help use accepts every one of these records.
    const Choice choices[] = {
        {"nine options, the last right", 9, 9, TestStatus::Ok, TestStatus::Ok},
        {"one option", 1, 1, TestStatus::Ok, TestStatus::Ok},
        {"no options", 1, 0, TestStatus::BadOptions, TestStatus::Ok},
        {"ten options", 1, 10, TestStatus::BadOptions, TestStatus::Ok},
        {"a negative count", 1, -1, TestStatus::BadOptions, TestStatus::Ok},
        {"right option past the count", 4, 3, TestStatus::Unanswerable, TestStatus::Ok},
        {"right option 0", 0, 3, TestStatus::Unanswerable, TestStatus::Ok},
    };
    for (const Choice& c : choices) {
        ChoiceRecord r;
        const std::string bytes = choiceBytes("q", c.right, c.options);
        const TestStatus exercise = parseChoiceRecord(bytes, 0, r, ChoiceUse::Exercise);
        EXPECT_EQ(exercise.code, c.exercise) << c.what;
        EXPECT_EQ(exercise.message.empty(), c.exercise == TestStatus::Ok) << c.what;
        EXPECT_EQ(parseChoiceRecord(bytes, 0, r, ChoiceUse::Help).code, c.help) << c.what;
    }

    struct Exam {
        const char* what;
        std::string task;
        bool ok;
    };
    // In an exam, an A task's right option must be 1..4 whatever option count it gives. A short
    // answer may have at most 255 characters once the blanks at its ends are dropped. A C task's
    // plain answer of 256 is refused, while a worked one of 300 is accepted.
    const std::string longAnswer(256, '7');
    const Exam exams[] = {
        {"task A, right option 4 of the four offered", task(1, choiceBytes("q", 4, 2)), true},
        {"task A, right option 5", task(1, choiceBytes("q", 5, 9)), false},
        {"task A, right option 0", task(1, choiceBytes("q", 0, 4)), false},
        {"task B, short answer of 255", task(2, answerBytes("q", longAnswer.substr(1))), true},
        {"task B, short answer of 256", task(2, answerBytes("q", longAnswer)), false},
        {"task C, short answer of 256", task(3, answerBytes("q", longAnswer)), false},
        {"task B, blanks around 255", task(2, answerBytes("q", "  " + longAnswer.substr(1) + " ")),
         true},
        {"task C, worked answer of 300", task(3, answerBytes("q", "<p>" + longAnswer + "</p>")),
         true},
    };
    for (const Exam& e : exams) {
        ExamRecord exam;
        // Ten trailing zero bytes keep the single task below the area's read bound.
        const TestStatus s = parseExamRecord(examBytes(e.task + std::string(10, '\0')), 0, exam);
        EXPECT_EQ(s.ok(), e.ok) << e.what;
        if (!e.ok) {
            EXPECT_EQ(s.code, TestStatus::Unanswerable) << e.what;
            EXPECT_NE(s.message.find("test.dat"), std::string::npos) << e.what;
        }
    }
}

// Reads the record a target names; the exam's tasks count as its parse.
TestStatus readTarget(std::string_view file, const SampleRecord& t) {
    // The kind kept for the target chooses the parser; choice records are read in exercise use, so
    // their option count is checked as well.
    switch (t.kind) {
    case SampleRecord::Choice: {
        ChoiceRecord r;
        return parseChoiceRecord(file, t.offset, r, ChoiceUse::Exercise);
    }
    case SampleRecord::Answer: {
        AnswerRecord r;
        return parseAnswerRecord(file, t.offset, r);
    }
    case SampleRecord::Exam: {
        ExamRecord r;
        return parseExamRecord(file, t.offset, r);
    }
    }
    return {};
}

// Where each record ends in the whole file.
size_t recordEnd(const SampleFile& f, const SampleRecord& t) {
    // An exam record carries its own size in its first four bytes, so it ends four bytes plus that
    // size after its offset.
    if (t.kind == SampleRecord::Exam) {
        int32_t size = 0;
        std::memcpy(&size, f.bytes.data() + t.offset, 4);
        return size_t(t.offset) + 4 + size_t(size);
    }
    // Other records hold no total size, so each is taken to end at the next target's offset, or at
    // the file's end if no target follows.
    size_t end = f.bytes.size();
    for (const auto& [name, other] : f.targets)
        if (other.offset > t.offset) end = std::min(end, size_t(other.offset));
    return end;
}

TEST(TestFile, SampleBookRecords) {
    const SampleFile& f = sample();
    ASSERT_EQ(f.targets.size(), 5u);
    ChoiceRecord star;
    ASSERT_TRUE(
        parseChoiceRecord(f.bytes, f.targets.at("nearest-star").offset, star, ChoiceUse::Exercise)
            .ok());
    EXPECT_EQ(star.right, 2);
    EXPECT_EQ(star.options, 3);
    AnswerRecord day;
    ASSERT_TRUE(parseAnswerRecord(f.bytes, f.targets.at("day-length").offset, day).ok());
    EXPECT_EQ(day.answer, "24");
    ExamRecord exam;
    ASSERT_TRUE(parseExamRecord(f.bytes, f.targets.at("final").offset, exam).ok());
    EXPECT_EQ(exam.listA.size(), 4u);
    EXPECT_EQ(exam.listB.size(), 3u);
    EXPECT_EQ(exam.listC.size(), 2u);
    EXPECT_EQ(exam.tasks[6].answer, w1251("Млечный Путь"));
}

// Cut anywhere (every record and field boundary among the cuts), each record is read whole or
// refused with a message; a refusal never reads past the cut (the sanitizers watch).
TEST(TestFile, TruncatedSampleFile) {
    const SampleFile& f = sample();
    // Cuts run from 0 up to one byte short of the whole file. A record counts as whole once its
    // recordEnd is at or below the cut, and at cut 0 every target must be refused.
    for (size_t cut = 0; cut < f.bytes.size(); ++cut) {
        const std::string part = f.bytes.substr(0, cut); // a copy: reading past it is caught
        for (const auto& [name, t] : f.targets) {
            const TestStatus s = readTarget(part, t);
            const bool whole = recordEnd(f, t) <= cut;
            EXPECT_EQ(s.ok(), whole) << name << " cut at " << cut;
            if (!s.ok()) {
                EXPECT_FALSE(s.message.empty());
                EXPECT_TRUE(s.code == TestStatus::OffsetOutside ||
                            s.code == TestStatus::LengthPastEnd)
                    << name << " cut at " << cut;
            }
        }
    }
}

// Every length and count field of the file, pushed past the end of its record or made negative.
TEST(TestFile, LengthsPushedPastTheEnd) {
    const SampleFile& f = sample();
    struct Field {
        std::string name;
        size_t at;
        bool isLength; // a text length or the exam size (else a right option or option count)
    };
    std::vector<Field> fields;
    // Reads the 4-byte length at `at` from the undamaged file and steps over that length field and
    // its text.
    auto textAt = [&](size_t at) { // position after the text whose length is at `at`
        int32_t n = 0;
        std::memcpy(&n, f.bytes.data() + at, 4);
        return at + 4 + size_t(n);
    };
    for (const auto& [name, t] : f.targets) {
        size_t p = size_t(t.offset);
        if (t.kind == SampleRecord::Exam) {
            fields.push_back({name + " size", p, true});
            const size_t end = recordEnd(f, t);
            p += 4;
            // This uses the reader's own bound, so no task starts within the last ten bytes of the
            // exam's area.
            while (p + 10 < end) {
                const char kind = f.bytes[p++];
                fields.push_back({name + " question", p, true});
                p = textAt(p);
                // Kind 1 is an A task: after its question come the right option and the option
                // count, 8 bytes that are not lengths, so they are stepped over and not recorded.
                if (kind == 1) {
                    p += 8;
                } else {
                    fields.push_back({name + " answer", p, true});
                    p = textAt(p);
                }
            }
            continue;
        }
        fields.push_back({name + " question", p, true});
        p = textAt(p);
        // An answer record's second field is its answer length. A choice record has the right
        // option next and then the option count at p + 4, which is the field that gets damaged.
        if (t.kind == SampleRecord::Answer)
            fields.push_back({name + " answer", p, true});
        else
            fields.push_back({name + " options", p + 4, false});
    }
    ASSERT_GT(fields.size(), 20u);
    for (const Field& field : fields) {
        // These are the bytes left after the field. Writing rest + 1 as a length asks for one byte
        // beyond the file; the other values try the int32 extremes and a negative number.
        const size_t rest = f.bytes.size() - field.at - 4;
        for (int64_t v : {int64_t(rest) + 1, int64_t(INT32_MAX), int64_t(-1), int64_t(INT32_MIN)}) {
            std::string damaged = f.bytes;
            // The value is cut to 32 bits and written low byte first, the same way putInt writes
            // it.
            const uint32_t u = uint32_t(int32_t(v));
            for (int i = 0; i < 4; ++i)
                damaged[field.at + size_t(i)] = char((u >> (8 * i)) & 0xFF);
            bool refused = false;
            // The damaged field may belong to any record, so it is enough that some target
            // refuses, and each refusal must carry a message.
            for (const auto& [name, t] : f.targets) {
                const TestStatus s = readTarget(damaged, t);
                if (s.ok()) continue;
                refused = true;
                EXPECT_FALSE(s.message.empty());
            }
            EXPECT_TRUE(refused) << field.name << " = " << v;
        }
    }
}

} // namespace
