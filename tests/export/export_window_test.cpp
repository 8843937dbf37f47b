// The export, print and comfortable-reading commands on the main window, over books built by
// bookmake.
#include "app/Main.h"
#include "appearance/Appearance.h"
#include "books.h"
#include "export/ExportCommands.h"
#include "export/launcher.h"
#include "platform/office.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "support/messagehook.h"

#include <QAbstractPrintDialog>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Shows contents entry i as a double click would.
void showEntry(TForm1& form, int i) {
    const auto range = form.Book.contents().resolve(i);
    ASSERT_TRUE(range);
    form.Book.currentEntry = range->entry;
    form.ShowPage(range->start, range->end, "", true);
}

// The first entry whose page shows a picture.
int entryWithPicture(const TForm1& form) {
    const BookContents& contents = form.Book.contents();
    for (int i = 0; i < contents.count(); ++i) {
        const auto range = contents.resolve(i);
        if (range && range->end > range->start &&
            !pictureReferences(
                 form.Book.store().substr(size_t(range->start), size_t(range->end - range->start)))
                 .empty())
            return i;
    }
    return -1;
}

struct ShellCalls {
    std::vector<ShellCall> calls;
    bool answer = true;
    ShellHook previous;
    ShellCalls() {
        previous = setShellHook([this](const ShellCall& c) {
            calls.push_back(c);
            return answer;
        });
    }
    ~ShellCalls() { setShellHook(previous); }
};

struct EnvVar {
    QByteArray name;
    EnvVar(const char* n, const std::string& value) : name(n) {
        qputenv(n, QByteArray::fromStdString(value));
    }
    ~EnvVar() { qunsetenv(name.constData()); }
};

// A copy of the book opened in the main window with the export commands connected.
std::unique_ptr<TForm1> startExporting(const TempDir& dir, const std::string& book,
                                       const char* regKey) {
    installCopy(book, dir, regKey);
    auto form = startIn(dir);
    connectExportCommands(*form);
    return form;
}

// Where the first page of a PDF written by Qt draws from, in points from the paper's top left:
// its content stream opens with the matrix that moves the drawing inside the margins
// ("a b c d e f cm", f counted from the bottom of the media box).
QPointF pageOrigin(const std::string& pdf) {
    const std::regex media("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]");
    std::smatch box;
    if (!std::regex_search(pdf, box, media)) return {-1, -1};
    const double height = std::stod(box[2].str());
    const std::regex flate("/Filter /FlateDecode\\s*>>\\s*stream\\r?\\n");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), flate);
         it != std::sregex_iterator(); ++it) {
        const size_t from = size_t(it->position() + it->length());
        const size_t to = pdf.find("endstream", from);
        if (to == std::string::npos) break;
        QByteArray packed("\0\1\0\0", 4); // qUncompress's size hint; it grows as needed
        packed += QByteArray(pdf.data() + from, qsizetype(to - from));
        const std::string content = qUncompress(packed).toStdString();
        const std::regex matrix(
            "([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) cm");
        std::smatch m;
        if (content.find(" Tf") == std::string::npos && content.find(" re") == std::string::npos)
            continue; // not a page's content
        if (!std::regex_search(content, m, matrix)) continue;
        return {std::stod(m[5].str()), height - std::stod(m[6].str())};
    }
    return {-1, -1};
}

void waitForExport() {
    QElapsedTimer clock;
    clock.start();
    while (exportRunning() && clock.elapsed() < 240000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

TEST(ExportWindow, StorePageFileInBothModesWithItsPictures) {
    TempDir dir;
    auto form = startExporting(dir, sampleBook(), "t_export");
    EnvVar noOffice("EBOOK_OFFICE_PROGRAM", "");
    const int entry = entryWithPicture(*form);
    ASSERT_GE(entry, 0);
    showEntry(*form, entry);
    const auto range = form->Book.contents().resolve(entry);
    const std::string page =
        form->Book.store().substr(size_t(range->start), size_t(range->end - range->start));
    const auto pictures = pictureReferences(page);
    ASSERT_FALSE(pictures.empty());

    const AppearanceState kept = currentAppearance();
    for (bool hand : {false, true}) {
        SCOPED_TRACE(hand ? "hand mode" : "scheme mode");
        AppearanceState& state = currentAppearance();
        state.handColor = hand;
        state.textFont.colour = 0x0000C0;
        state.textFont.face = "Courier New";
        applyAppearance();
        MessageRecorder rec;
        form->MenuExport->trigger();
        const ExportLook look = currentExportLook(*form);
        EXPECT_EQ(dir.read("book/user/export.htm"), exportPageBytes(page, look));
        const std::string head = dir.read("book/user/export.htm").substr(0, 200);
        EXPECT_NE(head.find(hand ? "color=\"#c00000\"" : "color=\"#000000\""), std::string::npos);
        EXPECT_EQ(head.find("Courier New") != std::string::npos, hand);
        for (const std::string& ref : pictures) {
            std::string original;
            ASSERT_TRUE(
                readFile(confinedPath(form->PagesPath(), form->PagesPath() + ref), original));
            EXPECT_EQ(dir.read("book/user/image/" + pictureFileName(ref)), original) << ref;
        }
        // No word processor: said, with the package to install.
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_NE(rec.messages[0].text.find("libreoffice-writer"), std::string::npos);
    }
    currentAppearance() = kept;
    applyAppearance();
}

TEST(ExportWindow, PageFileLayoutHandsThePageFileItself) {
    TempDir dir;
    auto form = startExporting(dir, pageFileBook(), "t_export_pf");
    ASSERT_FALSE(form->Book.currentPageName.empty());
    EnvVar noOffice("EBOOK_OFFICE_PROGRAM", "");
    MessageRecorder rec;
    form->ToolbarButton9711->click();
    EXPECT_FALSE(fs::exists(dir.file("book/user/export.htm")));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].text.find("libreoffice-writer"), std::string::npos);

    // A page name that leads nowhere is said, not handed over.
    form->Book.currentPageName = "none/missing.htm";
    form->Pop1Export->trigger();
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_NE(rec.messages[1].text.find("missing.htm"), std::string::npos);
}

// The document as Writer itself reads it back: converted to HTML by LibreOffice, without windows.
std::string documentAsHtml(const TempDir& dir, const std::string& document) {
    QProcess office;
    office.start(QString::fromStdString(nativePath(officeProgram())),
                 {QStringLiteral("-env:UserInstallation=") +
                      QUrl::fromLocalFile(QString::fromStdString(dir.file("profile"))).toString(),
                  QStringLiteral("--headless"), QStringLiteral("--norestore"),
                  QStringLiteral("--convert-to"), QStringLiteral("html"),
                  QStringLiteral("--outdir"), QString::fromStdString(dir.file("back")),
                  QString::fromStdString(nativePath(document))});
    if (!office.waitForFinished(240000)) return {};
    return dir.read("back/" + fs::path(nativePath(document)).stem().string() + ".html");
}

TEST(ExportWindow, RealExportThroughWriter) {
    TempDir dir;
    auto form = startExporting(dir, sampleBook(), "t_export_lo");
    EnvVar profile("EBOOK_OFFICE_PROFILE", dir.file("profile"));
    // A hand-set face, size and colour that Writer shows nowhere by itself.
    const AppearanceState kept = currentAppearance();
    AppearanceState& state = currentAppearance();
    state.handColor = true;
    state.textFont.face = "Courier New";
    state.textFont.size = 18;
    state.textFont.colour = 0x000080; // red 80
    applyAppearance();
    showEntry(*form, entryWithPicture(*form));
    dir.write("book/user/.~lock.export.odt#", "an earlier export still open in Writer");
    MessageRecorder rec;
    ShellCalls shell;
    form->MenuExport->trigger();
    EXPECT_TRUE(exportRunning());
    waitForExport();
    ASSERT_FALSE(exportRunning());
    std::string document;
    ASSERT_TRUE(readFile(readerPath(dir.file("book/user/export2.odt")), document));
    EXPECT_NE(document.find("Pictures/"), std::string::npos);
    // Writer is asked to show it, or, without its windows, the message says where it is.
    if (shell.calls.empty()) {
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_NE(rec.messages[0].text.find("export2.odt"), std::string::npos);
    } else {
        ASSERT_EQ(shell.calls.size(), 1u);
        EXPECT_EQ(shell.calls[0].args.back(), readerPath(dir.file("book/user/export2.odt")));
        EXPECT_EQ(shell.calls[0].args.back().find('\\'), std::string::npos);
    }
    currentAppearance() = kept;
    applyAppearance();
    // The paragraphs of the document carry the face, the size and the colour of the page.
    const std::string html = documentAsHtml(dir, dir.file("book/user/export2.odt"));
    const size_t rule = html.find("\tp {");
    ASSERT_NE(rule, std::string::npos) << html.substr(0, 2000);
    const std::string p = html.substr(rule, html.find('}', rule) - rule);
    EXPECT_NE(p.find("font-family: \"Courier New\""), std::string::npos) << p;
    EXPECT_NE(p.find("font-size: 18pt"), std::string::npos) << p;
    EXPECT_NE(p.find("color: #800000"), std::string::npos) << p;
}

TEST(ExportWindow, LauncherCommandLines) {
    TempDir dir;
    installCopy(sampleBook(), dir, "t_comfort");
    // The user folder lies under a folder with a space.
    const std::string user = readerPath(dir.file("my books/user"), true);
    fs::create_directories(dir.file("my books/user"));
    {
        TRegistry key(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(key.OpenKey("SOFTWARE\\talmaran\\t_comfort", false));
        key.WriteString("UserPath", user);
    }
    // Entry 1 has an empty token; the file ends before entry 3.
    dir.write("book/base/tok.txt", "0\n\n57\n");
    auto form = startIn(dir);
    connectExportCommands(*form);
    ASSERT_EQ(form->UserPath(), user);
    ShellCalls shell;
    const std::string program =
        comfortProgram(QCoreApplication::applicationDirPath().toStdString());
    const std::string bookText = form->PagesPath() + "book.txt";
    struct Case {
        int entry;
        bool start;
        std::string token;
    } cases[] = {
        {0, true, "0"}, {1, true, ""}, {2, true, "57"}, {3, true, "NULL"}, {2, false, "NULL"}};
    for (const Case& c : cases) {
        form->Book.currentEntry = c.entry;
        (c.start ? form->MenuComfortStart : form->Pop5Continue)->trigger();
        ASSERT_FALSE(shell.calls.empty());
        const ShellCall& call = shell.calls.back();
        EXPECT_EQ(call.kind, ShellCall::Start);
        EXPECT_EQ(call.target, program);
        EXPECT_EQ(call.args, (std::vector<std::string>{"?", bookText, c.token, user}))
            << c.entry << (c.start ? " start" : " continue");
        EXPECT_EQ(call.workDir, WorkFolder);
    }
    // Read once per book: a changed file is not read again while the book stays open.
    dir.write("book/base/tok.txt", "9\n9\n9\n9\n");
    form->Book.currentEntry = 0;
    form->Pop5Start->trigger();
    EXPECT_EQ(shell.calls.back().args[2], "0");

    // A program that does not start is said.
    shell.answer = false;
    MessageRecorder rec;
    form->MenuComfortContinue->trigger();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].text.find(program), std::string::npos);
}

TEST(ExportWindow, PrintDialogAndPrintToPdf) {
    TempDir dir;
    auto form = startExporting(dir, sampleBook(), "t_print");

    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QAbstractPrintDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        seen = true;
        EXPECT_EQ(dlg->minPage(), 1);
        EXPECT_EQ(dlg->maxPage(), 9999);
        dlg->reject();
    });
    form->MenuPrint->trigger();
    EXPECT_TRUE(seen);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("page.pdf")));
    printShownPage(*form, printer);
    const std::string pdf = dir.read("page.pdf");
    EXPECT_EQ(pdf.substr(0, 4), "%PDF");
    EXPECT_GT(pdf.size(), 1000u);
    // The page's drawing starts 2 cm (56.7 pt) in from the paper's left and top edges.
    const QPointF origin = pageOrigin(pdf);
    EXPECT_NEAR(origin.x(), 56.7, 0.5);
    EXPECT_NEAR(origin.y(), 56.7, 0.5);
}
