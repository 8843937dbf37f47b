/*
 * Helpers behind the exam and exercise windows: they normalise and compare short answers, turn
 * tick counts into a countdown, score an exam, build the Windows-1251 report and help pages, save
 * a page under the first usable numbered name, and centre rows of buttons. The report and the
 * score both judge tasks through taskRight, so they cannot disagree. Both pages number tasks per
 * kind through eachTask. ExamAnswers is indexed by task position, so it needs one state and one
 * text per task of the ExamRecord.
 */
#include "exam/examrules.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>

bool isWorkedAnswer(std::string_view answer) {
    return answer.find('<') != std::string_view::npos;
}

std::string withPoints(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), ',', '.');
    return out;
}

std::string shortAnswerText(std::string_view text) {
    std::string out;
    bool blank = false;
    for (const char c : withPoints(text)) {
        if (c == ' ' || c == '\t' || c == '\xA0') { // 0xA0: the no-break space
            // A blank only marks a pending separator once some text has been written, so leading
            // blanks vanish. Trailing blanks are dropped because no later character emits them.
            // Example: "  1,5  kg " gives "1.5 kg".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

bool shortAnswerRight(std::string_view typed, std::string_view stored) {
    return upperCp1251(shortAnswerText(typed)) == upperCp1251(shortAnswerText(stored));
}

bool ExamAnswers::allAnswered() const {
    return std::find(state.begin(), state.end(), 0) == state.end();
}

int remainingSeconds(uint32_t start, uint32_t now) {
    // The unsigned subtraction wraps. With start 4294967000 and now 296, elapsed is 592 ms, which
    // is 0 seconds.
    const uint32_t elapsed = (now - start) / 1000u;
    return elapsed >= uint32_t(kExamSeconds) ? 0 : kExamSeconds - int(elapsed);
}

std::string countdownText(int remaining) {
    // Example: 14400 gives "240:00", and 65 gives "01:05".
    std::string sec = std::to_string(remaining % 60);
    std::string min = std::to_string(remaining / 60);
    if (sec.size() < 2) sec.insert(0, 1, '0');
    if (min.size() < 2) min.insert(0, 1, '0');
    return min + ":" + sec;
}

namespace {

bool taskRight(const ExamTask& task, int8_t state) {
    // A task A is right only when a chosen option equals the stored one. Tasks B and C store the
    // user's own verdict, where 1 means right.
    return task.kind == TaskKind::A ? state != 0 && state == task.right : state == 1;
}

// Task headings: tasks A and B with the Latin letters, tasks C with the Cyrillic С.
std::string heading(TaskKind kind, int number) {
    const std::string letter = kind == TaskKind::A ? "A" : kind == TaskKind::B ? "B" : w1251("С");
    return w1251("<p><h3>Задача ") + letter + std::to_string(number) + "</h3><br>\r\n";
}

// Numbers the tasks within their kinds, in task-table order.
template <typename Each> void eachTask(const ExamRecord& exam, Each each) {
    int numbers[3] = {0, 0, 0};
    for (size_t i = 0; i < exam.tasks.size(); ++i) {
        const ExamTask& t = exam.tasks[i];
        // Kinds run from 1 to 3, so the kind minus one picks its counter. The first task B after
        // two A tasks is numbered 1.
        each(i, t, ++numbers[int(t.kind) - 1]);
    }
}

} // namespace

ExamScore scoreExam(const ExamRecord& exam, const ExamAnswers& answers) {
    ExamScore s;
    for (size_t i = 0; i < exam.tasks.size(); ++i) {
        if (answers.state[i] == 0)
            ++s.skipped;
        else if (taskRight(exam.tasks[i], answers.state[i]))
            ++s.right;
    }
    // Wrong is whatever remains: every nonzero state that taskRight rejects counts here.
    s.wrong = int(exam.tasks.size()) - s.right - s.skipped;
    return s;
}

std::string examReportPage(const ExamRecord& exam, const ExamAnswers& answers,
                           std::string_view date) {
    const ExamScore score = scoreExam(exam, answers);
    const std::string right = w1251("ПРАВИЛЬНО"), wrong = w1251("НЕПРАВИЛЬНО");
    const std::string skipped = w1251("<b>Задача ПРОПУЩЕНА</b><br></p>\r\n");
    std::string page = w1251("<HTML><BODY><CENTER><H1>Отчет по экзамену</H1><h2>от ");
    page += date;
    page += w1251("</h2></CENTER><p>Правильно решенных задач - ") + std::to_string(score.right) +
            w1251("<br>Неправильно решенных задач - ") + std::to_string(score.wrong) +
            w1251("<br>Пропущенных задач - ") + std::to_string(score.skipped) +
            w1251("</p><p><h2>По каждой задаче:</h2></p>\r\n");
    eachTask(exam, [&](size_t i, const ExamTask& t, int number) {
        const int8_t state = answers.state[i];
        page += heading(t.kind, number) + t.question + "\r\n<br>";
        if (state == 0) {
            page += skipped;
            return;
        }
        const std::string& verdict = taskRight(t, state) ? right : wrong;
        if (t.kind == TaskKind::A) {
            page += w1251("<i>Выбран вариант ") + std::to_string(state) + " </i> - <b>" + verdict +
                    "</b><br></p>\r\n";
            return;
        }
        // The typed text is shown only for a task B with text stored. Tasks C go straight to the
        // verdict.
        if (t.kind == TaskKind::B && !answers.text[i].empty())
            page += w1251("<i>Введен ответ</i> - \"<b>") + answers.text[i] + "</b>\"<br>\r\n";
        page += w1251("<i>Задача решена </i> - <b>") + verdict + "</b><br></p>\r\n";
    });
    page += "</BODY></HTML>";
    return page;
}

std::string examHelpPage(const ExamRecord& exam) {
    std::string page = w1251("<HTML><BODY><H1>Помощь по экзамену</H1>\r\n");
    eachTask(exam, [&](size_t, const ExamTask& t, int number) {
        page += heading(t.kind, number) + t.question + "\r\n<br>";
        if (t.kind == TaskKind::A)
            page +=
                w1251("<i>Правильный вариант - ") + std::to_string(t.right) + " </i><br></p>\r\n";
        else
            page += w1251("<i>Правильный ответ:</i><br>") + t.answer + "\r\n";
    });
    page += "</BODY></HTML>";
    return page;
}

std::string writeNumberedPage(const std::string& userPath, std::string_view stem,
                              std::string_view bytes) {
    // Names 1 to 9 are tried in turn. A path that may not be replaced, or fails to write, moves on
    // to the next one.
    for (int n = 1; n <= 9; ++n) {
        const std::string path = userPath + std::string(stem) + std::to_string(n) + ".htm";
        // A report marked read-only is kept: the atomic writer would replace it.
        if (mayReplaceFile(path) && writeFileAtomic(path, bytes)) return path;
    }
    return {};
}

int taskRowLeft(int windowWidth, int pictureWidth, int count) {
    // Each button takes its width plus 2 pixels. Window 640, pictures 30 and count 20 give (640 -
    // 640) / 2 = 0.
    return (windowWidth - (pictureWidth + 2) * count) / 2;
}

int firstOptionRowCount(int options) {
    // Six options split into 4 and 2. Otherwise at most five go first, so 9 gives 5 and 4, and 3
    // gives 3.
    return options == 6 ? 4 : std::min(options, 5);
}

int optionRowLeft(int clientWidth, int optionWidth, int count) {
    // Adding 3 back drops the gap after the last option. Width 300, options 50 and count 5 give
    // (303 - 265) / 2 = 19.
    return (clientWidth + 3 - (optionWidth + 3) * count) / 2;
}
