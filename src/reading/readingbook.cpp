#include "reading/readingbook.h"

#include "platform/paths.h"
#include "reading/pageassembly.h"

#include <filesystem>

ReadStatus ReadingBook::open(const BookPaths& paths, const std::string& workingFolder,
                             bool pelvar) {
    close();
    m_paths = paths;
    m_workingFolder = workingFolder;
    m_pelvar = pelvar;
    if (ReadStatus s = LoadContents(paths.BasePath, m_contents); !s) return s;
    // A store that cannot be read leaves the book without page text.
    if (m_contents.layout == BookLayout::SingleStore &&
        !readFile(confinedPath(paths.PagesPath, paths.PagesPath + paths.IndexFile), m_store)) {
        m_store.clear();
        m_missingStore = paths.PagesPath + paths.IndexFile;
    }
    return ReadStatus::success();
}

void ReadingBook::close() {
    m_contents = BookContents();
    m_store.clear();
    m_store.shrink_to_fit();
    m_missingStore.clear();
    currentEntry = 0;
    currentPageName.clear();
    m_shown = Shown();
    history.reset();
}

PageShow ReadingBook::settle(PageShow show) {
    if (show.load) {
        m_shown = Shown{currentEntry, currentPageName, show.entry};
        return show;
    }
    // The old page stays on screen: what relies on the current page (the continuation walk,
    // relative links and pictures, the tree) goes on with it.
    currentEntry = m_shown.current;
    currentPageName = m_shown.pageName;
    show.entry = m_shown.entry;
    return show;
}

ResolvedPage ReadingBook::firstPage() const {
    // The raw range of the first two records, redirects not followed: the first entry of a
    // converted book always has a page of its own, and a redirect there shows what its number
    // and the next record's value delimit.
    ResolvedPage first;
    first.entry = 0;
    first.start = m_contents.record(0).value;
    first.end = m_contents.record(1).value;
    return first;
}

PageShow ReadingBook::ShowPage(int32_t start, int32_t end, const std::string& anchor, bool record,
                               int32_t scroll, const HighlightInputs& hits,
                               const MarkerColours& colours) {
    PageShow show;
    const bool pageFile = m_contents.layout == BookLayout::PageFile;
    if (pageFile && m_contents.pageName(start).empty()) return settle(show);
    if (record) history.recordContentsPage(start, end, anchor, currentEntry, scroll);
    show.positionAnchor = anchor;
    show.path = assembledPagePath(m_paths.UserPath);

    std::string page;
    if (pageFile) {
        currentPageName = m_contents.pageName(start);
        std::string name;
        const std::string suffix = splitAnchorSuffix(currentPageName, name);
        const std::string path = pageFilePath(m_paths.PagesPath, name);
        if (!readFile(confinedPageFile(m_paths.PagesPath, name), page)) {
            show.missingFile = path;
            return settle(show);
        }
        show.loadAnchor = suffix;
    } else {
        const bool link = currentEntry < m_contents.count() - 1;
        page = assembleStorePage(m_store, start, end, link, colours);
    }
    show.writeFailed = !highlight(page, hits, show.path);
    show.load = !show.writeFailed;
    show.entry = currentEntry;
    return settle(show);
}

PageShow ReadingBook::ShowPageFile(const std::string& name, const std::string& anchor, bool record,
                                   int32_t scroll, const HighlightInputs& hits,
                                   bool followContents) {
    PageShow show;
    if (m_contents.layout != BookLayout::PageFile) return settle(show);
    currentPageName = name;
    if (record) history.recordPageFile(name, anchor, scroll);
    show.positionAnchor = anchor;
    show.path = assembledPagePath(m_paths.UserPath);
    std::string page;
    const std::string path = pageFilePath(m_paths.PagesPath, name);
    if (!readFile(confinedPageFile(m_paths.PagesPath, name), page)) {
        show.missingFile = path;
        return settle(show);
    }
    show.writeFailed = !highlight(page, hits, show.path);
    show.load = !show.writeFailed;
    if (show.load && followContents) {
        // A page of the contents makes its entry the current one, as opening it would.
        show.entry = m_contents.entryOfPage(name, anchor, currentEntry);
        if (show.entry >= 0) currentEntry = show.entry;
    } else if (show.load) {
        show.entry = currentEntry;
    }
    return settle(show);
}

RequestContext ReadingBook::requestContext() const {
    RequestContext c;
    c.layout = m_contents.layout;
    c.pagesPath = m_paths.PagesPath;
    c.workingFolder = m_workingFolder;
    c.currentPageName = currentPageName;
    std::error_code ec;
    c.currentFolder = readerPath(std::filesystem::current_path(ec).string());
    return c;
}

LinkContext ReadingBook::linkContext() const {
    LinkContext c;
    c.layout = m_contents.layout;
    c.pelvar = m_pelvar;
    c.pagesPath = m_paths.PagesPath;
    c.userPath = m_paths.UserPath;
    c.workingFolder = m_workingFolder;
    c.currentPageName = currentPageName;
    c.currentEntry = currentEntry;
    c.contents = &m_contents;
    return c;
}
