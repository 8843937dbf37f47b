/*
 * Turns the address of a clicked link into a LinkAction telling what kind of link it is and where
 * it leads; the caller carries it out. classifyLink tries the forms in a fixed order, and the
 * first one that fits wins. The order is: continuation, task, anchor, web, video, then by book
 * layout (numbered entries and shell documents for a single store, relative pages for pelvar,
 * "..\\..\\" outside files), else a page file. Targets that would open a file are checked with
 * confinedPath against the book's folder, and doNothing is set when they leave it.
 */
#include "reading/links.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "reading/pageassembly.h"

#include <algorithm>

namespace {

bool contains(const std::string& s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

std::string slashesToBackslashes(std::string s) {
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string folderOf(const std::string& path) {
    const std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// An address the desktop may open as it is: one of the network schemes. Anything else that
// merely contains "http" ("file:///etc/x#http", a page named "http.htm") could hand a file
// outside the book to the opener.
bool isNetworkAddress(const std::string& a) {
    const std::string lower = lowerCp1251(a);
    for (std::string_view scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (lower.rfind(scheme, 0) == 0) return true;
    return false;
}

// Refuses a shell target that leaves its folder: the link then does nothing, as for a missing
// file.
void confineTarget(LinkAction& act, std::string_view folder) {
    // Only sets doNothing and never clears it, so an earlier refusal stands.
    if (confinedPath(folder, act.target).empty()) act.doNothing = true;
}

std::string replaceAll(std::string s, std::string_view what, std::string_view with) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not scanned again. "a%20b%20c" becomes "a b c".
    for (std::size_t at = s.find(what); at != std::string::npos;
         at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

} // namespace

TaskLink parseTaskLink(const std::string& address) {
    TaskLink t;
    // The result stays invalid without a leading '$' or a comma.
    if (address.empty() || address[0] != '$') return t;
    const std::string_view a(address);
    const std::size_t comma = a.find(',');
    if (comma == std::string_view::npos) return t;
    t.valid = true;
    // k is read after the '$', n after the first comma, and m after the second comma, or 1 when
    // there is none.
    t.k = readDecimal(a.substr(1));
    t.n = readDecimal(a.substr(comma + 1));
    const std::size_t second = a.find(',', comma + 1);
    t.m = second == std::string_view::npos ? 1 : readDecimal(a.substr(second + 1));
    return t;
}

LinkAction classifyLink(const std::string& a, const LinkContext& context) {
    LinkAction act;
    const bool singleStore = context.layout == BookLayout::SingleStore;

    if (a == "kovrex_next") {
        act.kind = LinkKind::Continuation;
        const auto next =
            context.contents ? context.contents->nextPage(context.currentEntry) : std::nullopt;
        if (next) act.page = *next;
        act.doNothing = !next;
        return act;
    }
    if (!a.empty() && a[0] == '$') {
        act.kind = LinkKind::Task;
        act.task = parseTaskLink(a);
        // Tasks count only with k from 1 to 6.
        act.doNothing = !act.task.valid || act.task.k < 1 || act.task.k > 6;
        return act;
    }
    if (!a.empty() && a[0] == '#') {
        act.kind = LinkKind::Anchor;
        act.anchor = a.substr(1);
        return act;
    }
    // This broad test settles the kind. isNetworkAddress then settles whether it acts, so an
    // address such as "file:...#http" stays a web link that does nothing instead of falling to the
    // file branches.
    if (contains(a, "http") || contains(a, "HTTP") || contains(a, "mailto") ||
        contains(a, "MAILTO")) {
        act.kind = LinkKind::Web;
        act.target = a;
        act.workFolder = context.userPath;
        act.doNothing = !isNetworkAddress(a);
        return act;
    }
    // Only a lower-case ".avi" is tested. The file counts as readable only when it stays inside
    // the working folder and can be read.
    if (contains(a, ".avi")) {
        act.kind = LinkKind::Video;
        act.target = context.workingFolder + "\\" + a;
        act.workFolder = context.userPath;
        act.targetReadable =
            !confinedPath(context.workingFolder, act.target).empty() && isReadable(act.target);
        if (!act.targetReadable) act.message = w1251("Не могу открыть файл ") + act.target;
        return act;
    }
    if (singleStore) {
        const std::size_t hash = a.find('#');
        if (hash != std::string::npos) {
            act.kind = LinkKind::NumberedEntry;
            act.anchor = a.substr(hash + 1);
            // "5#top" gives n 5, resolves entry 4 and the anchor "top", without the '#'. An n
            // outside 1 to count, or missing contents, gives doNothing.
            const int n = readDecimal(a);
            // N counts entries from 1; the page is the one of entry N - 1.
            const int count = context.contents ? context.contents->count() : 0;
            const auto page =
                n >= 1 && n <= count ? context.contents->resolve(n - 1) : std::nullopt;
            if (page) act.page = *page;
            act.doNothing = !page;
            return act;
        }
        act.kind = LinkKind::ShellDocument;
        const std::string upper = upperCp1251(a);
        // Only the file name is kept, upper-cased, and it is looked up in "docs". "music/Song.mp3"
        // gives pagesPath + "\\docs\\SONG.MP3"; with no backslash, rfind gives npos, and npos + 1
        // keeps the whole name.
        if (contains(upper, ".MP3")) {
            const std::string name = slashesToBackslashes(upper);
            act.target = context.pagesPath + "\\docs\\" + name.substr(name.rfind('\\') + 1);
        } else {
            // pagesPath is joined directly, with no separator added in between.
            act.target = context.pagesPath + slashesToBackslashes(a);
        }
        act.workFolder = folderOf(act.target);
        confineTarget(act, context.pagesPath);
        return act;
    }
    if (context.pelvar) {
        act.kind = LinkKind::RelativePage;
        std::string name = relativeToFolder(pageFolder(context.currentPageName), a);
        const std::size_t hash = name.find('#');
        if (hash != std::string::npos) {
            // Unlike the numbered-entry case, this anchor keeps its '#'.
            act.anchor = name.substr(hash);
            name.resize(hash);
        }
        act.target = replaceAll(std::move(name), "%20", " ");
        return act;
    }
    if (a.rfind("..\\..\\", 0) == 0) {
        act.kind = LinkKind::OutsideFile;
        // substr(3) drops only the first "..\\". "..\\..\\img\\a.jpg" gives pagesPath +
        // "out\\tree\\..\\img\\a.jpg", which confineTarget then checks.
        act.target = context.pagesPath + "out\\tree\\" + slashesToBackslashes(a.substr(3));
        act.workFolder = context.userPath;
        confineTarget(act, context.pagesPath);
        return act;
    }
    // A page file, with its anchor split off: the file name itself never holds a "#".
    act.kind = LinkKind::PageFile;
    const std::size_t hash = a.find('#');
    // Without a '#', substr(0, npos) keeps the whole address.
    act.target = a.substr(0, hash);
    if (hash != std::string::npos) act.anchor = a.substr(hash);
    return act;
}
