// The scheme file: written and read back, refused whole when damaged, and the shipped schemes.
#include "appearance/scheme.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "support/testenv.h"

#include <QProcess>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A w x h 24-bit BMP filled with one colour.
std::string bmp(int w, int h, uint8_t r = 10, uint8_t g = 20, uint8_t b = 30) {
    // Each BMP row is padded to a multiple of 4 bytes. For w = 5, the 15 colour bytes round up to
    // (15 + 3) / 4 * 4 = 16.
    const int stride = (w * 3 + 3) / 4 * 4;
    // This counts the pixel bytes of all h rows, padding included. bmp(5, 3) has 3 * 16 = 48 of
    // them.
    const uint32_t pixels = uint32_t(stride * h);
    std::string s = "BM";
    // Appends v as n little-endian bytes, the byte order of every BMP header field written below.
    auto le = [&s](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            s += char((v >> (8 * i)) & 0xff);
    };
    // File size. The 14-byte file header and the 40-byte info header make 54, so bmp(5, 3) is 54 +
    // 48 = 102 bytes.
    le(54 + pixels, 4);
    le(0, 4);
    // Offset of the pixel data, which starts right after the two headers.
    le(54, 4);
    // Info header size at offset 14. PicturesMustBeWholeBmpFiles changes it to 41 and expects
    // checkBmp to refuse the picture.
    le(40, 4);
    // Width lands at offset 18 and height at offset 22. The picture tests overwrite these offsets.
    le(uint32_t(w), 4);
    le(uint32_t(h), 4);
    le(1, 2);
    // 24 bits per pixel, at offset 28, which the unknown-depth case overwrites with 7.
    le(24, 2);
    le(0, 4);
    le(pixels, 4);
    le(2835, 4);
    le(2835, 4);
    le(0, 4);
    le(0, 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Pixels are stored blue, green, red, so the default arguments write the bytes 30, 20,
            // 10 for each pixel.
            s += char(b);
            s += char(g);
            s += char(r);
        }
        // Pads each row to the stride. A 5-wide picture missing only its last padding byte is
        // refused as cut.
        s.append(size_t(stride - w * 3), '\0');
    }
    return s;
}

// Every kind of field filled, each picture different.
Scheme fullScheme() {
    // Each field gets its own value, so a round trip that drops, swaps or truncates a field fails
    // the equality check.
    Scheme s;
    s.captionFont = {9, 0x00FFFFFF, 1, "Arial"};
    s.captionStart = 0x123456;
    s.dockPicture = bmp(8, 4);
    // The second button has an empty picture, so an absent picture also goes through writing and
    // reading.
    s.menuButtons = {{1, 1, 0, 2, 40, 20, bmp(2, 2)}, {0, 0, 1, 0, 30, 22, ""}};
    s.banner = bmp(16, 3, 200);
    s.bannerHeight = 29;
    s.toolbarColour = 0xF0F0F0;
    s.toolbarButtonHeight = 64;
    s.toolButtons = {{2, 1, 1, 1, 46, 60, bmp(4, 2, 1)}};
    s.activeCaptionColour = 0x0000FF;
    // A non-ASCII face passed through w1251, so bytes above 0x7F must survive the file.
    s.activeCaptionFont = {10, 0xFFFFFF, 1, w1251("Тахома")};
    // The top bit is set here, so a negative int32 must come back unchanged.
    s.inactiveCaptionColour = int32_t(0x80000010);
    // A font with every number zero and an empty face.
    s.inactiveCaptionFont = {8, 0, 0, ""};
    s.textBackground = 0xEEF8FF;
    s.textFont = {12, 0x18212B, 0, "Arial"};
    for (int i = 0; i < FramePictures; ++i)
        s.textFrame[size_t(i)] = i == FrameTopRight ? std::string() : bmp(i + 1, 3, uint8_t(i));
    s.contentsFont = {10, 0x14263A, 1, "Arial"};
    s.contentsBackground = 0xF2FAFF;
    for (int i = 0; i < FramePictures; ++i)
        s.contentsFrame[size_t(i)] = bmp(2, i + 1, 0, uint8_t(i));
    s.treeIcons = {bmp(16, 16), "", bmp(16, 16, 5)};
    s.menuFont = {9, 0, 0, "Arial"};
    s.menuColours = {1, 2, 3, 4};
    s.treeSelectionText = 5;
    s.treeSelectionBackground = 6;
    s.captionStop = 7;
    s.captionInactiveStart = 8;
    s.captionInactiveStop = 9;
    s.captionText = 10;
    s.captionInactiveText = 11;
    s.separatorColours = {12, 13, 14};
    s.backdrop = bmp(5, 5);
    // Thirteen colours. LengthsAndCountsPushedPastTheFileAreRefused relies on this number to find
    // the colour count from the end of the file.
    for (int i = 1; i <= 13; ++i)
        s.colours.push_back(i * 0x010101);
    return s;
}

// Overwrites the four bytes at `at` with v in little-endian order. That is how these tests patch
// both BMP headers and the scheme file's lengths and counts.
void putInt(std::string& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xff);
}

std::string readAll(const fs::path& p) {
    std::string bytes;
    readNativeFile(p.string(), bytes);
    return bytes;
}

fs::path shippedSchemes() {
    return fs::path(EBOOK_BINARY_DIR) / "schemes";
}

} // namespace

// The writer is checked too: writing the read-back scheme must give the same bytes, not just an
// equal Scheme.
TEST(SchemeFile, WrittenAndReadBackUnchanged) {
    const Scheme s = fullScheme();
    const std::string bytes = writeScheme(s);
    Scheme back;
    ASSERT_TRUE(parseScheme(bytes, back).ok);
    EXPECT_EQ(back, s);
    EXPECT_EQ(writeScheme(back), bytes);
}

TEST(SchemeFile, EveryShorterFileIsRefusedAsCutShort) {
    const std::string bytes = writeScheme(fullScheme());
    // Every prefix, the empty one included, must fail with a message saying the file is cut short.
    // The message is converted to UTF-8 only for the failure output.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Scheme s;
        const SchemeStatus st = parseScheme(std::string_view(bytes).substr(0, n), s);
        ASSERT_FALSE(st.ok) << n;
        EXPECT_NE(st.message.find(w1251("обрывается")), std::string::npos)
            << n << ": " << cp1251ToUtf8(st.message);
    }
}

TEST(SchemeFile, LengthsAndCountsPushedPastTheFileAreRefused) {
    const std::string good = writeScheme(fullScheme());
    // Each picture's length field stands 4 bytes before its "BM".
    int lengths = 0;
    // Scans every "BM" in the file. Some matches can be chance bytes inside pixels or numbers.
    for (size_t at = good.find("BM"); at != std::string::npos; at = good.find("BM", at + 1)) {
        // Skips a match whose preceding 16 bits are under 58. bmp() needs 54 header bytes plus at
        // least one 4-byte row, so its smallest picture, bmp(1, 1), is 58 bytes.
        if (at < 4 || uint32_t(uint8_t(good[at - 4]) | uint8_t(good[at - 3]) << 8) < 58) continue;
        std::string bad = good;
        // The whole file's size cannot fit in what follows this field. The -1 below checks that a
        // negative length is refused too.
        putInt(bad, at - 4, int32_t(good.size()));
        Scheme s;
        EXPECT_FALSE(parseScheme(bad, s).ok) << at;
        putInt(bad, at - 4, -1);
        EXPECT_FALSE(parseScheme(bad, s).ok) << at;
        ++lengths;
    }
    // Without this floor, a scan that found no pictures would let the loop above pass without
    // checking anything.
    EXPECT_GE(lengths, 20);
    // The colour count is the last count; 13 colours follow it.
    const size_t colourCount = good.size() - 4 * 13 - 4;
    // 14 asks for one colour more than the file holds, and 21 more than a scheme may have. 1 << 30
    // colours of 4 bytes each would be 4 GiB, and -1 is negative.
    for (int32_t n : {14, 21, 1 << 30, -1}) {
        std::string bad = good;
        putInt(bad, colourCount, n);
        Scheme s;
        const SchemeStatus st = parseScheme(bad, s);
        EXPECT_FALSE(st.ok) << n;
    }
    // Bytes after the colour list are not a scheme either.
    Scheme s;
    EXPECT_FALSE(parseScheme(good + "x", s).ok);
    // Any four bytes made huge or negative: refused or read, never read past the end.
    for (size_t at = 0; at + 4 <= good.size(); ++at)
        for (int32_t v : {0x7FFFFFFF, -2}) {
            std::string bad = good;
            putInt(bad, at, v);
            // There is no expectation here. Each patched file only has to parse, or be refused,
            // without reading outside the buffer. s is reused across calls.
            parseScheme(bad, s);
        }
}

TEST(SchemeFile, CountsBeyondWhatTheWindowHasAreRefused) {
    Scheme many = fullScheme();
    // 21 colours are written without complaint but refused on reading, with a message about the
    // number of colours.
    many.colours.assign(21, 0);
    Scheme s;
    SchemeStatus st = parseScheme(writeScheme(many), s);
    EXPECT_FALSE(st.ok);
    EXPECT_NE(st.message.find(w1251("число цветов")), std::string::npos);
    many = fullScheme();
    // 19 tool buttons, and 8 tree icons below, are refused in the same way.
    many.toolButtons.assign(19, {});
    EXPECT_FALSE(parseScheme(writeScheme(many), s).ok);
    many = fullScheme();
    many.treeIcons.assign(8, "");
    EXPECT_FALSE(parseScheme(writeScheme(many), s).ok);
}

TEST(SchemeFile, PicturesMustBeWholeBmpFiles) {
    const std::string good = bmp(4, 3);
    // checkBmp returns an empty string for a whole picture and an error text otherwise.
    EXPECT_EQ(checkBmp(good), "");
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string gif = good;
    gif[0] = 'G';
    // One byte short of the last row's padding.
    std::string cut = good.substr(0, good.size() - 1);
    std::string wide = good;
    // The offsets follow bmp(): width at 18, pixel offset at 10, info header size at 14, bit depth
    // at 28.
    putInt(wide, 18, 100000);
    std::string offset = good;
    // Pixel data said to start one byte past the end of the file.
    putInt(offset, 10, int32_t(good.size() + 1));
    std::string header = good;
    putInt(header, 14, 41);
    std::string depth = good;
    depth[28] = 7;
    const Case cases[] = {{"not BM", gif},
                          {"pixels cut", cut},
                          {"width huge", wide},
                          {"pixels start past the end", offset},
                          {"unknown header", header},
                          {"unknown depth", depth},
                          {"too short", "BM"}};
    for (const Case& c : cases)
        EXPECT_NE(checkBmp(c.bytes), "") << c.what;
    // Rows are padded to 4 bytes: 5 pixels of 3 bytes take 16, and one byte short of three such
    // rows is cut although 45 bytes of colour are there.
    const std::string odd = bmp(5, 3);
    EXPECT_EQ(checkBmp(odd), "");
    EXPECT_NE(checkBmp(odd.substr(0, odd.size() - 1)), "") << "padding of the last row cut";
    // A negative height is a picture stored top-down.
    std::string topDown = bmp(5, 3);
    // Height -3 with the rows left as they are. The size check must use the absolute height: the
    // full copy passes and the copy cut by one byte fails.
    putInt(topDown, 22, -3);
    EXPECT_EQ(checkBmp(topDown), "");
    EXPECT_NE(checkBmp(topDown.substr(0, topDown.size() - 1)), "") << "top-down and cut";
    Scheme s = fullScheme();
    // A scheme holding one picture that checkBmp refuses is refused whole, and the message names
    // which picture failed.
    s.backdrop = cut;
    Scheme back;
    const SchemeStatus st = parseScheme(writeScheme(s), back);
    EXPECT_FALSE(st.ok);
    EXPECT_NE(st.message.find(w1251("фоновая картинка")), std::string::npos);
}

// The tool's dump and build give the same bytes back, for our schemes and for one with every
// kind of field.
TEST(SchemeMake, DumpThenBuildIsByteExact) {
    TempDir dir;
    // The full scheme joins the shipped ones, so every kind of field goes through the tool.
    dir.write("full.sch", writeScheme(fullScheme()));
    std::vector<fs::path> files{dir.file("full.sch")};
    for (const auto& e : fs::directory_iterator(shippedSchemes()))
        if (e.path().extension() == ".sch") files.push_back(e.path());
    // The full scheme plus at least three shipped ones.
    ASSERT_GE(files.size(), 4u);
    const QString tool = QString::fromStdString(programPath("schememake"));
    for (const fs::path& f : files) {
        const std::string out = dir.file("dump-" + f.stem().string());
        // dump turns a .sch into a folder that holds scheme.txt. build turns that text back into a
        // .sch. Exit code 0 is success for both.
        ASSERT_EQ(
            QProcess::execute(tool, {QStringLiteral("dump"), QString::fromStdString(f.string()),
                                     QString::fromStdString(out)}),
            0)
            << f;
        ASSERT_EQ(QProcess::execute(tool, {QStringLiteral("build"),
                                           QString::fromStdString(out + "/scheme.txt"),
                                           QString::fromStdString(out + "/again.sch")}),
                  0)
            << f;
        // Bytes are compared, not parsed schemes, so nothing in the file may be lost through the
        // text form.
        EXPECT_EQ(readAll(out + "/again.sch"), readAll(f)) << f;
    }
}

TEST(SchemeMake, DescriptionErrorsNameTheLine) {
    TempDir dir;
    // The third line's colour has only five hex digits. The first two lines are a comment and a
    // valid caption font.
    dir.write("bad.txt", "# a scheme\ncaption-font = 9 #ffffff 1 \"Arial\"\ncolours = #12345\n");
    QProcess p;
    p.start(QString::fromStdString(programPath("schememake")),
            {QStringLiteral("build"), QString::fromStdString(dir.file("bad.txt")),
             QString::fromStdString(dir.file("bad.sch"))});
    ASSERT_TRUE(p.waitForFinished());
    // A bad description gives exit code 1, an error naming the line and the field, and leaves no
    // output file.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("line 3: colours: bad colour"));
    EXPECT_FALSE(fs::exists(dir.file("bad.sch")));
}

// Body text against its background in every shipped scheme, for hours of reading: at least the
// 4.5:1 of WCAG AA. The ratios are printed for the record.
TEST(ShippedSchemes, BodyTextHasEnoughContrast) {
    // WCAG relative luminance: each channel is linearised by the sRGB curve, then weighted. Red is
    // the low byte and blue the third byte.
    auto luminance = [](int32_t c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c & 0xff) + 0.7152 * channel((c >> 8) & 0xff) +
               0.0722 * channel((c >> 16) & 0xff);
    };
    // Lighter luminance plus 0.05 over darker plus 0.05. Black on white gives 1.05 / 0.05 = 21,
    // the largest ratio.
    auto ratio = [&](int32_t a, int32_t b) {
        double la = luminance(a), lb = luminance(b);
        if (la < lb) std::swap(la, lb);
        return (la + 0.05) / (lb + 0.05);
    };
    int count = 0;
    for (const auto& e : fs::directory_iterator(shippedSchemes())) {
        if (e.path().extension() != ".sch") continue;
        Scheme s;
        ASSERT_TRUE(parseScheme(readAll(e.path()), s).ok) << e.path();
        ++count;
        const double text = ratio(s.textFont.colour, s.textBackground);
        const double contents = ratio(s.contentsFont.colour, s.contentsBackground);
        // Menu colour 3 against menu colour 2, the colour the drawn-menu test finds behind menu
        // items.
        const double menu = ratio(s.menuColours[3], s.menuColours[2]);
        double weakestMarker = 99;
        // Every colour but the last counts as a page marker. Writing i + 1 < size keeps an empty
        // list from wrapping size() - 1 around.
        for (size_t i = 0; i + 1 < s.colours.size(); ++i)
            weakestMarker = std::min(weakestMarker, ratio(s.colours[i], s.textBackground));
        // Entry 13, at index 12, marks search hits. A list shorter than 13 gets 0, which fails the
        // check below.
        const double hits = s.colours.size() >= 13 ? ratio(s.colours[12], s.textBackground) : 0;
        std::printf("%s: text %.1f, contents %.1f, menu %.1f, weakest marker colour %.1f, "
                    "search hits %.1f\n",
                    e.path().filename().c_str(), text, contents, menu, weakestMarker, hits);
        EXPECT_GE(text, 4.5) << e.path();
        EXPECT_GE(contents, 4.5) << e.path();
        EXPECT_GE(menu, 4.5) << e.path();
        EXPECT_GE(weakestMarker, 4.5) << e.path();
        EXPECT_GE(hits, 4.5) << e.path();
    }
    EXPECT_GE(count, 3);
    // The default scheme that a fresh key falls back to must be among the shipped ones.
    EXPECT_TRUE(fs::exists(shippedSchemes() / "апельсин.sch"));
}
