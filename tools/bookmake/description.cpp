/*
 * Turns a book's description file into a BookDescription in one pass. run hands each trimmed line
 * to line(), which acts on the current section: a header closes the old section and opens a new
 * one, contents and glossary lines have their own forms, and every other line is key = value. An
 * exercise, exam or task builds up in m_task or m_exam and is checked and stored only when
 * finishSection closes it, so whole-section errors point at its header line. After the last line,
 * check applies book-wide rules. Every error is thrown as a BuildError with the file and the line.
 */
#include "description.h"

#include "error.h"
#include "platform/text.h"
#include "sourcetext.h"
#include "titletext.h"

#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

// Takes at most six digits, so the result is at most 999999 and fits an int. "12" gives 12; empty
// text, "+1" or " 1" return false.
bool readNumber(std::string_view s, int& out) {
    if (s.empty() || s.size() > 6) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

class Parser {
public:
    Parser(const fs::path& root, std::string text)
        : m_root(root), m_text(std::move(text)) {
        m_book.file = kDescriptionFile;
    }

    BookDescription run() {
        size_t pos = 0;
        // The loop runs while pos <= size, so a last line without a newline is still read. "a\nb"
        // gives "a" and "b"; a trailing newline adds one empty line, which line() skips.
        while (pos <= m_text.size()) {
            size_t end = m_text.find('\n', pos);
            if (end == std::string::npos) end = m_text.size();
            ++m_line;
            line(trimLine(std::string_view(m_text).substr(pos, end - pos)));
            pos = end + 1;
        }
        // The last section has no header after it, so it is closed here.
        finishSection();
        check();
        if (!m_titleReplacements.empty())
            warn(m_book.file, 0,
                 "titles are plain Windows-1251 text; characters it lacks were replaced: " +
                     describeReplacements(m_titleReplacements));
        return std::move(m_book);
    }

private:
    enum class Section { None, Book, Contents, Glossary, Exercise, Exam, Task };

    // Titles are shown as plain text: references decoded, what Windows-1251 lacks replaced.
    std::string title(std::string_view text) {
        return std::string(trimLine(titleText(text, m_line, m_titleReplacements)));
    }

    [[noreturn]] void fail(const std::string& message, int line = -1) const {
        throw BuildError(m_book.file, line < 0 ? m_line : line, message);
    }

    // A line starting with ';' is a comment. Keys are lower-cased in Windows-1251, so "Title" and
    // "title" are the same key.
    void line(std::string_view s) {
        if (s.empty() || s[0] == ';') return;
        if (s[0] == '[') return header(s);
        switch (m_section) {
        case Section::None: fail("text before the first [section]");
        case Section::Contents: return contentsLine(s);
        case Section::Glossary: return glossaryLine(s);
        default: break;
        }
        const size_t eq = s.find('=');
        if (eq == std::string_view::npos) fail("expected key = value");
        const std::string key = lowerCp1251(trimLine(s.substr(0, eq)));
        const std::string_view value = trimLine(s.substr(eq + 1));
        // m_seen is cleared at every header, so each key may appear once per section; only "font"
        // may repeat, and each repeat adds a font.
        if (!m_seen.insert(key).second && key != "font") fail("\"" + key + "\" given twice");
        if (m_section == Section::Book) return bookKey(key, value);
        if (m_section == Section::Exam) {
            if (key != "instructions") fail("unknown key \"" + key + "\" in [exam]");
            m_exam.instructions = taskText(value);
            return;
        }
        taskKey(key, value);
    }

    void header(std::string_view s) {
        if (s.back() != ']') fail("a section header ends with ]");
        finishSection();
        // The kind is the text before the first space and the name is the trimmed rest: "[ exam
        // Final ]" gives kind "exam" and name "Final".
        const std::string_view inner = trimLine(s.substr(1, s.size() - 2));
        const size_t space = inner.find(' ');
        const std::string kind = lowerCp1251(inner.substr(0, space));
        const std::string name =
            space == std::string_view::npos ? std::string() : std::string(trimLine(inner.substr(space)));
        m_seen.clear();
        m_sectionLine = m_line;
        if (kind == "book" || kind == "contents" || kind == "glossary") {
            if (!name.empty()) fail("[" + kind + "] takes no name");
            if (!m_sections.insert(kind).second) fail("[" + kind + "] given twice");
            m_section = kind == "book" ? Section::Book
                        : kind == "contents" ? Section::Contents
                                             : Section::Glossary;
            return;
        }
        if (kind != "exercise" && kind != "exam" && kind != "task")
            fail("unknown section [" + std::string(inner) + "]");
        if (name.empty() || name.find_first_of(" \t,$:") != std::string::npos)
            fail("[" + kind + "] needs a name without blanks, commas, colons or \"$\"");
        m_name = name;
        m_task = TaskDef{};
        m_task.line = m_line;
        if (kind == "exercise") {
            // Exercises and exams share m_names, so an exercise cannot reuse an exam's name.
            if (!m_names.insert(name).second) fail("the name \"" + name + "\" is used twice");
            m_section = Section::Exercise;
        } else if (kind == "exam") {
            if (!m_names.insert(name).second) fail("the name \"" + name + "\" is used twice");
            m_section = Section::Exam;
            m_exam = Exam{};
            m_exam.name = name;
            m_exam.line = m_line;
        } else {
            // A task must name an exam given earlier; several [task] sections may follow the same
            // exam.
            if (!m_examIndex.count(name) && m_exam.name != name)
                fail("[task " + name + "] comes before [exam " + name + "]");
            m_section = Section::Task;
        }
    }

    void bookKey(const std::string& key, std::string_view value) {
        if (key == "title") {
            m_book.title = title(value);
        } else if (key == "regkey") {
            if (value.empty() || value.size() > 200 || value.find_first_of("\\/") != std::string::npos)
                fail("regkey must be a name of 1 to 200 characters without slashes");
            m_book.regKey = value;
        } else if (key == "pelvar") {
            if (!readNumber(value, m_book.pelvar)) fail("pelvar must be a number");
        } else if (key == "layout") {
            if (value == "single-store")
                m_book.layout = Layout::SingleStore;
            else if (value == "page-file")
                m_book.layout = Layout::PageFile;
            else
                fail("layout is single-store or page-file");
        } else if (key == "font") {
            m_book.fonts.push_back(sourcePath(value, "font"));
            requireSource(m_book.fonts.back(), false, "missing font file " + std::string(value));
        } else if (key == "docs") {
            m_book.docs = sourcePath(value, "docs");
            requireSource(m_book.docs, true, "missing docs folder " + std::string(value));
        } else {
            fail("unknown key \"" + key + "\" in [book]");
        }
    }

    // A file or folder of the source that this line names. The file system's own errors (a name
    // too long to look up) are reported at the line too.
    void requireSource(const std::string& path, bool folder, const std::string& missing) {
        // Any file-system error other than a name that is too long leaves there false and is
        // reported with the missing text.
        std::error_code ec;
        const fs::path p = nativeSource(m_root, path);
        const bool there = folder ? fs::is_directory(p, ec) : fs::is_regular_file(p, ec);
        if (ec == std::errc::filename_too_long) fail("the name is too long for the file system: " + path);
        if (!there) fail(missing);
    }

    std::string sourcePath(std::string_view value, const char* what) {
        std::string out;
        if (!joinSourcePath("", value, out))
            fail(std::string(what) + " must be a path inside the source folder");
        return out;
    }

    // The number of leading stars is the depth plus one, and the text after the last '|' is the
    // page, with an optional '#anchor'. "** Laws | mech.htm#n2" gives depth 1, caption "Laws",
    // page "mech.htm" and anchor "n2".
    void contentsLine(std::string_view s) {
        size_t stars = 0;
        while (stars < s.size() && s[stars] == '*') ++stars;
        if (stars == 0) fail("a contents line starts with one \"*\" per level");
        ContentsEntry e;
        e.line = m_line;
        e.depth = int(stars) - 1;
        std::string_view rest = trimLine(s.substr(stars));
        const size_t bar = rest.rfind('|');
        if (bar != std::string_view::npos) {
            std::string_view target = trimLine(rest.substr(bar + 1));
            rest = trimLine(rest.substr(0, bar));
            const size_t hash = target.find('#');
            if (hash != std::string_view::npos) {
                e.anchor = target.substr(hash + 1);
                target = target.substr(0, hash);
                if (e.anchor.empty()) fail("an empty anchor after \"#\"");
            }
            e.page = sourcePath(target, "a page");
            requireSource(e.page, false, "missing page " + std::string(target));
        }
        e.caption = title(rest);
        if (e.caption.empty()) fail("a contents entry without a caption");
        // Since previous starts at -1, the first entry must be at depth 0. After that, an entry
        // may go one level deeper or any number of levels back up.
        const int previous = m_book.contents.empty() ? -1 : m_book.contents.back().depth;
        if (e.depth > previous + 1)
            fail("the contents level jumps from " + std::to_string(previous + 1) + " to " +
                 std::to_string(e.depth + 1) + " (one level deeper at most)");
        m_book.contents.push_back(std::move(e));
    }

    // Runs of blanks shrink to one space, blanks at either end are dropped, and letters are
    // upper-cased in Windows-1251, so "  foo \t bar " becomes "FOO BAR". Duplicates are compared
    // in this form.
    void glossaryLine(std::string_view s) {
        std::string term;
        for (char c : s) {
            const bool blank = c == ' ' || c == '\t';
            if (blank && (term.empty() || term.back() == ' ')) continue;
            term += blank ? ' ' : char(upperCp1251(static_cast<unsigned char>(c)));
        }
        while (!term.empty() && term.back() == ' ') term.pop_back();
        if (term.find('$') != std::string::npos) fail("a glossary term cannot contain \"$\"");
        for (const GlossTerm& t : m_book.glossary)
            if (t.text == term) {
                warn(m_book.file, m_line, "the term is listed twice; the second is dropped");
                return;
            }
        m_book.glossary.push_back({term, m_line});
    }

    // A value "@file" takes its text from a source file, with trailing line breaks removed. Any
    // other value is the text itself, with the description file as its origin. finishTask and
    // finishSection read an empty origin as a text that was never given.
    TaskText taskText(std::string_view value) {
        TaskText t;
        t.line = m_line;
        if (!value.empty() && value[0] == '@') {
            const std::string path = sourcePath(trimLine(value.substr(1)), "a text file");
            requireSource(path, false, "missing text file " + path);
            t.folder = folderOf(path);
            t.origin = path;
            t.html = readSourceText(nativeSource(m_root, path), path);
            while (!t.html.empty() && (t.html.back() == '\n' || t.html.back() == '\r'))
                t.html.pop_back();
        } else {
            t.origin = m_book.file;
            t.html = value;
        }
        return t;
    }

    void taskKey(const std::string& key, std::string_view value) {
        int n = 0;
        if (key == "question") {
            m_task.question = taskText(value);
        } else if (key == "answer") {
            m_task.answer = taskText(value);
            m_answer = true;
        } else if (key == "right" || key == "options") {
            if (!readNumber(value, n)) fail(key + " must be a number");
            (key == "right" ? m_task.right : m_task.options) = n;
            m_task.choice = true;
        } else if (key == "kind" && m_section == Section::Task) {
            if (value != "A" && value != "B" && value != "C") fail("kind is A, B or C");
            m_task.kind = value[0];
        } else {
            fail("unknown key \"" + key + "\"");
        }
    }

    // An exam is stored and indexed as soon as it closes, so the [task] sections that follow can
    // find it by name.
    void finishSection() {
        if (m_section == Section::Exercise || m_section == Section::Task) finishTask();
        if (m_section == Section::Exam) {
            if (m_exam.instructions.origin.empty())
                fail("[exam " + m_exam.name + "] needs instructions", m_sectionLine);
            m_examIndex[m_exam.name] = m_book.exams.size();
            m_book.exams.push_back(m_exam);
        }
        m_section = Section::None;
        m_answer = false;
    }

    void finishTask() {
        TaskDef& t = m_task;
        const int at = m_sectionLine;
        if (t.question.origin.empty()) fail("the task has no question", at);
        if (m_section == Section::Task && t.kind == 0) fail("the task has no kind (A, B or C)", at);
        // In an exam, a task is a choice task exactly when its kind is A; an exercise becomes one
        // by giving right or options.
        const bool wantChoice = m_section == Section::Task ? t.kind == 'A' : t.choice;
        if (t.choice && m_answer) fail("a task has either right/options or an answer", at);
        if (wantChoice) {
            if (!t.choice) fail("a choice task needs right (and options)", at);
            // options defaults to 4. With right = 3 alone the task passes; with right = 5 alone it
            // fails, because right is beyond options.
            if (t.options == 0) t.options = 4;
            if (t.options > 9) fail("options is 1 to 9", at);
            if (t.right < 1 || t.right > t.options) fail("right must be 1 to options", at);
            if (t.kind == 'A' && t.right > 4) fail("an exam offers four options: right is 1 to 4", at);
        } else {
            if (!m_answer) fail("the task needs an answer", at);
            // An answer that contains '<' has no length limit here.
            if (t.answer.html.find('<') == std::string::npos && t.answer.html.size() > 255)
                fail("a short answer (without \"<\") is at most 255 bytes", at);
        }
        if (m_section == Section::Exercise) {
            m_book.exercises.push_back({m_name, t, at});
            return;
        }
        // The task goes into the copy held in m_book.exams, found by index, since m_exam was
        // copied there when the exam closed.
        Exam& exam = m_book.exams[m_examIndex.at(m_name)];
        exam.tasks.push_back(t);
        int count = 0;
        // The count includes the task just added, so the 21st task of kind A fails, as do the 13th
        // of kind B and the 9th of kind C.
        for (const TaskDef& other : exam.tasks) count += other.kind == t.kind;
        const int limit = t.kind == 'A' ? 20 : t.kind == 'B' ? 12 : 8;
        if (count > limit)
            fail("an exam has at most " + std::to_string(limit) + " tasks of kind " + t.kind, at);
    }

    void check() {
        if (!m_sections.count("book")) fail("no [book] section", 0);
        if (m_book.regKey.empty()) fail("[book] needs a regkey", 0);
        if (m_book.contents.empty()) fail("[contents] is missing or empty", 0);
        if (m_book.title.empty()) m_book.title = m_book.contents.front().caption;
        for (const Exam& e : m_book.exams)
            if (e.tasks.empty()) fail("[exam " + e.name + "] has no tasks", e.line);
    }

    fs::path m_root;
    std::string m_text;
    BookDescription m_book;
    int m_line = 0;
    // Header line of the current section; finishSection and finishTask report whole-section errors
    // here.
    int m_sectionLine = 0;
    Section m_section = Section::None;
    // Names of the sections allowed only once that have been seen; m_seen holds only the keys of
    // the current section.
    std::set<std::string> m_sections;
    std::set<std::string> m_seen;
    std::set<std::string> m_names;
    // Maps an exam's name to its index in m_book.exams, filled in as each exam closes.
    std::map<std::string, size_t> m_examIndex;
    std::string m_name;
    TaskDef m_task;
    TitleReplacements m_titleReplacements;
    bool m_answer = false;
    Exam m_exam;
};

} // namespace

BookDescription readDescription(const fs::path& root) {
    return Parser(root, readSourceText(root / kDescriptionFile, kDescriptionFile)).run();
}
