// The page viewer on the offscreen platform: Windows-1251 pages, anchors, find, raw link
// addresses, picture requests, the fixed backdrop, printing a range.
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "support/testenv.h"

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Encodes a w×h picture filled with one colour as PNG bytes in memory, through a QBuffer writing
// into the returned array; with the defaults, pngBytes(Qt::red) is an 8×8 red PNG, and the
// image-map test later finds its 100×50 version on screen by exact colour.
QByteArray pngBytes(QColor colour, int w = 8, int h = 8) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// A BookViewer that has been resized, shown and given one round of events, so layout has run and
// cursorRect and grabs give real viewport coordinates before a test clicks or reads pixels.
struct ShownViewer {
    BookViewer v;
    ShownViewer() {
        v.resize(400, 300);
        v.show();
        QApplication::processEvents();
    }
    // Clicks the middle of the character at document position pos.
    void clickAt(int pos) {
        QTextCursor c(v.document());
        c.setPosition(pos);
        // cursorRect is the caret at the character's left edge; moving 3 pixels right puts the
        // click inside the glyph instead of on the boundary with the previous character.
        const QPoint p = v.cursorRect(c).center() + QPoint(3, 0);
        // Press and release go straight to the viewport, where the viewer takes its mouse input;
        // the release carries Qt::NoButton because no button is still held after it.
        QMouseEvent press(QEvent::MouseButtonPress, p, v.viewport()->mapToGlobal(p), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, p, v.viewport()->mapToGlobal(p),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v.viewport(), &press);
        QApplication::sendEvent(v.viewport(), &release);
    }
};

// Two hundred paragraphs come before the anchor "end", so in the 300-pixel-high view reaching it
// needs a scroll the test expects to exceed 1000 pixels.
std::string longPage() {
    std::string page = "<html><body>";
    for (int i = 0; i < 200; ++i)
        page += "<p>line " + std::to_string(i) + "</p>";
    page += "<a name=\"end\">END</a><p>after</p></body></html>";
    return page;
}

} // namespace

TEST(BookViewer, LoadsWindows1251FilesAtAnAnchor) {
    TempDir dir;
    // The file holds Windows-1251 bytes, while the check below compares Unicode text, so it passes
    // only if the viewer decodes that encoding.
    dir.write("tmp.htm", w1251("<html><body><p>Съешь же ещё этих мягких булок</p></body></html>"));
    dir.write("long.htm", longPage());
    ShownViewer s;
    int changed = 0;
    // Counts historyChanged; one successful load must emit it exactly once.
    QObject::connect(&s.v, &BookViewer::historyChanged, [&] { ++changed; });
    ASSERT_TRUE(s.v.loadFile(readerPath(dir.file("tmp.htm"))));
    EXPECT_TRUE(s.v.toPlainText().contains(QStringLiteral("Съешь же ещё этих мягких булок")));
    EXPECT_EQ(changed, 1);

    ASSERT_TRUE(s.v.loadFile(readerPath(dir.file("long.htm")), "#end"));
    // Lets the jump to the anchor settle before the scroll position is read.
    QApplication::processEvents();
    const int atEnd = s.v.scrollPosition();
    EXPECT_GT(atEnd, 1000);
    s.v.setScrollPosition(0);
    EXPECT_EQ(s.v.scrollPosition(), 0);
    // Going to the anchor directly must reach the same place that loading with "#end" reached.
    s.v.positionToAnchor("end");
    EXPECT_EQ(s.v.scrollPosition(), atEnd);
    s.v.setScrollPosition(atEnd / 2);
    s.v.reload(); // the same file again, the place kept
    EXPECT_EQ(s.v.scrollPosition(), atEnd / 2);
    s.v.setScrollPosition(0);
    // Only the direction is checked: three steps down from the top leave a position above 0.
    s.v.pressDown(3);
    EXPECT_GT(s.v.scrollPosition(), 0);

    // A file that cannot be read leaves the page on screen.
    EXPECT_FALSE(s.v.loadFile(readerPath(dir.file("missing.htm"))));
    // The failed load leaves the earlier file as current, not the missing one.
    EXPECT_EQ(s.v.currentFile(), readerPath(dir.file("long.htm")));
    // Clearing empties both the shown text and the current file name.
    s.v.clearPage();
    EXPECT_TRUE(s.v.toPlainText().isEmpty());
    EXPECT_TRUE(s.v.currentFile().empty());
}

TEST(BookViewer, FindsForwardBackwardAndByCase) {
    ShownViewer s;
    // The text is "Слово один, слово два, СЛОВО три"; counting characters, the lower-case word
    // starts at 12 and the upper-case one at 24.
    s.v.loadHtml(QByteArray::fromStdString(w1251("<p>Слово один, слово два, СЛОВО три</p>")));
    s.v.moveCursor(QTextCursor::Start);
    // Arguments are text, match case, backward: without matching case the first hit from the start
    // is the capitalised word at 0.
    EXPECT_TRUE(s.v.findText(QStringLiteral("слово"), false, false));
    EXPECT_EQ(s.v.textCursor().selectionStart(), 0);
    // Matching case from after the hit at 0 skips to the lower-case word at 12.
    EXPECT_TRUE(s.v.findText(QStringLiteral("слово"), true, false));
    EXPECT_EQ(s.v.textCursor().selectedText(), QStringLiteral("слово"));
    EXPECT_EQ(s.v.textCursor().selectionStart(), 12);
    // No further lower-case one: from the top again, the same one.
    EXPECT_TRUE(s.v.findText(QStringLiteral("слово"), true, false));
    EXPECT_EQ(s.v.textCursor().selectionStart(), 12);
    // Backward with matching case from 12 finds the capitalised word at 0, not the all-capitals
    // one at 24.
    EXPECT_TRUE(s.v.findText(QStringLiteral("Слово"), true, true));   // upward
    EXPECT_EQ(s.v.textCursor().selectionStart(), 0);
    const int found = s.v.textCursor().selectionStart();
    // A failed search returns false.
    EXPECT_FALSE(s.v.findText(QStringLiteral("нет"), false, false));
    EXPECT_EQ(s.v.textCursor().selectionStart(), found); // nothing found: the selection stays
    s.v.selectAll();
    // Select-all spans the whole plain text.
    EXPECT_EQ(s.v.textCursor().selectedText().size(), s.v.toPlainText().size());
}

TEST(BookViewer, LinkClicksGiveTheRawAddressAndNeverNavigate) {
    ShownViewer s;
    // Three kinds of address: a bare name, a relative path with non-ASCII letters, an escaped
    // blank and a fragment, and a fragment alone.
    const std::string page = w1251(
        "<p><a href=\"kovrex_next\">NEXT</a></p><p><a href=\"глава 2/c%20d.htm#x\">FILE</a></p>"
        "<p><a href=\"#top\">ANCHOR</a></p>");
    s.v.loadHtml(QByteArray::fromStdString(page));
    std::vector<QByteArray> clicked;
    QObject::connect(&s.v, &BookViewer::hotSpotClicked,
                     [&](const QByteArray& href) { clicked.push_back(href); });
    const QString before = s.v.toHtml();
    const QString text = s.v.toPlainText();
    // One past the start of each word puts the click inside the link text.
    s.clickAt(text.indexOf("NEXT") + 1);
    s.clickAt(text.indexOf("FILE") + 1);
    s.clickAt(text.indexOf("ANCHOR") + 1);
    // The position after the last character lies outside every link, so this click must add
    // nothing.
    s.clickAt(text.size()); // past the links: nothing
    ASSERT_EQ(clicked.size(), 3u);
    EXPECT_EQ(clicked[0], QByteArray("kovrex_next"));
    // The address comes back as Windows-1251 bytes with %20 still escaped, exactly as written in
    // the page.
    EXPECT_EQ(clicked[1].toStdString(), w1251("глава 2/c%20d.htm#x"));
    EXPECT_EQ(clicked[2], QByteArray("#top"));
    // Unchanged HTML shows no link was followed.
    EXPECT_EQ(s.v.toHtml(), before); // the viewer followed nothing
}

TEST(BookViewer, AsksForEachPictureOncePerPage) {
    ShownViewer s;
    std::vector<std::string> asked;
    // Records every name asked for; only pic.gif gets picture data, and the other name gets no
    // answer.
    s.v.setImageRequest([&](const std::string& name) -> std::optional<QByteArray> {
        asked.push_back(name);
        if (name == "pic.gif") return pngBytes(Qt::red);
        return std::nullopt;
    });
    // pic.gif appears twice, yet the test expects only two requests in all: the repeated name is
    // not asked again, and the name that got no answer is asked only once.
    const std::string page = w1251("<p><img src=\"pic.gif\"><img src=\"рис/Схема 1.gif\">"
                                   "<img src=\"pic.gif\"></p>");
    s.v.loadHtml(QByteArray::fromStdString(page));
    s.v.resize(300, 200); // relayout asks again; the answers are kept
    QApplication::processEvents();
    // Painting the widget is one more chance for the viewer to ask for pictures.
    s.v.grab();
    // Loading, relayout and painting together asked only once per distinct name.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "pic.gif");
    EXPECT_EQ(asked[1], w1251("рис/Схема 1.gif"));
    // Loading a page again drops the kept answers, so both names are asked again: 2 + 2 = 4.
    s.v.loadHtml(QByteArray::fromStdString(page)); // a new page asks again
    EXPECT_EQ(asked.size(), 4u);
}

// A picture that cannot be shown is a small framed placeholder at its own size, in the middle of
// the box the page gives the picture (not stretched to it); a box smaller than it shrinks it.
TEST(BookViewer, MissingPictureIsASmallPlaceholderInItsBox) {
    ShownViewer s;
    // White background and black text: any pixel darker than near-white belongs to the
    // placeholder.
    s.v.setDefaultColours(Qt::white, Qt::black);
    // Every request fails, so each picture in the cases is drawn as a placeholder.
    s.v.setImageRequest([](const std::string&) { return std::nullopt; });
    struct Case {
        const char* img;
        QSize box;     // where the page puts the picture (0: its own size)
        QSize mostInk; // the most the placeholder may cover
    };
    // With a width and no height the box is 300×20, so the missing height comes out as 20; the
    // 12×8 box is smaller than the 20×20 placeholder, so its ink must fit within 9×8.
    const Case cases[] = {
        {"<img src=\"a.gif\" width=300 height=100>", {300, 100}, {20, 20}},
        {"<img src=\"b.gif\" width=\"300\">", {300, 20}, {20, 20}},
        {"<img src=\"c.gif\">", {20, 20}, {20, 20}},
        {"<img src=\"d.gif\" width=12 height=8>", {12, 8}, {9, 8}},
    };
    for (const Case& c : cases) {
        s.v.loadHtml(QByteArray("<html><body>") + c.img + "</body></html>");
        QApplication::processEvents();
        const QImage shot = s.v.viewport()->grab().toImage();
        QRect ink;
        // Grows the bounding box of every pixel whose grey level is below 0xF0, which is the
        // placeholder's ink.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 0xF0) ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty()) << c.img;
        EXPECT_LE(ink.width(), c.mostInk.width()) << c.img;
        EXPECT_LE(ink.height(), c.mostInk.height()) << c.img;
        // Centred across the box, which starts at the document's margin.
        const int margin = int(s.v.document()->documentMargin());
        // With margin m, case a expects the ink centred at m + 150 within 2 pixels; case c, whose
        // box is its own 20×20, expects m + 10.
        EXPECT_LE(std::abs(ink.center().x() - (margin + c.box.width() / 2)), 2) << c.img;
    }
}

TEST(BookViewer, FixedBackdropBehindSchemePages) {
    ShownViewer s;
    bool askedForBackdrop = false;
    s.v.setImageRequest([&](const std::string& name) -> std::optional<QByteArray> {
        // Records whether the page's own background file is ever requested.
        askedForBackdrop |= name == "test.bmp";
        return std::nullopt;
    });
    s.v.setDefaultColours(QColor(0, 0, 255), Qt::black);
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::green);
    s.v.setBackdropPicture(picture);
    // A body background marked FIXED switches on the stored backdrop picture instead of fetching
    // test.bmp.
    s.v.loadHtml("<HTML><BODY background=test.bmp bgproperties=FIXED><p>x</p></BODY></HTML>");
    EXPECT_TRUE(s.v.backdropActive());
    EXPECT_FALSE(askedForBackdrop);
    const QImage shot = s.v.viewport()->grab().toImage();
    const QPoint centre(shot.width() / 2, shot.height() / 2);
    // The 40×40 green picture covers the middle of the view, while a point 3 pixels in from the
    // bottom-right corner still shows the blue default colour, so the picture is not tiled over
    // the whole view.
    EXPECT_EQ(shot.pixelColor(centre), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(shot.width() - 3, shot.height() - 3), QColor(0, 0, 255));

    // A page without a fixed background turns the backdrop off.
    s.v.loadHtml("<HTML><BODY><p>x</p></BODY></HTML>");
    EXPECT_FALSE(s.v.backdropActive());
}

TEST(BookViewer, CheapFixUpsAndPrinting) {
    ShownViewer s;
    // A colour written without '#' is read as #ff0000; the unusual align value is loaded as well,
    // though only the colour is checked.
    s.v.loadHtml("<p><font color=ff0000>red</font><img src=x.gif align=absmiddle></p>");
    EXPECT_TRUE(s.v.toHtml().contains("#ff0000"));

    TempDir dir;
    s.v.loadHtml(QByteArray::fromStdString(longPage()));
    // Prints pages from..to into a PDF and counts page objects; "[^s]" after "/Page" leaves out
    // the "/Pages" tree node.
    auto printedPages = [&](int from, int to) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(dir.file("out.pdf")));
        s.v.printRange(printer, from, to);
        const QString pdf = QString::fromLatin1(QByteArray::fromStdString(dir.read("out.pdf")));
        return int(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    };
    const int all = printedPages(1, 99999); // ends past the document are clamped
    EXPECT_GE(all, 3);
    // Pages 2 to 3 give exactly two pages.
    EXPECT_EQ(printedPages(2, 3), 2);
    // A range starting at 0 still gives one page for 0..1.
    EXPECT_EQ(printedPages(0, 1), 1);
}

TEST(BookViewer, FramesetsAsNestedSplitters) {
    TempDir dir;
    // Columns of 30% and the rest; the right column splits into rows of 100 pixels and the rest,
    // giving three leaf frames.
    dir.write("frames.htm", "<html><frameset cols=\"30%,*\"><frame src=\"left.htm\" name=l>"
                            "<frameset rows=\"100,*\"><frame src=\"top.htm\">"
                            "<frame src=\"missing.htm\"></frameset></frameset></html>");
    dir.write("top.htm", w1251("<p>верхний кадр</p>"));
    ShownViewer s;
    // At 600 pixels wide, the 30% column is about 180 pixels, checked below.
    s.v.resize(600, 400);
    std::vector<std::string> asked;
    s.v.setStreamRequest([&](const std::string& name) -> std::optional<QByteArray> {
        asked.push_back(name);
        if (name == "left.htm")
            return QByteArray::fromStdString(w1251("<p><a href=\"kovrex_next\">левый</a></p>"));
        return std::nullopt; // read beside the frameset
    });
    std::vector<QByteArray> clicked;
    QObject::connect(&s.v, &BookViewer::hotSpotClicked,
                     [&](const QByteArray& href) { clicked.push_back(href); });
    ASSERT_TRUE(s.v.loadFile(readerPath(dir.file("frames.htm"))));
    QApplication::processEvents();

    // Frames are asked for in document order, the missing one included.
    EXPECT_EQ(asked, (std::vector<std::string>{"left.htm", "top.htm", "missing.htm"}));
    // All three leaf frames count, even the one whose file does not exist.
    ASSERT_EQ(s.v.frameCount(), 3);
    BookViewer* left = s.v.activeView(); // the first frame until another gets the focus
    ASSERT_NE(left, &s.v);
    EXPECT_TRUE(left->toPlainText().contains(QStringLiteral("левый")));
    EXPECT_NEAR(left->width(), 180, 10);

    // A link in a frame reaches the application through the outer viewer, unchanged.
    QTextCursor c(left->document());
    // Position 2 lies inside the link text of the left frame.
    c.setPosition(2);
    const QPoint p = left->cursorRect(c).center();
    QMouseEvent press(QEvent::MouseButtonPress, p, left->viewport()->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, left->viewport()->mapToGlobal(p),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(left->viewport(), &press);
    QApplication::sendEvent(left->viewport(), &release);
    // The frame's click is re-emitted once by the outer viewer with the same bytes.
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], QByteArray("kovrex_next"));

    // A press in another frame makes it the active view: find works there.
    BookViewer* top = nullptr;
    // The frame showing top.htm is found among the child viewers by its text.
    for (BookViewer* f : s.v.findChildren<BookViewer*>())
        if (f->toPlainText().contains(QStringLiteral("верхний"))) top = f;
    ASSERT_TRUE(top);
    // A press alone, with no release, is enough to change the active view.
    QMouseEvent pressTop(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top->viewport(), &pressTop);
    EXPECT_EQ(s.v.activeView(), top);
    top->moveCursor(QTextCursor::Start);
    // Find on the outer viewer searches the active frame.
    EXPECT_TRUE(s.v.findText(QStringLiteral("кадр"), false, false));
    EXPECT_EQ(top->textCursor().selectedText(), QStringLiteral("кадр"));

    // A frameset that names itself ends after a few levels.
    dir.write(
        "self.htm",
        "<frameset rows=\"50%,*\"><frame src=\"self.htm\"><frame src=\"top.htm\"></frameset>");
    ASSERT_TRUE(s.v.loadFile(readerPath(dir.file("self.htm"))));
    // A frameset that loads itself would nest without end; fewer than 40 child viewers shows the
    // nesting stops.
    EXPECT_LT(s.v.findChildren<BookViewer*>().size(), 40);

    // Loading ordinary HTML removes every frame, and the outer viewer becomes the active view
    // again.
    s.v.loadHtml("<p>plain</p>"); // an ordinary page: the frames go
    EXPECT_EQ(s.v.frameCount(), 0);
    EXPECT_EQ(s.v.activeView(), &s.v);
}

TEST(BookViewer, ImageMapAreasGiveTheirAddresses) {
    ShownViewer s;
    // Every picture is a 100×50 red PNG, so its place on screen can be found by colour.
    s.v.setImageRequest(
        [](const std::string&) -> std::optional<QByteArray> { return pngBytes(Qt::red, 100, 50); });
    std::vector<QByteArray> clicked;
    QObject::connect(&s.v, &BookViewer::hotSpotClicked,
                     [&](const QByteArray& href) { clicked.push_back(href); });
    // usemap names "#Nav" and the map is "nav"; the clicks only resolve if the names match
    // regardless of case.
    s.v.loadHtml(QByteArray::fromStdString(
        w1251("<p>text <img src=\"nav.png\" usemap=\"#Nav\"> more</p>"
              "<map name=\"nav\"><area shape=rect coords=\"0,0,49,49\" href=\"left.htm\">"
              "<area shape=\"circle\" coords=\"75,25,20\" href=\"глава.htm\">"
              "<area shape=poly coords=\"50,0,99,0,99,4\" href=\"corner.htm\"></map>")));
    QApplication::processEvents();

    // Where the picture is on screen: the red rectangle.
    const QImage shot = s.v.viewport()->grab().toImage();
    QRect red;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == QColor(Qt::red)) red |= QRect(x, y, 1, 1);
    // Exactly 100×50 red pixels means the picture is shown unscaled, so map coordinates equal
    // offsets from its top-left corner.
    ASSERT_EQ(red.size(), QSize(100, 50));

    auto click = [&](QPoint p) {
        QMouseEvent press(QEvent::MouseButtonPress, p, s.v.viewport()->mapToGlobal(p),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, p, s.v.viewport()->mapToGlobal(p),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s.v.viewport(), &press);
        QApplication::sendEvent(s.v.viewport(), &release);
    };
    click(red.topLeft() + QPoint(10, 10));
    // (75,25) is the centre of the circle of radius 20.
    click(red.topLeft() + QPoint(75, 25));
    // At x = 97 the triangle's lower edge from (50,0) to (99,4) is at y ≈ 4·47/49 ≈ 3.8, so y = 1
    // lies inside it.
    click(red.topLeft() + QPoint(97, 1));
    // (52,40) is right of the rectangle, about 27.5 from the circle's centre (sqrt(23² + 15²)),
    // and below the triangle.
    click(red.topLeft() + QPoint(52, 40));     // no area there
    click(red.bottomRight() + QPoint(40, 40)); // off the picture
    // Only the three clicks inside areas give addresses.
    ASSERT_EQ(clicked.size(), 3u);
    EXPECT_EQ(clicked[0], QByteArray("left.htm"));
    EXPECT_EQ(clicked[1].toStdString(), w1251("глава.htm"));
    EXPECT_EQ(clicked[2], QByteArray("corner.htm"));
}
