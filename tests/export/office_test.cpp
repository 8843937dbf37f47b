// A real hand-over to LibreOffice Writer, without its windows: the page becomes a document that
// holds its pictures, and the pictures the page names but the book lacks are listed once.
#include "platform/office.h"
#include "platform/paths.h"
#include "support/testenv.h"

#include <QByteArray>
#include <QRegularExpression>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

// The picture entries of the document's zip directory (names are stored as they are).
std::set<std::string> pictureEntries(const std::string& zip) {
    // The zip is read as Latin-1 so every byte stays one character. A set is used because a zip
    // names each entry both in its local header and in its central directory.
    std::set<std::string> names;
    const QRegularExpression entry(
        QStringLiteral("Pictures/[0-9A-Za-z]+\\.(png|gif|jpg|jpeg|bmp)"));
    const QString text = QString::fromLatin1(QByteArray::fromStdString(zip));
    for (auto it = entry.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured().toStdString());
    return names;
}

} // namespace

TEST(Office, EmbedsReadablePicturesAsData) {
    TempDir dir;
    dir.write("user/image/a.gif", "GIF89a...");
    dir.write("user/image/b.png", "\x89PNG....");
    dir.write("outside.gif", "GIF89a secret");
    const std::string user = readerPath(dir.file("user"), true);
    std::vector<std::string> missing;
    // The page folder and the picture folder are both the user folder here. Each picture found
    // becomes a data: address typed by its extension, keeping the original quoting: double, single
    // or none.
    const std::string out = embedPictures(
        "<p>x</p><IMG alt=\"a\" SRC=\"image/A.GIF\"><img src='image/b.png' width=2>"
        "<img src=pics/b.png><img src=\"../outside.gif\"><img src=\"gone.jpg\">"
        "<img src=\"gone.jpg\"><img src=\"http://example.org/w.gif\"><imgx src=\"q\">",
        user, user, missing);
    // A.GIF matches a.gif regardless of case. pics/b.png is filled from image/b.png, the only
    // b.png present.
    EXPECT_EQ(out, "<p>x</p><IMG alt=\"a\" SRC=\"data:image/gif;base64,R0lGODlhLi4u\">"
                   "<img src='data:image/png;base64,iVBORy4uLi4=' width=2>"
                   "<img src=data:image/png;base64,iVBORy4uLi4=><img src=\"../outside.gif\">"
                   "<img src=\"gone.jpg\"><img src=\"gone.jpg\"><img "
                   "src=\"http://example.org/w.gif\"><imgx src=\"q\">");
    // Listed are the file outside the folder, gone.jpg (once, though named twice) and the web
    // address. imgx is no img tag and is neither changed nor listed.
    EXPECT_EQ(missing,
              (std::vector<std::string>{"../outside.gif", "gone.jpg", "http://example.org/w.gif"}));
}

TEST(Office, PageReachesTheConverterAsUtf8) {
    // The windows-1251 page becomes UTF-8 with a byte order mark in front. The charset value in
    // the meta tag is rewritten, while the rest of the tag, including its spelling CharSet, is
    // kept.
    EXPECT_EQ(
        writerPage("<meta content=\"text/html; CharSet=windows-1251\"><p>\xcd\xe5\xe1\xee</p>"),
        "\xEF\xBB\xBF<meta content=\"text/html; CharSet=utf-8\"><p>Небо</p>");
    EXPECT_EQ(writerPage("<p>x</p>"), "\xEF\xBB\xBF<p>x</p>");
    // A quoted value is replaced inside its quotes.
    EXPECT_EQ(writerPage("<meta charset=\"windows-1251\"><meta charset='koi8-r'>"),
              "\xEF\xBB\xBF<meta charset=\"utf-8\"><meta charset='utf-8'>");
}

TEST(Office, TheLookGoesToWriterAsAStyleSheetTheHeadsOwnOverride) {
    // A size of 0 and a colour like zz are left out. Quotes, semicolons, braces and angle brackets
    // are stripped from the face.
    const std::string css = bodyStyleOf("Times New Roman", 14, "c00000");
    EXPECT_EQ(css, "font-family: 'Times New Roman'; font-size: 14pt; color: #c00000;");
    // What would end the declaration or the sheet is left out of a face.
    EXPECT_EQ(bodyStyleOf("A'b\";}</style>", 0, "zz"), "font-family: 'Ab/style';");
    const std::string sheet = "<style type=\"text/css\">body { " + css + " }</style>";
    // The body sheet goes right after the opening head tag, ahead of the page's own link, so the
    // page's own sheets come later and win. A page with only header, and no head, gets a new head.
    EXPECT_EQ(writerPage("<HTML><Head><link rel=stylesheet href=a.css></head><p>x</p>", css),
              "\xEF\xBB\xBF<HTML><Head>" + sheet +
                  "<link rel=stylesheet href=a.css></head><p>x</p>");
    EXPECT_EQ(writerPage("<header>h</header><p>x</p>", css),
              "\xEF\xBB\xBF<head>" + sheet + "</head><header>h</header><p>x</p>");
}

TEST(Office, DocumentNameAvoidsOpenDocuments) {
    TempDir dir;
    const std::string user = readerPath(dir.path(), true);
    EXPECT_EQ(officeDocumentPath(user), user + "export.odt");
    // Writer's lock file for export.odt marks that name as taken, so export2.odt is chosen.
    dir.write(".~lock.export.odt#", "held by Writer");
    EXPECT_EQ(officeDocumentPath(user), user + "export2.odt");
}

TEST(Office, WriterMakesADocumentWithThePicturesInside) {
    // The test fails rather than skips, so a machine without LibreOffice cannot pass it unnoticed.
    if (officeProgram().empty())
        FAIL() << "no LibreOffice: scripts/setup.sh installs libreoffice-writer-nogui";
    TempDir dir;
    const std::string samples = EBOOK_SOURCE_DIR "/samples/book/";
    fs::create_directories(dir.file("user/image"));
    // The page below names galaxy.jpg as GALAXY.JPG and also names lost.gif, which is absent.
    for (const char* p : {"ch1/dipper.gif", "ch4/galaxy.jpg", "ch2/phases.gif"})
        fs::copy_file(samples + p, dir.file("user/image/") + fs::path(p).filename().string());
    dir.write("user/export.htm",
              "<HTML><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
              "charset=windows-1251\"></HEAD><BODY bgcolor=\"#ffffff\"><font color=\"#000000\" "
              "size=\"4\" face=\"Arial\"><h1>\xcd\xe5\xe1\xee</h1><img src=\"image/dipper.gif\">"
              "<p><img src=\"image/GALAXY.JPG\"> <img src=\"image/phases.gif\"></p>"
              "<img src=\"image/lost.gif\"></font></BODY></HTML>");
    const std::string user = readerPath(dir.file("user"), true);
    OfficeRequest request{user + "export.htm", user, user, dir.file("profile"), {}};
    const OfficeResult result = convertForWriter(request);
    // The document lands beside the page as export.odt, only lost.gif is reported missing, and the
    // zip holds three picture entries.
    ASSERT_EQ(result.kind, OfficeResult::Done) << result.message;
    EXPECT_EQ(result.document, user + "export.odt");
    EXPECT_EQ(result.missing, std::vector<std::string>{"image/lost.gif"});
    std::string zip;
    ASSERT_TRUE(readFile(result.document, zip));
    EXPECT_EQ(zip.substr(0, 2), "PK");
    EXPECT_EQ(pictureEntries(zip).size(), 3u);
}

TEST(Office, NoWordProcessor) {
    // An empty program variable means no word processor. It is unset right after the call so later
    // tests see the machine's own setting.
    qputenv("EBOOK_OFFICE_PROGRAM", "");
    TempDir dir;
    dir.write("export.htm", "<p>x</p>");
    const std::string user = readerPath(dir.path(), true);
    const OfficeResult result = convertForWriter({user + "export.htm", user, user, {}, {}});
    qunsetenv("EBOOK_OFFICE_PROGRAM");
    EXPECT_EQ(result.kind, OfficeResult::NoOffice);
}

// A picture named with a drive letter is looked for as a file (here found as the export copied
// it); one with a scheme is an address and stays as it is.
TEST(Office, DriveLettersAreFilesAndSchemesAreAddresses) {
    TempDir dir;
    dir.write("user/image/a.gif", "GIF89a...");
    const std::string user = readerPath(dir.file("user"), true);
    std::vector<std::string> missing;
    const std::string out = embedPictures(
        "<img src=\"C:\\pics\\a.gif\"><img src=\"d:/a.gif\"><img src=\"http://example.org/a.gif\">",
        user, user, missing);
    // Both drive-letter names are filled from image/a.gif, the only a.gif present. The web address
    // stays as written and, unlike in the page export, is listed as missing.
    EXPECT_EQ(out, "<img src=\"data:image/gif;base64,R0lGODlhLi4u\">"
                   "<img src=\"data:image/gif;base64,R0lGODlhLi4u\">"
                   "<img src=\"http://example.org/a.gif\">");
    EXPECT_EQ(missing, (std::vector<std::string>{"http://example.org/a.gif"}));
}
