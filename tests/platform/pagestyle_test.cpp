// The page's style sheets as the viewer gives them to the document: alternate sheets left out,
// one merged sheet, rules that cannot match the page dropped without changing what it shows.
#include "platform/pagestyle.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

#include <map>

namespace {

// A documentation page's shape: header band, headings, links, a note, a table, a title paragraph.
const char* const kPage = R"(<html><head>
<link rel="stylesheet" href="a.css" type="text/css" />
<link rel="alternate stylesheet" href="alt.css" type="text/css" title="old" />
<link rel="next" href="next.html" title="Дальше" />
</head><body>
<div class="navheader"><table width="100%"><tr><th>Заголовок</th>
<td><a href="next.html">След.</a></td></tr></table></div>
<div class="sect1" id="s1"><h1 class="title">Глава</h1>
<p>Текст <a href="x.html">ссылка</a> и <span class="guilabel">Кнопка</span>.</p>
<div class="note"><p class="title">Примечание</p><p>Внутри заметки.</p></div>
<table class="informaltable"><tr><td><em>ячейка</em></td><td>два</td></tr></table>
</div></body></html>)";

// Rules for what the page has, and as many again for what it lacks (classes, ids, elements, or
// elements inside others), some of which would change its look if they were applied wrongly.
const char* const kSheet = R"(/* header */
body { font-size: 14px; }
div.navheader table th { background-color: #4a6c8c; color: #ffffff; }
div.navheader td a { color: #ecf0f1; text-decoration: none; }
h1, h2.subtitle { font-size: 24px; font-weight: normal; }
h1.title, h3.author { color: #204a87; }
a { color: #497bad; }
a:hover, a:visited { color: #2a4c6f; }
p { margin-top: 6px; margin-bottom: 6px; text-align: justify; }
.note { background-color: #b0e1a9; margin-left: 20px; }
.note p.title { font-weight: bold; }
.warning, .caution { background-color: #ff9999; }
.caution p { color: red; }
div.tip p.title { color: navy; font-size: 30px; }
#s1 p { text-indent: 4px; }
#nowhere p { text-indent: 40px; color: green; }
.guilabel, .guimenu { background-color: #eeeee6; }
.guimenu .guilabel { color: maroon; }
dl dt span.term { font-style: italic; }
table.informaltable td { padding: 3px; }
table.simplelist td em { color: purple; }
blockquote p { margin-left: 50px; }
.sect1 .mediaobject { font-size: 40px; }
p.title + p { color: olive; }
p.legalnotice-title ~ p { color: teal; }
.note em, .navheader p { color: red; font-size: 40px; }
)";

// Every block and fragment of a document with its formats' properties, tables' cells included.
std::vector<std::string> formatsOf(const QTextDocument& doc) {
    std::vector<std::string> out;
    // Serialises every property of a format as key=value in the map's key order, so two formats
    // with the same properties give the same string.
    auto props = [](const QTextFormat& f) {
        std::string s;
        const QMap<int, QVariant> p = f.properties();
        for (auto it = p.begin(); it != p.end(); ++it)
            s += std::to_string(it.key()) + "=" + it.value().toString().toStdString() + ";";
        return s;
    };
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out.push_back("block " + b.text().toStdString() + " " + props(b.blockFormat()));
        // currentFrame() is the innermost frame holding the block, and qobject_cast yields null
        // for frames that are not tables, so only table cells add a table line.
        if (QTextTable* t = qobject_cast<QTextTable*>(QTextCursor(b).currentFrame()))
            out.push_back("table " + props(t->format()) + " cell " +
                          props(t->cellAt(QTextCursor(b)).format()));
        // Fragments are runs of text sharing one character format, so every change of format shows
        // up in the list.
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.push_back("  " + it.fragment().text().toStdString() + " " +
                          props(it.fragment().charFormat()));
    }
    return out;
}

// Returns the foreground of the first fragment containing text, or an invalid QColor when none
// does, which fails any comparison with a real colour.
QColor foregroundOf(const QTextDocument& doc, const QString& text) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat().foreground().color();
    return {};
}

// The format of the first block containing text, or a default format when none does.
QTextBlockFormat blockOf(const QTextDocument& doc, const QString& text) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(text)) return b.blockFormat();
    return {};
}

} // namespace

TEST(PageStyle, RulesForWhatThePageLacksAreDroppedWithoutChangingItsLook) {
    const QString page = QString::fromUtf8(kPage);
    const QString sheet = QString::fromUtf8(kSheet);
    // Collects what the page has (its elements and classes, and whatever else pruning consults) to
    // match selectors against.
    const PageNames names = pageNames(page);
    const ParsedStyleSheet parsed = parseStyleSheet(sheet);
    // prunedStyleSheet takes pointers to parsed sheets and returns the merged text of what can
    // still match the page.
    const QString pruned = prunedStyleSheet({&parsed}, names);
    // A selector group counts as one rule, and the leading comment is not a rule, so kSheet's 25
    // rule blocks give 25.
    EXPECT_EQ(parsed.rules.size(), 25u);
    // The trailing brace shows a group cut down to its matching member: "h1, h2.subtitle" keeps
    // only "h1", and "h1.title, h3.author" keeps only "h1.title".
    for (const char* kept : {"div.navheader table th", "h1 {", "h1.title {", "a {", ".note p.title",
                             "#s1 p", ".guilabel {", "table.informaltable td", "p.title + p"})
        EXPECT_TRUE(pruned.contains(QLatin1String(kept))) << kept;
    // Several of these name things the page does have but not in that nesting: the page's em sits
    // in the table, not inside .note, and the navheader holds no p, so ".note em" and ".navheader
    // p" go.
    for (const char* dropped : {"h2.subtitle", "h3.author", ":hover", ".warning", ".caution",
                                "div.tip", "#nowhere", ".guimenu", "span.term", "simplelist",
                                "blockquote", "mediaobject", "legalnotice", ".note em",
                                ".navheader p"})
        EXPECT_FALSE(pruned.contains(QLatin1String(dropped))) << dropped;

    // The document with the whole sheet, and the viewer's with the pruned one.
    QTextDocument whole;
    whole.addResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("a.css")), sheet);
    // alt.css is registered empty, so whatever this document does with the alternate link, it adds
    // no rules; whole therefore shows the page with the full main sheet alone.
    whole.addResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("alt.css")),
                      QString());
    whole.setHtml(page);
    BookViewer viewer;
    int requests = 0;
    // Any sheet other than a.css makes paragraphs red, so reading the alternate sheet would show
    // up both in the format comparison and in the request count.
    viewer.setStyleSheetRequest([&](const std::string& name) -> std::optional<QByteArray> {
        ++requests;
        if (name == "a.css") return QByteArray(kSheet);
        return QByteArray("p { color: red; }");
    });
    // The page is handed over as Windows-1251 bytes, converted from the UTF-8 source.
    viewer.loadHtml(QByteArray::fromStdString(utf8ToCp1251(kPage)));
    const QTextDocument& shown = *viewer.document();
    // Every block, table cell and fragment has the same format as with the whole sheet, so pruning
    // changed nothing visible.
    EXPECT_EQ(formatsOf(shown), formatsOf(whole));
    // And the sheet was applied at all.
    EXPECT_EQ(foregroundOf(shown, QStringLiteral("След.")), QColor(0xec, 0xf0, 0xf1));
    EXPECT_EQ(foregroundOf(shown, QStringLiteral("ссылка")), QColor(0x49, 0x7b, 0xad));
    // Olive (#808000) comes from "p.title + p": the paragraph follows the note's title paragraph,
    // so the sibling rule was both kept and applied.
    EXPECT_EQ(foregroundOf(shown, QStringLiteral("Внутри")), QColor(0x80, 0x80, 0x00));
    // The indent of 4 comes from "#s1 p", since the paragraph is inside the element with id s1.
    EXPECT_EQ(blockOf(shown, QStringLiteral("Текст")).textIndent(), 4);
    EXPECT_EQ(requests, 1) << "the alternate sheet is not even read";
}

TEST(PageStyle, AlternateAndOtherMediaSheetsAreNotApplied) {
    BookViewer viewer;
    std::vector<std::string> asked;
    const std::map<std::string, QByteArray> sheets = {
        {"main.css", "@import url(base.css);\n@import 'print.css' print;\nh1 { color: #000080; }"},
        {"base.css", "p { color: #008000; } em { color: #800000; }"},
        {"print.css", "p { color: #ff0000; }"},
        {"alt.css", "p { color: #ff0000; } h1 { color: #ff0000; }"},
        {"handheld.css", "p { color: #ff0000; }"},
        {"plain.css", "em { color: #0000ff; }"},
    };
    viewer.setStyleSheetRequest([&](const std::string& name) -> std::optional<QByteArray> {
        asked.push_back(name);
        const auto it = sheets.find(name);
        // An unknown name yields nullopt; the page then goes on with its other sheets.
        if (it == sheets.end()) return std::nullopt;
        return it->second;
    });
    // The alternate link is written in upper case, so recognising it cannot depend on letter case.
    viewer.loadHtml(R"(<html><head>
<LINK REL="Alternate StyleSheet" HREF="alt.css" TYPE="text/css">
<link rel="stylesheet" href="main.css" type="text/css">
<link rel="stylesheet" href="handheld.css" media="handheld">
<link rel="stylesheet" href="missing.css">
<link rel="stylesheet" href="plain.css">
</head><body><h1>Head</h1><p>Text <em>word</em></p></body></html>)");
    const QTextDocument& doc = *viewer.document();
    // The heading takes navy from main.css itself.
    EXPECT_EQ(foregroundOf(doc, QStringLiteral("Head")), QColor(0, 0, 0x80));
    // Paragraphs take green from base.css, imported by main.css; print.css's red, imported for
    // print only, is not applied.
    EXPECT_EQ(foregroundOf(doc, QStringLiteral("Text")), QColor(0, 0x80, 0));
    // Later sheets win over earlier ones, as in a browser.
    EXPECT_EQ(foregroundOf(doc, QStringLiteral("word")), QColor(0, 0, 0xff));
    // Imports are fetched as soon as their sheet is read, before the next link; alt.css,
    // handheld.css and print.css are never asked for, while missing.css is asked for even though
    // no sheet comes back.
    EXPECT_EQ(asked, (std::vector<std::string>{"main.css", "base.css", "missing.css", "plain.css"}));
}

TEST(PageStyle, SheetsAreReadAsBrowsersReadThem) {
    struct Row {
        const char* what;
        const char* css;
        // Each expected result puts every kept rule on its own line as selectors, a space, the
        // declarations in braces, and a newline.
        const char* pruned; // for a page of <p class="a c" id="x"> holding <em> and <a>
    };
    // For example, in the group row h1 is absent, the page has no class b and no id y, so only
    // "p.a, #x" survive; in the descendant row "em a" and ".b em" go because no a lies inside the
    // em and nothing has class b.
    const Row rows[] = {
        {"comments and strings", "/* p { color: red } */ p { content: \"}{\"; color: blue }",
         "p { content: \"}{\"; color: blue }\n"},
        {"screen media unwrapped, others dropped",
         "@media screen { p { color: blue } } @media print { p { color: red } } "
         "@media screen, print { em { color: green } } @media all { .a { x: 1 } }",
         "p { color: blue }\nem { color: green }\n.a { x: 1 }\n"},
        {"fonts and pages are not shown", "@font-face { font-family: X; src: url(x.ttf) } "
         "@page { margin: 1cm } p { color: blue }", "p { color: blue }\n"},
        {"a group keeps its members that can match", "h1, p.a, p.b, #x, #y { color: blue }",
         "p.a, #x { color: blue }\n"},
        {"pseudo-classes the document never applies",
         "a:hover, a:link, p:first-child, p::before, em:enabled { color: blue }",
         "a:link, em:enabled { color: blue }\n"},
        {"ancestors and siblings must exist", "div p, p > em, h1 + p, p em { color: blue }",
         "p > em, p em { color: blue }\n"},
        {"descendants need their ancestors around them",
         "p em, p a, em a, body p em, .c em, .b em, html em { color: blue }",
         "p em, p a, body p em, .c em, html em { color: blue }\n"},
        {"siblings are only looked for", "em + a, a ~ em, h1 ~ em { color: blue }",
         "em + a, a ~ em { color: blue }\n"},
        {"attribute selectors naming classes and ids",
         "p[class~=\"a\"], p[class=\"q\"], [id=x] em, [id=y], p[class^=z] { color: blue }",
         "p[class~=\"a\"], [id=x] em, p[class^=z] { color: blue }\n"},
        {"attribute selectors and escapes are kept", "p[lang] , p.\\31 x, q[x] { color: blue }",
         "p[lang], p.\\31 x { color: blue }\n"},
        {"letter case of names", "P.A, EM { color: blue }", "P.A, EM { color: blue }\n"},
        {"damaged sheet: the rules before the damage stay", "p { color: blue } em { color: ",
         "p { color: blue }\nem { color: }\n"},
        {"empty rules leave nothing", "p { } em { color: blue }", "em { color: blue }\n"},
    };
    // The commented-out h1 must not count, and the upper-case tag and attribute with a doubled
    // space must still yield the classes a and c.
    const PageNames page = pageNames(QStringLiteral(
        "<html><body><!-- <h1 class=\"b\"> --><P CLASS=\"a  c\" id=x>t <em>e</em> "
        "<a href=\"l.html\">l</a></P></body></html>"));
    EXPECT_TRUE(page.classes.contains(QStringLiteral("c")));
    EXPECT_FALSE(page.elements.contains(QStringLiteral("h1")));
    for (const Row& r : rows) {
        const ParsedStyleSheet sheet = parseStyleSheet(QString::fromUtf8(r.css));
        EXPECT_EQ(prunedStyleSheet({&sheet}, page).toStdString(), r.pruned) << r.what;
    }
}
