// The contents layer: "contents.txt", "offset1.txt" or "Page.txt", resolving entries, the
// next-page walk, captions, store ranges and the link dispatch on top of them.
// Input: layout byte ('P' page-file, else single-store), then NUL-separated: the tree, the entry
// table, a clicked address, the page store.
#include "reading/contents.h"
#include "reading/links.h"
#include "reading/pageassembly.h"
#include "split.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool pageFile = data[0] == 'P';
    const auto parts = splitParts(data + 1, size - 1, 4);
    BookContents c;
    if (!parseContentsTree(parts[0], c.entries)) return 0;
    c.layout = pageFile ? BookLayout::PageFile : BookLayout::SingleStore;
    if (pageFile)
        parsePageNames(parts[1], c.count(), c);
    else
        parseOffsets(parts[1], c.count(), c);

    MarkerColours colours;
    for (int i = 0; i < c.count() && i < 2000; ++i) {
        c.EntryPath(i);
        c.iconIndex(i, i % 2 == 0);
        c.pageName(i);
        c.pageRange(i);
        if (const auto page = c.resolve(i)) {
            require(c.validEntry(page->entry));
            if (!pageFile) assembleStorePage(parts[3], page->start, page->end, true, colours);
        }
        if (const auto next = c.nextPage(i)) require(c.validEntry(next->entry));
    }

    LinkContext context;
    context.layout = c.layout;
    context.pelvar = size % 2 == 0;
    context.pagesPath = "/nonexistent/book/";
    context.userPath = "/nonexistent/book/user/";
    context.workingFolder = "/nonexistent/work";
    context.currentPageName = c.count() > 0 ? c.pageName(0) : std::string();
    context.contents = &c;
    const LinkAction act = classifyLink(std::string(parts[2]), context);
    if ((act.kind == LinkKind::NumberedEntry || act.kind == LinkKind::Continuation) &&
        !act.doNothing)
        require(c.validEntry(act.page.entry));
    return 0;
}
