/*
 * Maps what the viewer asks for (a picture, a frame source, a style sheet) to a file inside the
 * book or the working folder, or to no stream. findResource is the shared search: it tries
 * candidate paths in order and accepts one only when confinedPath places it under its folder and
 * the file is readable. The three map functions differ only in what a miss yields: Missing with a
 * message for pictures and frames in the page-file layout, None otherwise. rebaseStyleSheet
 * rewrites a sheet's relative url() references, and MissingFiles gathers the misses of one page
 * into a single message.
 */
#include "reading/viewerrequests.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "reading/pageassembly.h"

#include <algorithm>

namespace {

ImageAnswer file(std::string path) {
    ImageAnswer a;
    a.kind = ImageAnswer::File;
    a.path = std::move(path);
    return a;
}

ImageAnswer missing(const std::string& s) {
    ImageAnswer a;
    a.kind = ImageAnswer::Missing;
    a.message = s;
    return a;
}

// path when it is a readable file inside folder.
bool usable(const std::string& folder, const std::string& path) {
    return !confinedPath(folder, path).empty() && isReadable(path);
}

// Where a name the page gives lies: page-file layout beside the page on screen, then under
// "out\\tree\\", then in the current folder; single-store layout under PagesPath. Empty when
// none of them holds it.
std::string findResource(const std::string& s, const RequestContext& context) {
    std::string rel = s;
    // Only rel gets backslashes; the beside-page candidate passes the name as the page gave it to
    // relativeToFolder.
    std::replace(rel.begin(), rel.end(), '/', '\\');
    if (context.layout != BookLayout::PageFile) {
        const std::string path = context.pagesPath + rel;
        return usable(context.pagesPath, path) ? path : std::string();
    }
    const std::string besidePage =
        pageFilePath(context.pagesPath, relativeToFolder(pageFolder(context.currentPageName), s));
    if (usable(context.pagesPath, besidePage)) return besidePage;
    const std::string underTree = pageFilePath(context.pagesPath, rel);
    if (usable(context.pagesPath, underTree)) return underTree;
    if (!context.currentFolder.empty()) {
        // currentFolder carries no trailing backslash, so one is inserted here.
        const std::string inCurrentFolder = context.currentFolder + "\\" + rel;
        if (usable(context.currentFolder, inCurrentFolder)) return inCurrentFolder;
    }
    return {};
}

bool isRelativeReference(std::string_view ref) {
    if (ref.empty() || ref[0] == '/' || ref[0] == '\\' || ref[0] == '#') return false;
    const size_t colon = ref.find(':');
    return colon == std::string_view::npos || ref.find_first_of("/\\") < colon;
}

} // namespace

ImageAnswer mapImageRequest(const std::string& s, const RequestContext& context) {
    // These names are answered before any lookup, so a book file with one of these names is never
    // served in their place.
    if (s == "test.bmp") return ImageAnswer{ImageAnswer::Backdrop, {}, {}};
    if (s == "kovrex_left.gif" || s == "kovrex_right.gif")
        return file(context.workingFolder + "\\" + s);
    if (s.empty()) return {};
    std::string path = findResource(s, context);
    if (!path.empty()) return file(std::move(path));
    // In the single-store layout a miss gives None, so no message is shown.
    return context.layout == BookLayout::PageFile ? missing(s) : ImageAnswer{};
}

ImageAnswer mapStreamRequest(const std::string& s, const RequestContext& context) {
    // Every frame request in the single-store layout, and every empty name, gives None.
    if (context.layout != BookLayout::PageFile || s.empty()) return {};
    std::string path = findResource(s, context);
    return path.empty() ? missing(s) : file(std::move(path));
}

ImageAnswer mapStyleSheetRequest(const std::string& s, const RequestContext& context) {
    if (s.empty()) return {};
    std::string path = findResource(s, context);
    return path.empty() ? ImageAnswer{} : file(std::move(path));
}

std::string rebaseStyleSheet(std::string_view css, std::string_view sheetName) {
    const size_t cut = sheetName.find_last_of("/\\");
    // A sheet named without a folder already sits beside the page, so its references need no
    // change.
    if (cut == std::string_view::npos) return std::string(css);
    const std::string folder(sheetName.substr(0, cut + 1));
    std::string out;
    out.reserve(css.size());
    size_t copied = 0;
    // Offsets found in the lower-cased copy index css directly, which needs both strings to be the
    // same length; lower-casing lets "URL(" match as well.
    const std::string lower = lowerCp1251(css);
    for (size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 4)) {
        size_t ref = at + 4;
        while (ref < css.size() && (css[ref] == ' ' || css[ref] == '\t'))
            ++ref;
        if (ref < css.size() && (css[ref] == '"' || css[ref] == '\'')) ++ref;
        const size_t end = css.find_first_of(")\"' \t", ref);
        if (end == std::string_view::npos) break;
        if (!isRelativeReference(css.substr(ref, end - ref))) continue;
        // Everything up to the reference is copied, then the sheet's folder is inserted before it.
        // For sheetName "css/main.css" and "url(img/x.png)", the folder is "css/" and the result
        // is "url(css/img/x.png)".
        out.append(css.substr(copied, ref - copied));
        out.append(folder);
        copied = ref;
    }
    out.append(css.substr(copied));
    return out;
}

bool MissingFiles::add(const std::string& name) {
    // Every add is counted, duplicates included, but only the first name is kept.
    if (m_count++ == 0) {
        m_first = name;
        return true;
    }
    return false;
}

std::string MissingFiles::takeMessage() {
    std::string text = m_first;
    // After three adds the text is the first name, then a second line with the count 2.
    if (m_count > 1) text += "\n" + w1251("Не найдено ещё: ") + std::to_string(m_count - 1);
    m_first.clear();
    m_count = 0;
    return text;
}
