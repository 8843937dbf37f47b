/*
 * Parses records of test.dat from a byte buffer. A cursor reads little-endian 32-bit integers,
 * single bytes and length-prefixed texts, and each read refuses to run past its slice. The choice,
 * answer and exam parsers first locate the record through recordAt, then read its fields with a
 * cursor and check that the task can be answered. The read functions load the whole file and hand
 * it to the matching parser. The first failure stops the parse and comes back as a TestStatus with
 * a Windows-1251 message, so out may be partly filled.
 */
#include "exam/testfile.h"

#include "exam/examrules.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

TestStatus fail(TestStatus::Code code, std::string_view utf8) {
    return {code, w1251(utf8)};
}

// Reads fields of one record, never past its end.
class Cursor {
  public:
    Cursor(std::string_view bytes) : m_bytes(bytes) {}
    size_t position() const { return m_pos; }

    TestStatus int32(int32_t& v) {
        // The remaining size is compared instead of computing m_pos + 4. m_pos never exceeds the
        // size, so the subtraction cannot wrap.
        if (m_bytes.size() - m_pos < 4) return pastEnd();
        uint32_t u = 0;
        // Bytes are combined from the highest address down. The bytes 01 00 00 00 give 1, and FF
        // FF FF FF give -1 after the cast.
        for (int i = 3; i >= 0; --i)
            u = (u << 8) | uint8_t(m_bytes[m_pos + size_t(i)]);
        v = int32_t(u);
        m_pos += 4;
        return {};
    }
    TestStatus byte(int8_t& v) {
        if (m_pos >= m_bytes.size()) return pastEnd();
        v = int8_t(m_bytes[m_pos++]);
        return {};
    }
    TestStatus text(std::string& out) {
        int32_t n = 0;
        if (TestStatus s = int32(n); !s.ok()) return s;
        // A negative length is refused before it can turn into a huge size_t.
        if (n < 0)
            return fail(TestStatus::NegativeCount,
                        "Файл заданий test.dat повреждён: отрицательная длина текста задания");
        // A length of 10 with 6 bytes left is refused rather than cut short.
        if (size_t(n) > m_bytes.size() - m_pos) return pastEnd();
        out.assign(m_bytes.substr(m_pos, size_t(n)));
        m_pos += size_t(n);
        return {};
    }

  private:
    static TestStatus pastEnd() {
        return fail(TestStatus::LengthPastEnd,
                    "Файл заданий test.dat повреждён: запись задания обрывается раньше, чем "
                    "указано в ней");
    }
    std::string_view m_bytes;
    size_t m_pos = 0;
};

// A right option the window does not offer could never be chosen.
TestStatus offered(int32_t right, int32_t options) {
    if (right >= 1 && right <= options) return {};
    return fail(TestStatus::Unanswerable, "Файл заданий test.dat повреждён: правильный вариант "
                                          "ответа не входит в число предложенных");
}

// A short answer is typed into a box of 255 characters; a worked answer is judged, not typed.
TestStatus typeable(const std::string& answer) {
    if (isWorkedAnswer(answer) || shortAnswerText(answer).size() <= kMaxShortAnswer) return {};
    return fail(TestStatus::Unanswerable, "Файл заданий test.dat повреждён: краткий ответ "
                                          "длиннее 255 знаков, его нельзя ввести");
}

// The bytes from the offset to the end of the file.
TestStatus recordAt(std::string_view file, int64_t offset, std::string_view& rest) {
    // The offset is checked before substr, which throws past the end. An offset equal to the size
    // leaves no bytes to read, so it is refused too.
    if (offset < 0 || uint64_t(offset) >= file.size())
        return fail(TestStatus::OffsetOutside,
                    "Задание не найдено: ссылка указывает за пределы файла заданий test.dat");
    rest = file.substr(size_t(offset));
    return {};
}

TestStatus choiceFields(Cursor& c, ChoiceRecord& out) {
    if (TestStatus s = c.text(out.question); !s.ok()) return s;
    if (TestStatus s = c.int32(out.right); !s.ok()) return s;
    return c.int32(out.options);
}

TestStatus answerFields(Cursor& c, AnswerRecord& out) {
    if (TestStatus s = c.text(out.question); !s.ok()) return s;
    return c.text(out.answer);
}

TestStatus readWhole(const std::string& basePath, std::string& bytes) {
    const std::string path = basePath + "test.dat";
    if (!readFile(path, bytes))
        return {TestStatus::Missing, w1251("Не могу открыть файл заданий ") + path};
    return {};
}

} // namespace

TestStatus parseChoiceRecord(std::string_view file, int64_t offset, ChoiceRecord& out,
                             ChoiceUse use) {
    std::string_view rest;
    if (TestStatus s = recordAt(file, offset, rest); !s.ok()) return s;
    Cursor c(rest);
    if (TestStatus s = choiceFields(c, out); !s.ok()) return s;
    // Returning here leaves the option count and the right option unchecked.
    if (use == ChoiceUse::Help) return {};
    // The exercise window has pictures for nine options.
    if (out.options < 1 || out.options > kMaxChoiceOptions)
        return fail(TestStatus::BadOptions, "Файл заданий test.dat повреждён: число вариантов "
                                            "ответа должно быть от 1 до 9");
    return offered(out.right, out.options);
}

TestStatus parseAnswerRecord(std::string_view file, int64_t offset, AnswerRecord& out) {
    std::string_view rest;
    if (TestStatus s = recordAt(file, offset, rest); !s.ok()) return s;
    Cursor c(rest);
    return answerFields(c, out);
}

TestStatus parseExamRecord(std::string_view file, int64_t offset, ExamRecord& out) {
    // Cleared first, so tasks from an earlier call never mix with this one's.
    out = {};
    std::string_view rest;
    if (TestStatus s = recordAt(file, offset, rest); !s.ok()) return s;
    Cursor head(rest);
    int32_t size = 0;
    if (TestStatus s = head.int32(size); !s.ok()) return s;
    if (size < 0)
        return fail(TestStatus::NegativeCount,
                    "Файл заданий test.dat повреждён: отрицательная длина экзамена");
    // rest holds at least the four header bytes here, so rest.size() - 4 cannot wrap. A size of
    // 100 with 90 bytes after the header is refused.
    if (size_t(size) > rest.size() - 4)
        return fail(TestStatus::LengthPastEnd,
                    "Файл заданий test.dat повреждён: экзамен выходит за конец файла");
    // Tasks are read from a cursor over only the size bytes after the header, so no task can run
    // into the next record.
    Cursor c(rest.substr(4, size_t(size)));
    // A task that starts within the last ten bytes of the area is padding, not a task.
    while (int64_t(c.position()) < int64_t(size) - 10) {
        int8_t kind = 0;
        if (TestStatus s = c.byte(kind); !s.ok()) return s;
        ExamTask task;
        // Any kind byte other than 1 or 2 is taken as C.
        task.kind = kind == 1 ? TaskKind::A : kind == 2 ? TaskKind::B : TaskKind::C;
        if (task.kind == TaskKind::A) {
            ChoiceRecord r;
            if (TestStatus s = choiceFields(c, r); !s.ok()) return s;
            task.question = std::move(r.question);
            task.right = r.right;
            task.options = r.options;
            // The right option is checked against the four options the exam offers, not the
            // record's own count. Right 5 is refused even when options is 9.
            if (TestStatus s = offered(r.right, kExamOptions); !s.ok()) return s;
        } else {
            AnswerRecord r;
            if (TestStatus s = answerFields(c, r); !s.ok()) return s;
            // Only short answers are measured, after commas become points and blanks are squeezed.
            if (TestStatus s = typeable(r.answer); !s.ok()) return s;
            task.question = std::move(r.question);
            task.answer = std::move(r.answer);
        }
        const int index = int(out.tasks.size());
        std::vector<int>& list = task.kind == TaskKind::A   ? out.listA
                                 : task.kind == TaskKind::B ? out.listB
                                                            : out.listC;
        // Limits are checked before the task is stored. A 21st task A stops the parse, and the
        // tasks before it stay in out.
        if (index >= kMaxExamTasks || (task.kind == TaskKind::A && list.size() >= kMaxTasksA) ||
            (task.kind == TaskKind::B && list.size() >= kMaxTasksB) ||
            (task.kind == TaskKind::C && list.size() >= kMaxTasksC))
            return fail(TestStatus::TooManyTasks,
                        "В экзамене больше задач, чем помещается в окне экзамена: не более 20 "
                        "задач A, 12 задач B и 8 задач C");
        // index is the position the task takes in tasks just below, so each list entry points at
        // its own task.
        list.push_back(index);
        out.tasks.push_back(std::move(task));
    }
    return {};
}

TestStatus readChoiceRecord(const std::string& basePath, int64_t offset, ChoiceRecord& out,
                            ChoiceUse use) {
    std::string bytes;
    // The file is read again for every record.
    if (TestStatus s = readWhole(basePath, bytes); !s.ok()) return s;
    return parseChoiceRecord(bytes, offset, out, use);
}

TestStatus readAnswerRecord(const std::string& basePath, int64_t offset, AnswerRecord& out) {
    std::string bytes;
    if (TestStatus s = readWhole(basePath, bytes); !s.ok()) return s;
    return parseAnswerRecord(bytes, offset, out);
}

TestStatus readExamRecord(const std::string& basePath, int64_t offset, ExamRecord& out) {
    std::string bytes;
    if (TestStatus s = readWhole(basePath, bytes); !s.ok()) return s;
    return parseExamRecord(bytes, offset, out);
}
