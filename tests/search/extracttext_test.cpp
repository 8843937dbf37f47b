// The results window's extracts as text: what the page-file extract brings along (headings,
// rules, pictures, tables, style sheets, comments, unfinished emphasis) and the page around them.
#include "search/extracttext.h"

#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

// Each case holds a page extract and the text expected from it, both written as readable text.
TEST(ExtractText, MarkupOfAPageBecomesText) {
    struct Case {
        const char* what;
        const char* extract;
        const char* text;
    };
    const Case cases[] = {
        {"plain text stays", "Плоскость эклиптики", "Плоскость эклиптики"},
        {"heading, rule and picture go; words stay apart",
         "<h1 class=\"title\">Слои</h1><hr size=3><p>Слой <img src=\"a.png\">это</p>",
         "Слои Слой это"},
        {"inline emphasis stays, without its attributes",
         "<p>Нажмите <B class=\"x\">Ctrl</B>+<i>A</i> и <em>всё</em></p>",
         "Нажмите <b>Ctrl</b>+<i>A</i> и <em>всё</em>"},
        {"emphasis left open is closed", "<b>Начало <i>важного", "<b>Начало <i>важного</i></b>"},
        {"a closing tag closes what was opened inside it", "<b>a<i>b</b>c</i>",
         "<b>a<i>b</i></b>c"},
        {"a closing tag never opened goes", "a</strong>b", "ab"},
        {"links, spans and fonts go, their text stays",
         "<a href=\"../x.html\">Ссылка</a> <span style=\"color:red\"><font "
         "size=7>текст</font></span>",
         "Ссылка текст"},
        {"title, style and script go with their contents",
         "<html><head><title>Заголовок</title><style>p { color: red }</style></head>"
         "<body><script>x < 1</script>Тело",
         "Тело"},
        {"comments go", "До<!-- <b>не</b> -->после", "Допосле"},
        {"table cells stand apart", "<table><tr><td>1</td><td>2</td></tr></table>", "1 2"},
        {"blanks and line breaks collapse", "  a \r\n\t b  ", "a b"},
        {"an unfinished tag at the end goes", "текст <b class=\"x", "текст"},
        {"a lone < is text", "a < b", "a &lt; b"},
        {"entities stay", "&laquo;Слой&raquo;&nbsp;1", "&laquo;Слой&raquo;&nbsp;1"},
        {"an unclosed title hides the rest", "<title>Заголовок", ""},
    };
    // extractAsText works on Windows-1251 bytes: w1251 converts each case's source and
    // cp1251ToUtf8 converts the result back, so expectations stay readable.
    for (const Case& c : cases)
        EXPECT_EQ(cp1251ToUtf8(extractAsText(w1251(c.extract))), c.text) << c.what;
}

TEST(ExtractText, OnlyTheExtractsOfAResultsPage) {
    // Head, tail and result lines are built as the reader writes its results page.
    const std::string head = "<HTML><HEAD><TITLE></TITLE></HEAD><BODY><font size=\"2\"><p>\r\n";
    const std::string tail = "</font><p></BODY></HTML>";
    const std::string a = "<p><a href=\"tree/a.htm\">A</a><br>\r\n";
    const std::string b = "<p><a href=\"tree/b.htm\">B</a><br>\r\n";
    // With extracts (one of them holding "..." and "<br>" of its own), and without.
    const std::string annotated =
        head + a + "<br><h2>One</h2>...<br>two...<br>" + b + "<br><b>Three<hr>...<br>" + tail;
    // Only each extract after a result line changes: the heading becomes "One " and the bold left
    // open before the rule is closed, while head, result lines and tail stay byte for byte.
    EXPECT_EQ(resultsPageForDisplay(annotated),
              head + a + "<br>One ... two...<br>" + b + "<br><b>Three</b>...<br>" + tail);
    const std::string plain = head + a + b + tail;
    // With no extracts the page comes back unchanged.
    EXPECT_EQ(resultsPageForDisplay(plain), plain);
    const std::string nothing = head + w1251("По Вашему запросу ничего не найдено") + tail;
    // A page with text but no result lines also comes back unchanged.
    EXPECT_EQ(resultsPageForDisplay(nothing), nothing);
    // An extract without its end (a page not written by the reader) is left as it is.
    const std::string cut = head + a + "<br><h2>One</h2>";
    EXPECT_EQ(resultsPageForDisplay(cut), cut);
}

} // namespace
