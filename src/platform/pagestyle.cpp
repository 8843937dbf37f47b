/*
 * Reduces the style sheets a page links to a single merged sheet holding only the selectors that
 * can match something on the page. pageNames scans the HTML into a flat tree of elements, each
 * with a tag, classes, an id and a parent index, indexed by tag, class and id. parseStyleSheet
 * strips comments and splits the sheet into rules, and analyseSelector breaks each selector into
 * compounds and the names it needs. prunedStyleSheet keeps the selectors whose names are present
 * and whose ancestor chain matches. PageStyleSheets::prepare removes the sheet links, gathers the
 * applied sheets and their imports through the caller's fetch, caches parsed sheets by text, and
 * puts one link to mergedName() where the first link stood.
 */
#include "platform/pagestyle.h"

namespace {

bool isSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// Any code unit from 0x80 up counts as a name character, so non-ASCII names are read whole.
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
           c.unicode() >= 0x80;
}

// ---- the page ------------------------------------------------------------------------------

// The value of the attribute starting at pos (after "name"): quoted or bare; pos ends after it.
QString attributeValue(const QString& html, qsizetype& pos) {
    const qsizetype n = html.size();
    while (pos < n && isSpace(html[pos]))
        ++pos;
    // A bare attribute such as "hidden" has no "=" and gives an empty value, with pos left at the
    // next non-space.
    if (pos >= n || html[pos] != QLatin1Char('=')) return {};
    ++pos;
    while (pos < n && isSpace(html[pos]))
        ++pos;
    if (pos >= n) return {};
    const QChar quote = html[pos];
    if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
        const qsizetype end = html.indexOf(quote, pos + 1);
        // An unclosed quote makes the value run to the end of the text.
        const qsizetype stop = end < 0 ? n : end;
        const QString v = html.mid(pos + 1, stop - pos - 1);
        pos = stop < n ? stop + 1 : n;
        return v;
    }
    const qsizetype start = pos;
    // A bare value stops at a space or at ">", and the ">" is left in place for readAttributes to
    // end the tag on.
    while (pos < n && !isSpace(html[pos]) && html[pos] != QLatin1Char('>'))
        ++pos;
    return html.mid(start, pos - start);
}

// Calls onAttribute(name lower-cased, value) for each attribute of the tag whose name ends at
// pos; pos ends after the tag's ">".
template <typename F>
void readAttributes(const QString& html, qsizetype& pos, F onAttribute) {
    const qsizetype n = html.size();
    while (pos < n) {
        const QChar c = html[pos];
        if (c == QLatin1Char('>')) {
            ++pos;
            return;
        }
        // Anything that cannot start a name, such as "/", a stray quote or "=", is stepped over
        // one character at a time. A tag without ">" runs pos to the end.
        if (!isNameChar(c)) {
            ++pos;
            continue;
        }
        const qsizetype start = pos;
        while (pos < n && isNameChar(html[pos]))
            ++pos;
        const QString name = html.mid(start, pos - start).toLower();
        onAttribute(name, attributeValue(html, pos));
    }
}

// ---- style sheets --------------------------------------------------------------------------

// The text without comments; strings are kept as they are.
QString withoutComments(const QString& css) {
    QString out;
    out.reserve(css.size());
    const qsizetype n = css.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = css[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && css[j] != c && css[j] != QLatin1Char('\n')) {
                if (css[j] == QLatin1Char('\\')) ++j;
                ++j;
            }
            // min guards an unclosed string that reaches the end of the text.
            out += QStringView(css).mid(i, std::min(j + 1, n) - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && css[i + 1] == QLatin1Char('*')) {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out;
}

// The first of the stop characters at pos or after it, outside strings, brackets and
// parentheses; end when there is none.
qsizetype findOutside(const QString& s, qsizetype pos, qsizetype end, QLatin1String stops) {
    // ( and [ share a single depth counter, and a closer at depth 0 is ignored. For example, in
    // "a[x=',']{" with stops ",{", both the comma inside quotes and the one inside brackets are
    // passed over, and the "{" is returned.
    int depth = 0;
    for (qsizetype i = pos; i < end; ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < end && s[i] != c; ++i)
                if (s[i] == QLatin1Char('\\')) ++i;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            ++depth;
        } else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0) {
            --depth;
        } else if (depth == 0 && stops.contains(c)) {
            return i;
        }
    }
    return end;
}

// The position of the "}" that closes the block opened at open; end when it is not closed.
qsizetype blockEnd(const QString& s, qsizetype open, qsizetype end) {
    int depth = 0;
    for (qsizetype i = open; i < end; ++i) {
        // open must point at a "{". Depth counts braces outside strings and brackets: in
        // "{a{b}c}", from 0, it goes 1, 2, 1, 0 and returns 6.
        const qsizetype at = findOutside(s, i, end, QLatin1String("{}"));
        if (at >= end) return end;
        if (s[at] == QLatin1Char('{')) {
            ++depth;
        } else if (--depth == 0) {
            return at;
        }
        i = at;
    }
    return end;
}

// Whether a media list ("screen", "print, screen", "all") includes the screen. Queries with
// conditions are not taken.
bool mediaIncludeScreen(const QString& media) {
    const QString list = media.trimmed();
    // An empty media list means every medium.
    if (list.isEmpty()) return true;
    for (QString query : list.split(QLatin1Char(','))) {
        query = query.trimmed().toLower();
        if (query.startsWith(QLatin1String("only "))) query = query.mid(5).trimmed();
        // A query with a condition, such as "screen and (min-width: 40em)", is compared whole and
        // so is not taken. "print, screen" gives true and "print" gives false.
        if (query == QLatin1String("screen") || query == QLatin1String("all")) return true;
    }
    return false;
}

// What a selector needs of a page. A selector this reading does not follow needs nothing (it is
// always kept).
CssSelector analyseSelector(const QString& text) {
    // keep needs nothing of the page, so a rule built from it is always kept.
    const CssSelector keep{text, {}, {}, {}, {}, true};
    CssSelector sel;
    sel.text = text;
    CssCompound compound;
    QStringList subjectPseudos;
    bool pseudoWithArguments = false;
    const qsizetype n = text.size();
    auto readName = [&](qsizetype& i) {
        const qsizetype start = i;
        while (i < n && isNameChar(text[i]))
            ++i;
        return text.mid(start, i - start).toLower();
    };
    auto addClasses = [&](const QString& words) {
        for (const QString& w : words.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            compound.classes.append(w);
            sel.classes.append(w);
        }
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        // Descendant and child combinators are both treated as "some ancestor", which can keep a
        // selector that would not match, never drop one that would.
        if (isSpace(c) || c == QLatin1Char('>') || c == QLatin1Char('+') || c == QLatin1Char('~')) {
            bool sibling = false;
            for (; i < n && (isSpace(text[i]) || text[i] == QLatin1Char('>') ||
                             text[i] == QLatin1Char('+') || text[i] == QLatin1Char('~'));
                 ++i)
                sibling = sibling || text[i] == QLatin1Char('+') || text[i] == QLatin1Char('~');
            // "div > p" gives the chain [div, p]. A compound left empty, as after "*", matches
            // every element.
            sel.chain.push_back(std::move(compound));
            compound = CssCompound();
            // The names before a sibling combinator stay in sel's lists and are still checked for
            // presence on the page.
            if (sibling) sel.chain.clear(); // what lies before a sibling is only looked for
            // Only the pseudo-classes of the last compound, the subject, decide mayMatch.
            subjectPseudos.clear();
            pseudoWithArguments = false;
        } else if (c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('#') || c == QLatin1Char('.')) {
            ++i;
            const QString name = readName(i);
            // "#" or "." with no name after it cannot be read, so the selector is kept whole.
            if (name.isEmpty()) return keep;
            if (c == QLatin1Char('#')) {
                compound.ids.append(name);
                sel.ids.append(name);
            } else {
                addClasses(name);
            }
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = findOutside(text, i + 1, n, QLatin1String("]"));
            if (close >= n) return keep;
            // [class="a b"], [class~=a] and [id=x] name classes and ids like "." and "#".
            const QString inside = text.mid(i + 1, close - i - 1);
            const qsizetype eq = inside.indexOf(QLatin1Char('='));
            if (eq > 0) {
                const bool includes = inside[eq - 1] == QLatin1Char('~');
                const QString name = inside.left(includes ? eq - 1 : eq).trimmed().toLower();
                QString value = inside.mid(eq + 1).trimmed();
                if (value.size() >= 2 && (value[0] == QLatin1Char('"') || value[0] == QLatin1Char('\'')) &&
                    value.back() == value[0])
                    value = value.mid(1, value.size() - 2);
                // Only "=" and "~=" are followed. "^=", "$=", "*=" and "|=" add no names, so
                // [class^=x] constrains nothing. [id~=x] is not taken as an id.
                const bool plain = includes || inside[eq - 1].isLetterOrNumber() || isSpace(inside[eq - 1]);
                if (plain && name == QLatin1String("class")) {
                    addClasses(value);
                } else if (plain && !includes && name == QLatin1String("id") && !value.isEmpty()) {
                    compound.ids.append(value.toLower());
                    sel.ids.append(value.toLower());
                }
            }
            i = close + 1;
        } else if (c == QLatin1Char(':')) {
            ++i;
            if (i < n && text[i] == QLatin1Char(':')) ++i;
            // ":" and "::" are read alike. Arguments in parentheses are skipped and mark the
            // selector, which keeps it (":not(.x)", ":nth-child(2)").
            subjectPseudos.append(readName(i));
            if (i < n && text[i] == QLatin1Char('(')) {
                const qsizetype close = findOutside(text, i + 1, n, QLatin1String(")"));
                if (close >= n) return keep;
                i = close + 1;
                pseudoWithArguments = true;
            }
        } else if (isNameChar(c)) {
            compound.element = readName(i);
            sel.elements.append(compound.element);
        } else {
            return keep; // escapes and the like: kept as it is
        }
    }
    // The compound read last is the subject and ends the chain.
    sel.chain.push_back(std::move(compound));
    // The document applies a rule whose subject has a pseudo-class or pseudo-element only for
    // ":link" (on links) and ":enabled"; ":hover", ":visited", ":first-child", "::before" never.
    if (!subjectPseudos.isEmpty() && !pseudoWithArguments &&
        !subjectPseudos.contains(QLatin1String("link")) &&
        !subjectPseudos.contains(QLatin1String("enabled")))
        sel.mayMatch = false;
    return sel;
}

void parseRules(const QString& s, qsizetype pos, qsizetype end, ParsedStyleSheet& out,
                bool topLevel) {
    // @import counts only at the top level and before any rule or other statement; @charset does
    // not end the imports.
    bool importsAllowed = topLevel;
    while (pos < end) {
        while (pos < end && (isSpace(s[pos]) || s[pos] == QLatin1Char('}') ||
                             s[pos] == QLatin1Char(';')))
            ++pos;
        // The HTML comment markers that may wrap a <style> block's text are stepped over.
        if (QStringView(s).mid(pos, 4) == QLatin1String("<!--")) {
            pos += 4;
            continue;
        }
        if (QStringView(s).mid(pos, 3) == QLatin1String("-->")) {
            pos += 3;
            continue;
        }
        if (pos >= end) break;
        if (s[pos] == QLatin1Char('@')) {
            qsizetype i = pos + 1;
            while (i < end && isNameChar(s[i]))
                ++i;
            const QString keyword = s.mid(pos + 1, i - pos - 1).toLower();
            // The at-rule is a statement if a ";" comes before any "{", or if neither is found;
            // otherwise it is a block.
            const qsizetype stop = findOutside(s, i, end, QLatin1String(";{"));
            if (stop >= end || s[stop] == QLatin1Char(';')) {
                // A statement: @import (only before the rules), @charset, @namespace.
                if (keyword == QLatin1String("import") && importsAllowed) {
                    QString rest = s.mid(i, stop - i).trimmed();
                    CssImport imp;
                    qsizetype after = 0;
                    if (rest.startsWith(QLatin1String("url("), Qt::CaseInsensitive)) {
                        const qsizetype close = findOutside(rest, 4, rest.size(), QLatin1String(")"));
                        imp.href = rest.mid(4, close - 4).trimmed();
                        after = close + 1;
                    } else if (!rest.isEmpty() && (rest[0] == QLatin1Char('"') ||
                                                   rest[0] == QLatin1Char('\''))) {
                        // For example, @import url("a.css") print; gives href a.css with media
                        // "print", so applies is false, and @import 'b.css'; gives b.css, which
                        // applies. A quoted href keeps its quotes here, and they are stripped
                        // below.
                        const qsizetype close = rest.indexOf(rest[0], 1);
                        imp.href = rest.mid(0, close < 0 ? rest.size() : close + 1);
                        after = close < 0 ? rest.size() : close + 1;
                    }
                    if (imp.href.size() >= 2 &&
                        (imp.href[0] == QLatin1Char('"') || imp.href[0] == QLatin1Char('\'')))
                        imp.href = imp.href.mid(1, imp.href.size() - 2);
                    imp.applies = mediaIncludeScreen(rest.mid(after));
                    // Imports for other media are stored with applies false; only an empty href is
                    // dropped.
                    if (!imp.href.isEmpty()) out.imports.push_back(imp);
                } else if (keyword != QLatin1String("charset")) {
                    importsAllowed = false;
                }
                // When no ";" was found, stop is end, so pos passes end and the loop ends.
                pos = stop + 1;
                continue;
            }
            importsAllowed = false;
            const qsizetype close = blockEnd(s, stop, end);
            // "@media screen" holds rules like the sheet's own; other media, fonts, pages and
            // the rest do not show on the screen page.
            if (keyword == QLatin1String("media") && mediaIncludeScreen(s.mid(i, stop - i)))
                parseRules(s, stop + 1, close, out, false);
            pos = close + 1;
            continue;
        }
        importsAllowed = false;
        const qsizetype open = findOutside(s, pos, end, QLatin1String("{"));
        // Text with no "{" after it holds no rule, and the parse stops.
        if (open >= end) break;
        const qsizetype close = blockEnd(s, open, end);
        CssRule rule;
        const QString selectors = s.mid(pos, open - pos);
        // The selectors are split at commas outside brackets, strings and parentheses. "<=" lets
        // the last piece be read: findOutside returns the size when there is no comma, which ends
        // the loop.
        for (qsizetype from = 0; from <= selectors.size();) {
            const qsizetype comma = findOutside(selectors, from, selectors.size(), QLatin1String(","));
            const QString one = selectors.mid(from, comma - from).simplified();
            if (!one.isEmpty()) rule.selectors.push_back(analyseSelector(one));
            from = comma + 1;
        }
        // The declarations are kept as text, nested braces and all.
        rule.declarations = s.mid(open + 1, close - open - 1).trimmed();
        if (!rule.selectors.empty() && !rule.declarations.isEmpty())
            out.rules.push_back(std::move(rule));
        pos = close + 1;
    }
}

// An empty list of names is always present.
bool allPresent(const QStringList& names, const QSet<QString>& present) {
    for (const QString& name : names)
        if (!present.contains(name)) return false;
    return true;
}

// rel is a list of words separated by spaces and compared without case, so "Alternate StyleSheet"
// has both words.
bool relHas(const QString& rel, QLatin1String word) {
    for (const QString& w : rel.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (w.compare(word, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Names are lower-cased on both sides. Each id of the compound must equal the element's one id, so
// "#a#b" matches only when a and b are the same.
bool compoundMatches(const PageElement& e, const CssCompound& c) {
    if (!c.element.isEmpty() && c.element != e.tag) return false;
    for (const QString& cls : c.classes)
        if (!e.classes.contains(cls)) return false;
    for (const QString& id : c.ids)
        if (id != e.id) return false;
    return true;
}

// Whether some element of the page matches the chain: the subject, and each compound before it
// on an ancestor of the one after.
bool matchesSomewhere(const std::vector<CssCompound>& chain, const PageNames& page) {
    // An empty chain, as in a kept selector, matches without looking.
    if (chain.empty()) return true;
    const CssCompound& subject = chain.back();
    // The elements that may be the subject: by its id, a class or its name.
    const QHash<QString, std::vector<int>>* index = nullptr;
    QString key;
    if (!subject.ids.isEmpty())
        index = &page.byId, key = subject.ids.front();
    else if (!subject.classes.isEmpty())
        index = &page.byClass, key = subject.classes.front();
    else if (!subject.element.isEmpty())
        index = &page.byTag, key = subject.element;
    const std::vector<int>* candidates = nullptr;
    static const std::vector<int> none;
    if (index) {
        const auto it = index->constFind(key);
        // A key that no element has gives the empty list, so nothing matches.
        candidates = it == index->constEnd() ? &none : &*it;
    }
    auto matchesAt = [&](int at) {
        const PageElement& e = page.tree[size_t(at)];
        if (!compoundMatches(e, subject)) return false;
        int k = int(chain.size()) - 2;
        // The ancestors are walked from the nearest, taking the next compound to the left whenever
        // one fits. For the chain [div, p, span], on a span inside a p inside a div, k goes from 1
        // to 0 to -1, which is a match. Taking the nearest fit first never misses a match under
        // the ancestor rule.
        for (int a = e.parent; k >= 0 && a >= 0; a = page.tree[size_t(a)].parent)
            if (compoundMatches(page.tree[size_t(a)], chain[size_t(k)])) --k;
        return k < 0;
    };
    if (candidates) {
        for (const int at : *candidates)
            if (matchesAt(at)) return true;
        return false;
    }
    // A subject with no id, class or name, such as "*", is tried on every element.
    for (size_t at = 0; at < page.tree.size(); ++at)
        if (matchesAt(int(at))) return true;
    return false;
}

// These elements never take an end tag, so they are not kept open as parents.
bool isVoidElement(const QString& tag) {
    static const QSet<QString> kVoid = {
        QStringLiteral("area"),  QStringLiteral("base"),   QStringLiteral("basefont"),
        QStringLiteral("br"),    QStringLiteral("col"),    QStringLiteral("embed"),
        QStringLiteral("frame"), QStringLiteral("hr"),     QStringLiteral("img"),
        QStringLiteral("input"), QStringLiteral("link"),   QStringLiteral("meta"),
        QStringLiteral("param"), QStringLiteral("source"), QStringLiteral("track"),
        QStringLiteral("wbr")};
    return kVoid.contains(tag);
}

// Style sheets a page may import through each other; deeper chains are cut.
constexpr int kMaxImportDepth = 4;
// Parsed sheets kept; a book uses a few, a session of many books more.
constexpr int kMaxKeptSheets = 64;

} // namespace

// Any element still open when the scan ends keeps its place, and each parent index points at an
// earlier entry of tree.
PageNames pageNames(const QString& html) {
    PageNames names;
    std::vector<int> open; // elements not yet ended, innermost last
    const qsizetype n = html.size();
    qsizetype pos = 0;
    while ((pos = html.indexOf(QLatin1Char('<'), pos)) >= 0) {
        ++pos;
        if (QStringView(html).mid(pos, 3) == QLatin1String("!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), pos + 3);
            // An unclosed comment ends the scan.
            if (end < 0) break;
            pos = end + 3;
            continue;
        }
        const bool closing = pos < n && html[pos] == QLatin1Char('/');
        if (closing) ++pos;
        const qsizetype start = pos;
        while (pos < n && isNameChar(html[pos]))
            ++pos;
        // "<" not followed by a name that starts with a letter, as in "<!DOCTYPE" or "a < b", is
        // skipped, and the scan goes on from there.
        if (pos == start || !html[start].isLetter()) continue;
        const QString tag = html.mid(start, pos - start).toLower();
        if (closing) {
            // An end tag ends its element and everything still open inside it; one without an
            // open element is ignored.
            for (size_t i = open.size(); i-- > 0;) {
                if (names.tree[size_t(open[i])].tag == tag) {
                    open.resize(i);
                    break;
                }
            }
            continue;
        }
        PageElement e;
        e.tag = tag;
        e.parent = open.empty() ? -1 : open.back();
        readAttributes(html, pos, [&](const QString& name, const QString& value) {
            if (name == QLatin1String("class"))
                e.classes = value.toLower().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            else if (name == QLatin1String("id"))
                e.id = value.trimmed().toLower();
        });
        const int at = int(names.tree.size());
        names.elements.insert(tag);
        names.byTag[tag].push_back(at);
        for (const QString& cls : e.classes) {
            names.classes.insert(cls);
            names.byClass[cls].push_back(at);
        }
        if (!e.id.isEmpty()) {
            names.ids.insert(e.id);
            names.byId[e.id].push_back(at);
        }
        names.tree.push_back(std::move(e));
        // Script and style are recorded but never opened. The scan jumps to their end tag, which
        // then finds no open element and is ignored.
        if (tag == QLatin1String("script") || tag == QLatin1String("style")) {
            // Their text is not markup.
            const qsizetype end = html.indexOf(QLatin1String("</") + tag, pos, Qt::CaseInsensitive);
            pos = end < 0 ? n : end;
        } else if (!isVoidElement(tag)) {
            open.push_back(at);
        }
    }
    return names;
}

ParsedStyleSheet parseStyleSheet(const QString& css) {
    ParsedStyleSheet sheet;
    const QString text = withoutComments(css);
    parseRules(text, 0, text.size(), sheet, true);
    return sheet;
}

QString prunedStyleSheet(const std::vector<const ParsedStyleSheet*>& sheets, const PageNames& page) {
    QString out;
    for (const ParsedStyleSheet* sheet : sheets) {
        for (const CssRule& rule : sheet->rules) {
            QString selectors;
            for (const CssSelector& sel : rule.selectors) {
                // A selector is kept only when it can match, its elements, classes and ids all
                // occur on the page, and its chain matches some element. For example, "p, .x {
                // color: red }" on a page without .x gives "p { color: red }".
                if (!sel.mayMatch || !allPresent(sel.elements, page.elements) ||
                    !allPresent(sel.classes, page.classes) || !allPresent(sel.ids, page.ids) ||
                    !matchesSomewhere(sel.chain, page))
                    continue;
                if (!selectors.isEmpty()) selectors += QLatin1String(", ");
                selectors += sel.text;
            }
            // A rule with no selector left is dropped. The rest keep the order of sheets and
            // rules, so their cascade order is unchanged.
            if (selectors.isEmpty()) continue;
            out += selectors;
            out += QLatin1String(" { ");
            out += rule.declarations;
            out += QLatin1String(" }\n");
        }
    }
    return out;
}

std::shared_ptr<const ParsedStyleSheet> PageStyleSheets::parsed(const QString& text) {
    if (auto it = m_parsed.constFind(text); it != m_parsed.constEnd()) return *it;
    // The cache is keyed by the whole text. At 64 sheets it is emptied before the new one is
    // added; sheets already handed out live on through their shared pointers.
    if (m_parsed.size() >= kMaxKeptSheets) m_parsed.clear();
    auto sheet = std::make_shared<const ParsedStyleSheet>(parseStyleSheet(text));
    m_parsed.insert(text, sheet);
    return sheet;
}

void PageStyleSheets::collect(const QString& name, const StyleSheetText& fetch, int depth,
                              std::vector<std::shared_ptr<const ParsedStyleSheet>>& out,
                              QSet<QString>& seen) {
    // seen makes a sheet linked or imported twice come in only once, at its first place, and
    // breaks import loops. Depths 0 to 4 are followed.
    if (depth > kMaxImportDepth || seen.contains(name)) return;
    seen.insert(name);
    const std::optional<QString> text = fetch(name);
    // A sheet that cannot be fetched, or is empty, adds nothing, and neither do its imports.
    if (!text || text->isEmpty()) return;
    std::shared_ptr<const ParsedStyleSheet> sheet = parsed(*text);
    // Imported sheets come before the rules of the sheet that imports them.
    for (const CssImport& imp : sheet->imports)
        if (imp.applies) collect(imp.href, fetch, depth + 1, out, seen);
    out.push_back(std::move(sheet));
}

PageStyleSheets::Result PageStyleSheets::prepare(const QString& html, const StyleSheetText& fetch) {
    Result result;
    // Every link to a style sheet leaves the page; those a browser applies are merged.
    QString page;
    qsizetype copied = 0, firstLink = -1;
    std::vector<QString> applied;
    for (qsizetype at = html.indexOf(QLatin1String("<link"), 0, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(QLatin1String("<link"), at + 5, Qt::CaseInsensitive)) {
        qsizetype pos = at + 5;
        // "<link" followed by more name characters is another tag.
        if (pos < html.size() && isNameChar(html[pos])) continue; // another tag
        QString rel, type, href, media;
        readAttributes(html, pos, [&](const QString& name, const QString& value) {
            if (name == QLatin1String("rel")) rel = value;
            else if (name == QLatin1String("type")) type = value.trimmed();
            else if (name == QLatin1String("href")) href = value.trimmed();
            else if (name == QLatin1String("media")) media = value;
        });
        const bool sheet = relHas(rel, QLatin1String("stylesheet")) ||
                           type.compare(QLatin1String("text/css"), Qt::CaseInsensitive) == 0;
        // A link that is not a sheet stays in the page.
        if (!sheet) continue;
        // Only links that a browser would apply are merged: a style sheet that is not an
        // alternate, of type CSS or with no type, for the screen, with an href. Other sheet links
        // are removed without being merged.
        if (relHas(rel, QLatin1String("stylesheet")) && !relHas(rel, QLatin1String("alternate")) &&
            (type.isEmpty() || type.compare(QLatin1String("text/css"), Qt::CaseInsensitive) == 0) &&
            mediaIncludeScreen(media) && !href.isEmpty())
            applied.push_back(href);
        // The first link's position in the new page is the text copied so far plus the gap before
        // this link.
        if (firstLink < 0) firstLink = page.size() + (at - copied);
        page += QStringView(html).mid(copied, at - copied);
        copied = pos;
        // The link tag is cut out by resuming the copy after its ">", and the next search starts
        // there.
        at = pos - 5;
    }
    // A page without sheet links is returned unchanged, with an empty merged sheet.
    if (firstLink < 0) {
        result.html = html;
        return result;
    }
    page += QStringView(html).mid(copied);

    std::vector<std::shared_ptr<const ParsedStyleSheet>> sheets;
    QSet<QString> seen;
    for (const QString& href : applied)
        collect(href, fetch, 0, sheets, seen);
    std::vector<const ParsedStyleSheet*> list;
    for (const auto& s : sheets)
        list.push_back(s.get());
    // The names come from the original html; the removed links change nothing, since link is a
    // void element.
    if (!list.empty()) result.sheet = prunedStyleSheet(list, pageNames(html));
    // When nothing of the sheets applies to the page, the links are still removed and no link is
    // added.
    if (!result.sheet.isEmpty())
        page.insert(firstLink, QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">")
                                   .arg(mergedName()));
    result.html = std::move(page);
    return result;
}
