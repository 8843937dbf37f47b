// The text helpers under the builder: reading UTF-8 or Windows-1251 sources, source paths, the
// body of a page, and plain text.
#include "error.h"
#include "html.h"
#include "sourcetext.h"
#include "titletext.h"

#include "platform/text.h"

#include <gtest/gtest.h>

// Each row either gives the expected Windows-1251 bytes or, with an empty `out`, expects toCp1251
// to throw a BuildError with the file name and the 1-based line of the bad byte. In "ab\n\0" the
// NUL follows one line break, so the line is 2. In the 0x98 row the byte follows "\n\n", so the
// line is 3.
TEST(SourceText, ConvertsUtf8KeepsWindows1251RejectsNeither) {
    const struct {
        const char* name;
        std::string in;
        std::string out; // expected Windows-1251 bytes; empty: an error on line `line`
        int line;
    } rows[] = {
        {"UTF-8", "Звезда", w1251("Звезда"), 0},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFНебо", w1251("Небо"), 0},
        {"a character Windows-1251 lacks", "a★b", "a&#9733;b", 0},
        {"Windows-1251 as it is", "\xCD\xE5\xE1\xEE\n\xB8", "\xCD\xE5\xE1\xEE\n\xB8", 0},
        {"ASCII", "<p>x</p>", "<p>x</p>", 0},
        {"0x98 in a text that is not UTF-8", "\xCD\xE5\n\n\x98", "", 3},
        {"a NUL byte", std::string("ab\n\0", 4), "", 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Because an empty `out` marks the error rows, no row can expect an empty conversion
        // result.
        if (r.out.empty()) {
            try {
                toCp1251(r.in, "p.htm");
                // Reached only when toCp1251 returns instead of throwing.
                ADD_FAILURE() << "no error";
            } catch (const BuildError& e) {
                EXPECT_EQ(e.file(), "p.htm");
                EXPECT_EQ(e.line(), r.line);
            }
        } else {
            EXPECT_EQ(toCp1251(r.in, "p.htm"), r.out);
        }
    }
}

TEST(SourceText, JoinsPathsInsideTheSourceFolderOnly) {
    const struct {
        const char* folder;
        const char* ref;
        const char* out; // nullptr: refused
    } rows[] = {
        {"ch1", "pic.gif", "ch1/pic.gif"},
        {"ch1", "../pictures/sky.jpg", "pictures/sky.jpg"},
        {"ch1/a", "..\\..\\docs\\x.htm", "docs/x.htm"},
        {"", "./a//b.htm", "a/b.htm"},
        {"", "../outside.htm", nullptr},
        {"ch1", "/etc/passwd", nullptr},
        {"", "c:\\x.htm", nullptr},
        {"", "", nullptr},
    };
    // A ".." may climb only as far as the folder's own depth, and backslashes count as slashes.
    // Absolute, drive-letter and empty references are refused.
    for (const auto& r : rows) {
        std::string out;
        const bool ok = joinSourcePath(r.folder, r.ref, out);
        EXPECT_EQ(ok, r.out != nullptr) << r.ref;
        // The joined path is compared only when both the call and the row agree on success, so a
        // wrong verdict is reported once, by the check above.
        if (ok && r.out) {
            EXPECT_EQ(out, r.out) << r.ref;
        }
    }
}

TEST(Html, BodyKeepsLinesAndPlainTextReadsLikeTheScreen) {
    // Only the text after the BODY tag's closing bracket is kept, so the line break after that tag
    // stays in the result.
    const PageBody withBody = pageBody("<html><head><title>T</title></head>\n<BODY bgcolor=x>\n<p>A</p></body></html>");
    EXPECT_EQ(withBody.text, "\n<p>A</p>");
    // Without a body tag the head is removed but its four line breaks remain, so body lines keep
    // their source line numbers.
    const PageBody bare = pageBody("<html>\n<head>\n<title>T</title>\n</head>\n<p>B</p>\n</html>");
    EXPECT_EQ(bare.text, "\n\n\n\n<p>B</p>\n") << "head dropped, its line breaks kept";

    const std::string html = w1251(
        "<head><title>Заголовок</title><style>p{}</style></head><h2>Глава</h2>\n"
        "<p>Один&nbsp;&laquo;два&raquo;   три<br>четыре &amp; &#1087;ять &#9733;</p><!-- скрыто -->"
        "<script>var x = 1;</script><table><tr><td>a</td><td>b</td></tr></table>");
    // Head, style, script and comments are dropped and entities are decoded. Runs of spaces shrink
    // to one, blocks and br end in CR LF, and table cells are joined by a space. A reference that
    // Windows-1251 cannot hold becomes "?".
    EXPECT_EQ(plainText(html), w1251("Глава\r\nОдин «два» три\r\nчетыре & пять ?\r\na b\r\n"));

    // Both charset forms become windows-1251, and their quotes are kept.
    EXPECT_EQ(fixCharset("<meta content=\"text/html; charset=UTF-8\"><meta charset='utf-8'>"),
              "<meta content=\"text/html; charset=windows-1251\"><meta charset='windows-1251'>");
}

TEST(TitleText, ReferencesDecodedAndWhatWindows1251LacksReplaced) {
    const struct {
        const char* in;   // UTF-8 written, Windows-1251 given
        const char* out;  // UTF-8 of the Windows-1251 result
        const char* lost; // the one character replaced (UTF-8), or "" for none
    } rows[] = {
        {"Слои &#8594; Новый", "Слои -> Новый", "→"},
        {"&#x2190; назад", "<- назад", "←"},
        {"Tom &amp; Jerry &lt;b&gt;", "Tom & Jerry <b>", ""},
        {"&laquo;Небо&raquo; &mdash; &#x201C;книга&#x201D;", "«Небо» — “книга”", ""},
        {"caf&eacute;", "cafe", "é"},
        {"&nbsp;a&shy;b&#10;c", " ab c", ""},
        {"1&frac12; &times; 2", "11/2 x 2", "½"},
        {"смайл &#128512;", "смайл ?", "😀"},
        {"a & b, &bogus; &#0; &#99999999999; &#xZ;", "a & b, &bogus; &#0; &#99999999999; &#xZ;",
         ""},
    };
    for (const auto& r : rows) {
        TitleReplacements replaced;
        // titleText gets Windows-1251 bytes and a source line, here 7. Each character it must
        // replace is recorded under its UTF-8 form together with that line.
        EXPECT_EQ(cp1251ToUtf8(titleText(w1251(r.in), 7, replaced)), r.out) << r.in;
        if (*r.lost == 0) {
            EXPECT_TRUE(replaced.empty()) << r.in;
        } else {
            ASSERT_TRUE(replaced.count(r.lost)) << r.in;
            EXPECT_EQ(replaced.at(r.lost).line, 7) << r.in;
        }
    }
}
