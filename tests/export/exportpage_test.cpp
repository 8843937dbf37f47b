// The exported page's bytes, its picture copies, the page-file export path, and the launcher's
// token table and command line.
#include "export/exportpage.h"
#include "export/launcher.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "support/testenv.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Creates the subfolder and returns it in the reader's path form ending in a separator, so a file
// name can be appended directly, as in user + "export.htm".
std::string folderOf(const TempDir& dir, const char* sub) {
    std::filesystem::create_directories(dir.file(sub));
    return readerPath(dir.file(sub), true);
}

} // namespace

// Maps a point size to the HTML font size number 1 to 7: 8 and below give 1, 9 gives 2, 10 and 11
// give 3, 12 gives 4, 14 to 16 give 5, 18 gives 6, and 24 upward stay at 7.
TEST(ExportPage, SizeNumbers) {
    const std::pair<int, int> cases[] = {{6, 1},  {8, 1},  {9, 2},  {10, 3}, {11, 3}, {12, 4},
                                         {14, 5}, {16, 5}, {18, 6}, {24, 7}, {36, 7}, {72, 7}};
    for (auto [points, number] : cases)
        EXPECT_EQ(htmlSizeNumber(points), number) << points;
}

TEST(ExportPage, BytesInBothModes) {
    // The page holds one colour marker in a style attribute and one in a font attribute, so both
    // forms must be replaced.
    const std::string page = "<p style=\"color:$$$1\">a</p><font color=$$$2>b</font>";
    // Colours keep red in the low byte, so 0x0000FF is written as #ff0000. In hand mode every
    // marker and the wrapping font take the hand text colour, and 12 points give size="4".
    ExportLook hand;
    hand.markers.handMode = true;
    hand.markers.handTextColour = 0x0000FF; // red
    hand.text = 0x0000FF;
    hand.background = 0xFFFFFF;
    hand.face = "Arial";
    hand.pointSize = 12;
    EXPECT_EQ(exportPageBytes(page, hand),
              "<HTML><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
              "charset=windows-1251\"></HEAD><BODY bgcolor=\"#ffffff\"><font color=\"#ff0000\" "
              "size=\"4\" face=\"Arial\"><p style=\"color:#ff0000\">a</p><font "
              "color=#ff0000>b</font></font></BODY></HTML>");

    // In scheme mode marker $$$n takes schemeColours[n-1] with its bytes reversed: 0x123456
    // becomes #563412 and background 0xE0F0FF becomes #fff0e0. Here 9 points give size="2".
    ExportLook scheme;
    scheme.markers.handMode = false;
    scheme.markers.schemeColours = {0x00FF00, 0x123456, 0x000000};
    scheme.background = 0xE0F0FF;
    scheme.text = 0x402010;
    scheme.face = "Times New Roman";
    scheme.pointSize = 9;
    EXPECT_EQ(exportPageBytes(page, scheme),
              "<HTML><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
              "charset=windows-1251\"></HEAD><BODY bgcolor=\"#fff0e0\"><font color=\"#102040\" "
              "size=\"2\" face=\"Times New Roman\"><p style=\"color:#00ff00\">a</p><font "
              "color=#563412>b</font></font></BODY></HTML>");
}

TEST(ExportPage, PictureReferencesAsTheScanFindsThem) {
    // The tag and attribute match in any case, with spaces allowed around the equals sign. An
    // unquoted src takes the next quoted text anywhere after it, and an unclosed quote yields
    // nothing.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"<img src=\"image/Pic.GIF\"><IMG SRC=\"a\\b\\c.jpg\">", {"image/Pic.GIF", "a\\b\\c.jpg"}},
        {"<img alt=x src = \"one.png\" width=3>", {"one.png"}},
        {"<img src=unquoted.gif><p>\"later\"</p>",
         {"later"}}, // the next quotes, whatever they hold
        {"<img src=\"open", {}},
        {"no pictures", {}},
    };
    for (const auto& [html, refs] : cases)
        EXPECT_EQ(pictureReferences(html), refs) << html;
    // pictureFileName keeps what follows the last slash or backslash.
    EXPECT_EQ(pictureFileName("image/x.gif"), "x.gif");
    EXPECT_EQ(pictureFileName("a\\b.gif"), "b.gif");
    EXPECT_EQ(pictureFileName("c.gif"), "c.gif");
}

TEST(ExportPage, StorePageWritesTheFileAndCopiesPictures) {
    TempDir dir;
    const std::string pages = folderOf(dir, "pages"), user = folderOf(dir, "user");
    dir.write("pages/image/one.gif", "GIF89a-one");
    dir.write("pages/image/Two.JPG", "jpeg-two");
    dir.write("pages/pics/three.png", "png-three");
    dir.write("secret.gif", "outside");
    // The page names a picture in another case, one absent picture twice, one outside the pages
    // folder, and a web address.
    const std::string page =
        "<img src=\"image/one.gif\"><img src=\"IMAGE/two.jpg\"><img src=\"pics/three.png\">"
        "<img src=\"image/gone.gif\"><img src=\"image/gone.gif\"><img src=\"../secret.gif\">"
        "<img src=\"http://example.org/x.gif\">";
    const ExportResult r = exportStorePage(page, ExportLook{}, pages, user);
    EXPECT_TRUE(r.failure.empty());
    EXPECT_EQ(r.path, user + "export.htm");
    EXPECT_EQ(dir.read("user/export.htm"), exportPageBytes(page, ExportLook{}));
    EXPECT_EQ(dir.read("user/image/one.gif"), "GIF89a-one");
    // IMAGE/two.jpg finds Two.JPG on disk, so the lookup ignores case while the copy takes the
    // spelling the page uses.
    EXPECT_EQ(dir.read("user/image/two.jpg"), "jpeg-two"); // the name the page uses
    EXPECT_EQ(dir.read("user/image/three.png"), "png-three");
    // ../secret.gif exists but lies outside the pages folder, so it is listed as missing rather
    // than copied.
    EXPECT_FALSE(std::filesystem::exists(dir.file("user/image/secret.gif")));
    // Each missing picture once; the address is no file of the book.
    EXPECT_EQ(r.missing, (std::vector<std::string>{"image/gone.gif", "../secret.gif"}));

    // A user folder that cannot take the file: said, not handed over.
    dir.write("blocker", "a file where the folder should be");
    // A trailing backslash after an ordinary file leaves no folder to write into, so the result
    // carries a failure text.
    const ExportResult bad =
        exportStorePage(page, ExportLook{}, pages, readerPath(dir.file("blocker")) + "\\");
    EXPECT_FALSE(bad.failure.empty());
}

TEST(ExportPage, PageFileIsTheFileItself) {
    TempDir dir;
    const std::string pages = folderOf(dir, "pages");
    dir.write("pages/out/tree/part/page.htm", "<p>x</p>");
    // The #anchor is dropped and the slashes become backslashes. The file is found under out/tree
    // in the pages folder and returned where it lies, with no export.htm written.
    const ExportResult r = exportPageFile(pages, "part/page.htm#anchor");
    EXPECT_TRUE(r.failure.empty());
    EXPECT_EQ(r.path, pages + "out\\tree\\part\\page.htm");
    EXPECT_FALSE(std::filesystem::exists(dir.file("pages/export.htm")));
    // A missing file, a name that climbs out of the pages folder, and an empty name each give a
    // failure.
    EXPECT_FALSE(exportPageFile(pages, "part/none.htm").failure.empty());
    EXPECT_FALSE(exportPageFile(pages, "../../escape.htm").failure.empty());
    EXPECT_FALSE(exportPageFile(pages, "").failure.empty());
}

// One token per line, up to the entry count, stopping early when the lines run out. CR LF ends a
// line, but a lone CR stays in the token, and lines over 255 bytes are cut to 255.
TEST(Launcher, TokensAsTheTableReadsThem) {
    const std::string longLine(300, '7');
    struct Case {
        const char* what;
        std::string bytes;
        int entries;
        std::vector<std::string> tokens;
    } cases[] = {
        {"one per line", "0\n15\n40\n", 3, {"0", "15", "40"}},
        {"fewer lines than entries", "0\n15\n", 5, {"0", "15"}},
        {"lines past the entries", "0\n15\n40\n", 2, {"0", "15"}},
        {"an empty line", "0\n\n40\n", 3, {"0", "", "40"}},
        {"no last line feed", "0\n9", 3, {"0", "9"}},
        {"CR LF lines (read as text)", "0\r\n15\r\n\r\n7", 4, {"0", "15", "", "7"}},
        {"a lone CR stays", "1\r2\n3\r", 2, {"1\r2", "3\r"}},
        {"a long line is cut", longLine + "\n5\n", 2, {longLine.substr(0, 255), "5"}},
        {"no entries", "0\n", 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseTokens(c.bytes, c.entries), c.tokens) << c.what;

    TempDir dir;
    const std::string base = folderOf(dir, "base");
    // token gives no value, as opposed to an empty string, for an index past the file's lines or
    // below zero. A missing tok.txt still leaves the table loaded.
    TokenTable table;
    table.load(base, 3); // no tok.txt: every entry without a token
    EXPECT_TRUE(table.loaded());
    EXPECT_FALSE(table.token(0));
    dir.write("base/tok.txt", "0\n\n");
    table.load(base, 3);
    EXPECT_EQ(table.token(0), "0");
    EXPECT_EQ(table.token(1), "");
    EXPECT_FALSE(table.token(2));
    EXPECT_FALSE(table.token(-1));
}

TEST(Launcher, FourSeparateArguments) {
    // Paths containing spaces stay whole, each as its own argument. An empty token passes as an
    // empty argument, and no token passes as the word NULL.
    const std::string pages = "/b/my books/pages\\", user = "/home/a b/user\\";
    EXPECT_EQ(comfortArguments(pages, std::string("123"), user),
              (std::vector<std::string>{"?", pages + "book.txt", "123", user}));
    EXPECT_EQ(comfortArguments(pages, std::string(), user),
              (std::vector<std::string>{"?", pages + "book.txt", "", user}));
    EXPECT_EQ(comfortArguments(pages, std::nullopt, user),
              (std::vector<std::string>{"?", pages + "book.txt", "NULL", user}));
}

// A name with a drive letter is a file of the machine (tried, and listed when it is not there);
// a name with a scheme is a web address, no file of the book.
TEST(ExportPage, DriveLettersAreFilesAndSchemesAreAddresses) {
    TempDir dir;
    const std::string pages = folderOf(dir, "pages"), user = folderOf(dir, "user");
    struct Case {
        const char* ref;
        bool file;
    };
    // Both drive-letter forms are tried as files and listed as missing. Any scheme, even ftp:
    // without slashes, makes the name an address that is neither copied nor listed.
    const Case cases[] = {
        {"C:\\pics\\x.gif", true},
        {"d:/pics/y.gif", true},
        {"http://example.org/x.gif", false},
        {"data:image/gif;base64,R0lGODlh", false},
        {"ftp:x.gif", false},
    };
    for (const Case& c : cases) {
        const std::string page = std::string("<img src=\"") + c.ref + "\">";
        const ExportResult r = exportStorePage(page, ExportLook{}, pages, user);
        EXPECT_EQ(r.missing, c.file ? std::vector<std::string>{c.ref} : std::vector<std::string>{})
            << c.ref;
    }
}
