// Books that name files outside themselves, on both layouts, through every way a book names a
// file: contents, page files, pictures, style sheets, links, the document table; the assembled
// page as a symbolic link; pipes and huge files in place of book files under bookquery. And the
// resolution a well-made page-file book with sub-folders relies on: style sheets and pictures
// beside the page, with their fallbacks, missing pictures reported once per page.
#include "app/Main.h"
#include "books.h"
#include "platform/fonts.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "reading/pageassembly.h"
#include "search/blword.h"
#include "search/evaluate.h"
#include "search/highlight.h"
#include "search/query.h"
#include "support/messagehook.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Builds a solid blue PNG in memory. The tests tell pictures apart only by size: 20x10 beside the
// page, 30x10 and 40x10 for the fallbacks, 40x30 for the secret files.
QByteArray png(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Copies by explicit length, so the NUL bytes inside PNG data survive into the std::string.
std::string bytesOf(const QByteArray& b) {
    return std::string(b.constData(), size_t(b.size()));
}

struct ProgramRun {
    // -1 also stands for a process that crashed instead of exiting normally.
    int status = -1; // -2: did not finish in time
    std::string out, err;
};

// Runs a program by the path programPath gives it. On timeout it kills the child and waits for it
// to end, then returns status -2 with out and err left empty.
ProgramRun runProgram(const std::string& name, const QStringList& args, int seconds = 60) {
    QProcess p;
    p.start(QString::fromStdString(programPath(name)), args);
    ProgramRun r;
    if (!p.waitForFinished(seconds * 1000)) {
        p.kill();
        p.waitForFinished();
        r.status = -2;
        return r;
    }
    // The exit code is taken only on a normal exit; a crash keeps -1.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

void writeNative(const std::string& native, std::string_view bytes) {
    // Parent folders are created first, so pages can go into folders the built book lacks.
    fs::create_directories(fs::path(native).parent_path());
    std::ofstream(native, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readNative(const std::string& native) {
    std::ifstream in(native, std::ios::binary);
    // Returns the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// A page-file book with sub-folders: a style sheet and a picture beside a page in ru/.
const std::string& styledBook() {
    // Static, so bookmake runs only once per test process. Tests that change the book first copy
    // it through installCopy, and bookquery works on a copy too.
    static const std::string book = [] {
        // Also static, so the built book outlives the lambda that made it.
        static TempDir dir;
        dir.write("src/bookmake.txt", "[book]\ntitle = Оформление\nregkey = talmaran_test_styled\n"
                                      "pelvar = 1\nlayout = page-file\n\n[contents]\n"
                                      "* Оформление | start.htm\n** Заметки | ru/chapter.htm\n");
        dir.write(
            "src/start.htm",
            "<html><head><meta charset=\"utf-8\"></head><body><p>Начало книги</p></body></html>");
        dir.write("src/ru/chapter.htm",
                  "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" type=\"text/css\" "
                  "href=\"style.css\"></head><body><p class=\"note\">Заметка</p>"
                  "<img src=\"images/pic.png\"></body></html>");
        dir.write("src/ru/style.css", ".note { color: #ff0000; }\n");
        dir.write("src/ru/images/pic.png", bytesOf(png(20, 10)));
        const ProgramRun r =
            runProgram("bookmake", {"install", q(dir.file("src")), q(dir.file("book"))}, 300);
        // Throwing here fails every test that needs the book, instead of testing an empty folder.
        if (r.status != 0) throw std::runtime_error("bookmake failed: " + r.err);
        return dir.file("book");
    }();
    return book;
}

// Looks up the image the viewer's document holds under exactly this name. A name never loaded
// gives a null image, whose size matches none of the expected sizes.
QSize pictureSize(const TForm1& form, const char* name) {
    const QVariant r = form.Viewer->document()->resource(QTextDocument::ImageResource, QUrl(name));
    return r.value<QImage>().size();
}

// Takes the colour of the first place the text occurs. Text that is not found gives an invalid
// QColor, which equals no real colour.
QColor colourOf(const TForm1& form, const char* utf8Text) {
    const QTextCursor c = form.Viewer->document()->find(QString::fromUtf8(utf8Text));
    return c.isNull() ? QColor() : c.charFormat().foreground().color();
}

// Each test gets its own copy of the styled book in dir and a reader form started there. rec
// collects the messages shown during the test. Members are destroyed in reverse order, so form
// goes before rec and dir.
class StyledBook : public ::testing::Test {
  protected:
    void SetUp() override {
        book = installCopy(styledBook(), dir, "t_styled");
        form = startIn(dir);
    }
    // Selects a contents entry by index and double-clicks it. Entry 0 is start.htm and entry 1 is
    // ru/chapter.htm. settle lets pending events run, so the page is shown before the checks.
    void open(int entry) {
        form->KatalogFill->select(entry);
        form->KatalogDblClick();
        settle();
    }
    // Writes into out/tree, where page names such as "ru/chapter.htm" resolve. Such pages are in
    // no contents entry and are shown through ShowPageFile.
    void writePage(const std::string& rel, const std::string& html) const {
        writeNative(book + "/out/tree/" + rel, html);
    }
    TempDir dir;
    std::string book;
    MessageRecorder rec;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(StyledBook, StyleSheetsAndPicturesResolveBesideThePage) {
    open(1);
    // The second contents entry, "** Заметки | ru/chapter.htm".
    EXPECT_EQ(form->Book.currentPageName, "ru/chapter.htm");
    EXPECT_EQ(colourOf(*form, "Заметка"), QColor(255, 0, 0))
        << "the style sheet beside the page applies";
    // The page names "images/pic.png", and it resolves against ru/, the page's own folder.
    EXPECT_EQ(pictureSize(*form, "images/pic.png"), QSize(20, 10));

    // The fallbacks: under "out\tree\" itself, then the current folder (the book folder).
    writeNative(book + "/out/tree/top.png", bytesOf(png(30, 10)));
    // This file is neither beside ru/more.htm nor under out/tree, so only the last fallback finds
    // it.
    writeNative(QDir::currentPath().toStdString() + "/work.png", bytesOf(png(40, 10)));
    writePage("ru/more.htm",
              "<html><body><p>x</p><img src=\"top.png\"><img src=\"work.png\"></body></html>");
    form->ShowPageFile("ru/more.htm", "", true);
    settle();
    EXPECT_EQ(pictureSize(*form, "top.png"), QSize(30, 10));
    EXPECT_EQ(pictureSize(*form, "work.png"), QSize(40, 10))
        << "an existing file of the current folder";
    // Both fallbacks answered, so no missing-picture message appears.
    EXPECT_TRUE(rec.messages.empty());
}

// Each url() in a sheet gets the sheet's folder, as the page names it, put in front of it. For
// example, "../css/s.css" turns 'img/x.gif' into '../css/img/x.gif', and quotes, case and inner
// spaces stay. Root-relative, scheme and data URLs are left as they are. A backslash separator in
// the sheet name is kept as a backslash.
TEST(StyleSheets, TheirPicturesAreNamedRelativeToThePage) {
    // The viewer asks for a style sheet's pictures by the page that links it.
    struct Row {
        const char* sheet;
        const char* css;
        const char* want;
    };
    const Row rows[] = {
        {"style.css", "a { background: url(bg.png) }", "a { background: url(bg.png) }"},
        {"css/s.css", "a { background: url(bg.png) }", "a { background: url(css/bg.png) }"},
        {"../css/s.css", "b{background-image:URL( 'img/x.gif' )}",
         "b{background-image:URL( '../css/img/x.gif' )}"},
        {"css/s.css",
         "a{b:url(\"/abs.png\")} c{d:url(http://x/y.png)} e{f:url(data:image/png;base64,AA)}",
         "a{b:url(\"/abs.png\")} c{d:url(http://x/y.png)} e{f:url(data:image/png;base64,AA)}"},
        {"css\\s.css", "a{b:url(p.png)} c{d:url(q.png)}",
         "a{b:url(css\\p.png)} c{d:url(css\\q.png)}"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rebaseStyleSheet(r.css, r.sheet), r.want) << r.sheet << " " << r.css;
}

TEST_F(StyledBook, MissingPicturesAreReportedOncePerPage) {
    // A missing background is left out without a word.
    std::string page =
        "<html><body background=\"nobg.png\"><table style=\"background-image: url(nobg2.png)\">"
        "<tr><td>x</td></tr></table>";
    // Thirty missing pictures, gone1.png to gone30.png. The two missing backgrounds above are not
    // counted.
    for (int i = 1; i <= 30; ++i)
        page += "<p><img src=\"gone" + std::to_string(i) + ".png\"></p>";
    writePage("ru/gaps.htm", page + "<img src=\"images/pic.png\"></body></html>");
    form->ShowPageFile("ru/gaps.htm", "", true);
    settle();
    // A single message for the page: the first missing name, then how many more were missing, 30 -
    // 1 = 29.
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "gone1.png\n" + w1251("Не найдено ещё: 29"));
    EXPECT_EQ(pictureSize(*form, "images/pic.png"), QSize(20, 10))
        << "the pictures that are there show";

    // A new page starts a new count. With one missing picture, the message has no "more" line.
    writePage("ru/one.htm", "<html><body><img src=\"lost.png\"></body></html>");
    form->ShowPageFile("ru/one.htm", "", true);
    settle();
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[1].text, "lost.png") << "one missing picture: the message is its name";
}

// Uses a bare viewer with no book behind it. Every image request is answered with nothing, so
// anything that still shows must have been read by the viewer on its own.
TEST(HostileBooks, TheViewerReadsNoFileByItself) {
    // Unanswered names were read by the viewer from the process's current folder.
    TempDir dir;
    dir.write("secret.png", bytesOf(png(40, 30)));
    dir.write("secret.css", ".x { color: #ff0000; }");
    const QString previous = QDir::currentPath();
    // Makes dir the current folder, so relative names such as "secret.png" would find the secret
    // files if the viewer read them itself. The previous folder is restored below.
    QDir::setCurrent(q(dir.path()));
    {
        // In a scope of its own, so the viewer is destroyed before the current folder is restored.
        BookViewer v;
        v.setImageRequest([](const std::string&) { return std::nullopt; });
        v.loadHtml("<html><head><link rel=\"stylesheet\" href=\"secret.css\"></head><body>"
                   "<p class=\"x\">text</p><img src=\"secret.png\"></body></html>");
        v.resize(300, 200);
        // Rendering the widget makes the viewer load the resources it wants before the checks run.
        v.grab();
        const QVariant r = v.document()->resource(QTextDocument::ImageResource, QUrl("secret.png"));
        // A 40x30 picture would mean the viewer read secret.png itself.
        EXPECT_NE(r.value<QImage>().size(), QSize(40, 30));
        const QTextCursor c = v.document()->find("text");
        EXPECT_NE(c.charFormat().foreground().color(), QColor(255, 0, 0));
    }
    QDir::setCurrent(previous);
}

TEST_F(StyledBook, NothingOutsideTheBookIsReadOrOpened) {
    // dir holds the book; out/tree/ru/../../../../ is dir itself.
    dir.write("secret.txt", "SECRET");
    dir.write("secret.png", bytesOf(png(40, 30)));
    dir.write("secret.css", ".note { color: #00ff00; }");
    dir.write("victim.txt", "victim");
    int shellCalls = 0;
    // The hook counts shell calls and reports success, since ++shellCalls is never 0 here. The
    // previous hook is put back at the end.
    const ShellHook previous = setShellHook([&](const ShellCall&) { return bool(++shellCalls); });

    // A contents entry whose page name leads out.
    writeNative(book + "/base/Page.txt", "start.htm\r\n../../../secret.txt\r\n");
    // Reopening the book makes the reader take up the changed list.
    form->OpenBook(WorkFolder);
    open(1);
    EXPECT_EQ(viewerText(*form).find("SECRET"), std::string::npos);
    std::string shown;
    // The assembled page on disk must not hold the secret either, not just the viewer.
    readFile(assembledPagePath(form->Book.paths().UserPath), shown);
    EXPECT_EQ(shown.find("SECRET"), std::string::npos);
    ASSERT_EQ(rec.messages.size(), 1u) << "a page file outside the book is a missing page file";
    rec.messages.clear();

    // Pages, pictures, style sheets and links named from a page in ru/.
    writePage("ru/evil.htm",
              "<html><head><link rel=\"stylesheet\" href=\"../../../../secret.css\"></head><body>"
              "<p class=\"note\">Заметка</p><img src=\"../../../../secret.png\"></body></html>");
    form->ShowPageFile("ru/evil.htm", "", true);
    settle();
    // From out/tree/ru, four ".." steps lead to dir.
    EXPECT_NE(pictureSize(*form, "../../../../secret.png"), QSize(40, 30));
    EXPECT_NE(colourOf(*form, "Заметка"), QColor(0, 255, 0));
    ASSERT_EQ(rec.messages.size(), 1u) << "a picture outside the book is a missing picture";
    EXPECT_EQ(mapStreamRequest("../../../../secret.txt", form->Book.requestContext()).kind,
              ImageAnswer::Missing)
        << "a frame source outside the book is a missing frame";
    form->ViewerHotSpotTargetClick("../../../../secret.txt");
    EXPECT_EQ(viewerText(*form).find("SECRET"), std::string::npos);
    // A file URL with a fragment ending in "http" still must not reach the shell.
    form->ViewerHotSpotTargetClick("file://" + readerPath(dir.file("secret.txt")) + "#http");
    EXPECT_EQ(shellCalls, 0);
    // The one call expected, so the hook really does see the calls that are allowed.
    form->ViewerHotSpotTargetClick("http://example.org/");
    EXPECT_EQ(shellCalls, 1) << "web addresses still open";

    // The assembled page as a link: opening a page replaces the link, never its target.
    const std::string tmp = nativePath(assembledPagePath(form->Book.paths().UserPath));
    // Puts a link to victim.txt where the assembled page is written. Opening entry 0 then writes a
    // page there.
    fs::remove(tmp);
    fs::create_symlink(dir.file("victim.txt"), tmp);
    open(0);
    EXPECT_EQ(dir.read("victim.txt"), "victim");
    // The page now stands as a file of its own, and its target was never written.
    EXPECT_FALSE(fs::is_symlink(tmp));
    setShellHook(previous);
}

TEST(HostileBooks, NothingOutsideASingleStoreBookIsReadOrOpened) {
    TempDir dir;
    const std::string book = installCopy(sampleBook(), dir, "t_hostile_single");
    dir.write("secret.png", bytesOf(png(40, 30)));
    dir.write("victim.txt", "victim");
    // A font of the book that is a link to a file outside it is not installed.
    const fs::path systemFont = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf";
    fs::create_directories(book + "/fonts");
    fs::create_symlink(systemFont, book + "/fonts/hostile-linked.ttf");
    MessageRecorder rec;
    auto form = startIn(dir);
    // The request checks below depend on the single-store layout, so stop here if the layout is
    // different.
    ASSERT_EQ(form->Book.layout(), BookLayout::SingleStore);
    EXPECT_FALSE(fs::exists(fontFolder() + "/hostile-linked.ttf"));
    int shellCalls = 0;
    const ShellHook previous = setShellHook([&](const ShellCall&) { return bool(++shellCalls); });

    // PagesPath is the book folder: ..\ is dir.
    EXPECT_EQ(mapImageRequest("../secret.png", form->Book.requestContext()).kind,
              ImageAnswer::None);
    // The style-sheet path with a backslash separator is refused the same way.
    EXPECT_EQ(mapStyleSheetRequest("..\\secret.png", form->Book.requestContext()).kind,
              ImageAnswer::None);
    form->ViewerHotSpotTargetClick("../secret.png");
    // "docs/../../secret.png" comes to "../secret.png" once resolved.
    form->ViewerHotSpotTargetClick("docs/../../secret.png");
    EXPECT_EQ(shellCalls, 0);

    // The page store named by the key must lie in the pages folder too.
    ReadingBook reading;
    BookPaths paths = form->Book.paths();
    // Points the index file name outside the pages folder. The book still opens, but with an empty
    // store.
    paths.IndexFile = "..\\victim.txt";
    ASSERT_TRUE(reading.open(paths, WorkFolder, false).ok);
    EXPECT_TRUE(reading.store().empty());

    const std::string tmp = nativePath(assembledPagePath(form->Book.paths().UserPath));
    fs::remove(tmp);
    fs::create_symlink(dir.file("victim.txt"), tmp);
    // Here the entry is opened without settle, and the linked file must still be unchanged.
    form->KatalogFill->select(1);
    form->KatalogDblClick();
    EXPECT_EQ(dir.read("victim.txt"), "victim");
    // No message at all: the refusals above are silent.
    EXPECT_TRUE(rec.messages.empty());
    setShellHook(previous);
}

TEST(HostileBooks, BookqueryStaysInsideAndNeverHangsOrAborts) {
    TempDir dir;
    // Deep enough that the hostile names land inside the temporary folder.
    const std::string book = dir.file("a/b/book");
    fs::create_directories(book);
    fs::copy(styledBook(), book, fs::copy_options::recursive);
    dir.write("a/secret.htm", "<p>SECRET</p>");
    // The document table names the page "tree/ru/chapter.htm"; a name of the same length that
    // leads two folders above the book.
    std::string names = readNative(book + "/base/files.ind");
    const size_t at = names.find("tree/ru/chapter.htm");
    ASSERT_NE(at, std::string::npos);
    // Both names are 19 characters long, so every other byte of the table stays where it was.
    names.replace(at, 19, "../../../secret.htm");
    writeNative(book + "/base/files.ind", names);
    const QString base = q(book + "/base");
    ProgramRun r = runProgram(
        "bookquery", {base, QString::fromUtf8("заметка"), "--highlight", q(dir.file("hit.htm"))});
    EXPECT_EQ(dir.read("hit.htm").find("SECRET"), std::string::npos) << r.out << r.err;
    // Status 2 is expected when there is no page to highlight.
    EXPECT_EQ(r.status, 2) << "no page to highlight";

    // A pipe in place of the index, a 200 GB contents file: an answer, not a hang or an abort.
    fs::remove(book + "/base/index.ind");
    // A named pipe in place of the index. The 30-second limit turns a hang into status -2, which
    // fails the check.
    ASSERT_EQ(::mkfifo((book + "/base/index.ind").c_str(), 0666), 0);
    r = runProgram("bookquery", {base, QString::fromUtf8("заметка")}, 30);
    EXPECT_EQ(r.status, 2) << "index unreadable";
    fs::remove(book + "/base/index.ind");
    // The real index comes back from the shared built book, so the next run gets as far as the
    // contents file.
    fs::copy_file(styledBook() + "/base/index.ind", book + "/base/index.ind");
    // A sparse file of 200 GiB (200 << 30 bytes).
    fs::resize_file(book + "/base/contents.txt", uint64_t(200) << 30);
    r = runProgram("bookquery",
                   {base, QString::fromUtf8("заметка"), "--highlight", q(dir.file("hit.htm"))}, 30);
    EXPECT_EQ(r.status, 2) << r.err;
    // An allocation failure would show up in stderr as bad_alloc.
    EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << r.err;
}

TEST(HostileBooks, AnUnclosedTagAtAPageEndIsMarkupForIndexerAndHighlighterAlike) {
    TempDir dir;
    dir.write("src/bookmake.txt",
              "[book]\ntitle = Небо\nregkey = talmaran_test_unclosed\nlayout = single-store\n\n"
              "[contents]\n* Небо | sky.htm\n** Ночь | night.htm\n");
    // "<b" is never closed before </body>, so "Звезда горит ярко" sits inside the tag's text.
    // Indexer and highlighter must both treat it as markup or both as words.
    dir.write("src/sky.htm", "<html><head><meta charset=\"utf-8\"></head><body><p>Солнце светит. "
                             "<b Звезда горит ярко</body></html>");
    dir.write(
        "src/night.htm",
        "<html><head><meta charset=\"utf-8\"></head><body><p>Ночью светит луна.</p></body></html>");
    const ProgramRun r =
        runProgram("bookmake", {"build", q(dir.file("src")), q(dir.file("book"))}, 300);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string base = readerPath(dir.file("book/base"), true);
    std::string store;
    ASSERT_TRUE(readFile(readerPath(dir.file("book/1.htm")), store));
    BookContents contents;
    ASSERT_TRUE(LoadContents(base, contents).ok);
    MarkerColours colours;
    colours.handMode = true;
    int found = 0;
    // Every document the index returns for a word must also give the highlighter a hit. A word
    // found by one and not the other fails here.
    for (const char* word : {"звезда", "ярко", "светит", "солнце"}) {
        std::vector<int32_t> lemmas;
        for (const QueryTerm& t : lemmatizeQuery(w1251(word)))
            lemmas.push_back(t.number);
        HighlightInputs in;
        in.lemmas = lemmas;
        const Blword forms = buildFormDictionary(lemmas);
        for (int32_t d : evaluateQuery(lemmas, base + "index").documents) {
            ++found;
            // Documents are numbered from 1 and contents records from 0. Records n and n + 1 mark
            // the bounds of the page inside the store.
            const int n = d - 1;
            // The page exactly as the reader shows it: with the continuation link after it.
            const std::string page =
                assembleStorePage(store, contents.record(n).value, contents.record(n + 1).value,
                                  n < contents.count() - 1, colours);
            EXPECT_GT(findHits(page, in, forms).size(), 0u) << word << " found in document " << d;
        }
    }
    // "светит" is in both pages and "солнце" is in the first, which makes at least 3 hits outside
    // the tag.
    EXPECT_GE(found, 3) << "the words outside the tag are still found";
}

TEST(HostileBooks, BookmakeNamesTheLineOfAnOverlongPageName) {
    TempDir dir;
    // A 300-character page name.
    const std::string name(300, 'a');
    dir.write("src/bookmake.txt",
              "[book]\nregkey = talmaran_test_long\nlayout = page-file\n\n[contents]\n* T | " +
                  name + ".htm\n");
    const ProgramRun r = runProgram("bookmake", {"build", q(dir.file("src")), q(dir.file("book"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bookmake.txt:6: "), std::string::npos) << r.err;
    // The error names the line, not a raw filesystem exception.
    EXPECT_EQ(r.err.find("filesystem error"), std::string::npos) << r.err;
}

TEST(HostileBooks, ClosingOverAnUnreadableUserRegistrySaysSoAndLeavesIt) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_hostile_close");
    auto form = startIn(dir);
    const std::string file = registryFile(HKEY_CURRENT_USER);
    const std::string kept = readNative(file);
    fs::remove(file);
    // A FIFO in place of the user registry file, so writing it on close fails.
    ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0);
    MessageRecorder rec;
    form->close();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, w1251("Не могу записать файл ") + readerPath(file));
    // The FIFO is still there, so the reader reported the failure instead of replacing the file.
    EXPECT_TRUE(fs::is_fifo(file)) << "written over";
    fs::remove(file);
    // Puts the saved registry back for the tests that follow.
    writeNative(file, kept);
}
