// The comfortable-reading program opens at a position token of tok.txt (as bookmake writes it),
// turns pages by keys and wheel, and opens where the reader stopped when started without one.
#include "ComfortWindow.h"
#include "bookplace.h"
#include "books.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <QProcess>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string findFile(const std::string& folder, const char* name) {
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename() == name) return e.path().string();
    return {};
}

std::vector<std::string> lines(const std::string& bytes) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        out.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

struct Book {
    std::string text;             // book.txt bytes
    std::string textPath;         // reader path
    std::vector<std::string> tok; // tok.txt lines
    Book() {
        const std::string native = findFile(sampleBook(), "book.txt");
        textPath = readerPath(native);
        readFile(textPath, text);
        std::string tokens;
        readFile(readerPath(findFile(sampleBook(), "tok.txt")), tokens);
        tok = lines(tokens);
    }
};

const Book& book() {
    static const Book b;
    return b;
}

std::unique_ptr<ComfortWindow> open(const std::string& token, const TempDir& user) {
    auto w = std::make_unique<ComfortWindow>(
        ComfortArgs{book().textPath, token, readerPath(user.path(), true)});
    w->resize(900, 700);
    w->show();
    return w;
}

} // namespace

TEST(ComfortRead, OpensAtEachTokensCaption) {
    ASSERT_GT(book().tok.size(), 5u);
    TempDir user;
    for (size_t entry : {size_t(0), size_t(4), book().tok.size() - 1}) {
        const std::string& token = book().tok[entry];
        auto w = open(token, user);
        ASSERT_TRUE(w->loaded());
        EXPECT_EQ(w->position(), std::stoll(token)) << entry;
        // The page begins with the entry's caption line of book.txt.
        const std::string caption = book().text.substr(
            size_t(w->position()),
            book().text.find("\r\n", size_t(w->position())) - size_t(w->position()));
        EXPECT_FALSE(caption.empty());
        EXPECT_TRUE(w->pageText().startsWith(toQString(caption).trimmed().left(20))) << entry;
    }
}

TEST(ComfortRead, TurnsPagesAndResumesWhereItStopped) {
    TempDir user;
    long long stopped = 0;
    {
        auto w = open(book().tok[2], user);
        const long long start = w->position();
        const long long end = w->pageEnd();
        EXPECT_GT(end, start);
        QTest::keyClick(w.get(), Qt::Key_PageDown);
        EXPECT_EQ(w->position(), end);
        QTest::keyClick(w.get(), Qt::Key_Space);
        EXPECT_GT(w->position(), end);
        QWheelEvent down(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120),
                         Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.get(), &down);
        const long long third = w->position();
        EXPECT_GT(third, end);
        QTest::keyClick(w.get(), Qt::Key_PageUp);
        EXPECT_LT(w->position(), third);
        QTest::keyClick(w.get(), Qt::Key_Plus);
        EXPECT_EQ(w->typeSize(), ComfortWindow::kDefaultTypeSize + 2);
        // Stop inside a paragraph: the place is kept to the line, not to the paragraph.
        for (int i = 0;
             i < 30 && w->position() > 0 && book().text[size_t(w->position() - 1)] == '\n'; ++i)
            w->nextPage();
        ASSERT_NE(book().text[size_t(w->position() - 1)], '\n');
        stopped = w->position();
        w->close();
    }
    // Without a token, or with one that names no place, it opens where the reader stopped.
    for (const char* token : {"NULL", "", "abc", "-5", "99999999999"}) {
        auto w = open(token, user);
        EXPECT_EQ(w->position(), stopped) << token;
        EXPECT_EQ(w->typeSize(), ComfortWindow::kDefaultTypeSize + 2) << token;
    }
    // Home and End reach both ends; past the end nothing moves.
    auto w = open("NULL", user);
    QTest::keyClick(w.get(), Qt::Key_End);
    const long long last = w->position();
    EXPECT_EQ(w->pageEnd(), (long long)book().text.size());
    QTest::keyClick(w.get(), Qt::Key_PageDown);
    EXPECT_EQ(w->position(), last);
    QTest::keyClick(w.get(), Qt::Key_Home);
    EXPECT_EQ(w->position(), 0);
}

TEST(ComfortRead, ArgumentsAndAMissingText) {
    const char* four[] = {"comfortread", "?", "/b/book.txt", "NULL", "/u/a b/"};
    const auto args = parseComfortArgs(5, four);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->userFolder, "/u/a b/");
    EXPECT_FALSE(parseComfortArgs(4, four));
    TempDir user;
    ComfortWindow w(
        ComfortArgs{readerPath(user.file("none.txt")), "0", readerPath(user.path(), true)});
    EXPECT_FALSE(w.loaded());
    // The program itself refuses a wrong command line.
    QProcess p;
    p.start(QString::fromStdString(programPath("comfortread")), {QStringLiteral("?")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 2);
}
