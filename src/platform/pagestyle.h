// The style sheets of a page as the viewer hands them to the text document: the sheets a browser
// applies (alternate ones are left out), each parsed once and kept, merged into one sheet in the
// page's order, without the rules that cannot match the page. The document's own style engine
// compares every element and its ancestors with every rule, so a few hundred rules of a
// documentation set cost seconds on a large page; the rules that can match it are a few dozen.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What a page holds that selectors name: element names, class names and ids (lower-cased),
// and its elements with their ancestors. An element is taken as open until its end tag, so it is
// the ancestor of at least everything the document makes it the ancestor of.
struct PageElement {
    QString tag;
    QStringList classes;
    QString id;
    int parent = -1;
};
struct PageNames {
    QSet<QString> elements;
    QSet<QString> classes;
    QSet<QString> ids;
    std::vector<PageElement> tree; // in document order
    QHash<QString, std::vector<int>> byTag, byClass, byId;
};
PageNames pageNames(const QString& html);

// One rule of a sheet: its selectors, each with what it needs of a page, and its declarations
// as written.
struct CssCompound {
    QString element; // empty: any
    QStringList classes, ids;
};
struct CssSelector {
    QString text;
    QStringList elements, classes, ids; // lower-cased, anywhere in the selector
    // The compounds after the last sibling combinator ("+", "~"), the subject last; each must
    // match an ancestor of the next ("a > b" is taken as "a b").
    std::vector<CssCompound> chain;
    bool mayMatch = true; // false: the document never applies it (e.g. ":hover", "::before")
};
struct CssRule {
    std::vector<CssSelector> selectors;
    QString declarations;
};
struct CssImport {
    QString href;
    bool applies = true; // its media include the screen
};
struct ParsedStyleSheet {
    std::vector<CssImport> imports;
    std::vector<CssRule> rules; // in order; the rules of "@media screen" among them
};
ParsedStyleSheet parseStyleSheet(const QString& css);

// The rules of the sheets, in order, that can match a page with these names, as one sheet.
QString prunedStyleSheet(const std::vector<const ParsedStyleSheet*>& sheets, const PageNames& page);

// A style sheet's text by its name as the page (or an importing sheet) writes it, or nothing.
using StyleSheetText = std::function<std::optional<QString>(const QString& name)>;

// The sheets a page links, kept between pages of a book: each sheet's text is parsed once.
class PageStyleSheets {
  public:
    // The name the merged sheet of the page goes by in the page given to the document.
    static QString mergedName() { return QStringLiteral("ebook-page-style:merged.css"); }

    // The page with its style-sheet links replaced by one link to the merged sheet (when the
    // page applies any), and that sheet, made from the texts given by fetch.
    struct Result {
        QString html;
        QString sheet;
    };
    Result prepare(const QString& html, const StyleSheetText& fetch);

  private:
    std::shared_ptr<const ParsedStyleSheet> parsed(const QString& text);
    void collect(const QString& name, const StyleSheetText& fetch, int depth,
                 std::vector<std::shared_ptr<const ParsedStyleSheet>>& out, QSet<QString>& seen);
    QHash<QString, std::shared_ptr<const ParsedStyleSheet>> m_parsed; // by the sheet's text
};
