/*
 * Builds the page handed to the word processor. The head, made from the look, is joined to the
 * page and to the tail, and the colour markers are then replaced across the whole text. In the
 * single-store layout, the result is written to "export.htm" in the user folder, and each distinct
 * local picture it refers to is copied into the "image" folder, with any copy that fails listed.
 * In the page-file layout, nothing is written: the page file's path is only built and checked.
 */
#include "export/exportpage.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <filesystem>
#include <set>

// Counts the thresholds the size reaches and adds one. For example, 8 points give 1, 11 give 3 (9
// and 10 reached), and 30 give 7.
int htmlSizeNumber(int pointSize) {
    static constexpr int kThresholds[] = {9, 10, 12, 14, 18, 24};
    int n = 1;
    for (int t : kThresholds)
        if (pointSize >= t) ++n;
    return n;
}

// The head opens a font element that kExportTail closes, so the head and the tail must always be
// used together.
std::string exportHead(const ExportLook& look) {
    std::string head = "<HTML><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=windows-1251\"></HEAD><BODY bgcolor=\"#";
    head += htmlColourText(look.background);
    head += "\"><font color=\"#";
    head += htmlColourText(look.text);
    head += "\" size=\"";
    head += std::to_string(htmlSizeNumber(look.pointSize));
    head += "\" face=\"";
    head += look.face;
    head += "\">";
    return head;
}

std::string exportPageBytes(std::string_view page, const ExportLook& look) {
    std::string bytes = exportHead(look);
    bytes += page;
    bytes += kExportTail;
    // The markers are replaced after head and tail are joined, so the picture references read
    // later come from the replaced bytes.
    return substituteColourMarkers(bytes, look.markers);
}

std::vector<std::string> pictureReferences(std::string_view html) {
    // Upper-casing maps each byte to one byte, so offsets in the copy are offsets in the page.
    const std::string upper = upperCp1251(html);
    std::vector<std::string> refs;
    size_t at = 0;
    for (;;) {
        // "IMG" is searched for anywhere in the text, not only inside tags. The first step that
        // finds nothing ends the whole scan, so no later reference is taken.
        const size_t img = upper.find("IMG", at);
        if (img == std::string::npos) break;
        const size_t src = upper.find("SRC", img + 3);
        if (src == std::string::npos) break;
        const size_t open = upper.find('"', src + 3);
        if (open == std::string::npos) break;
        const size_t close = upper.find('"', open + 1);
        if (close == std::string::npos) break;
        refs.emplace_back(html.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return refs;
}

std::string pictureFileName(std::string_view reference) {
    // A backslash is looked for only when there is no slash at all. For example, "pic/x.gif" gives
    // "x.gif", and "x.gif" is returned unchanged.
    size_t cut = reference.rfind('/');
    if (cut == std::string_view::npos) cut = reference.rfind('\\');
    return std::string(cut == std::string_view::npos ? reference : reference.substr(cut + 1));
}

namespace {

// A reference with a scheme ("http://...", "data:...") names no file of the book.
bool isAddress(std::string_view ref) {
    const size_t colon = ref.find(':');
    return colon != std::string_view::npos && colon > 1 && ref.find_first_of("/\\") > colon;
}

bool copyPicture(const std::string& pagesPath, const std::string& ref,
                 const std::string& imageFolder) {
    const std::string name = pictureFileName(ref);
    // A reference with no usable file name ends in a separator or a dot entry, so it is not
    // copied.
    if (name.empty() || name == "." || name == "..") return false;
    // An empty result from confinedPath means the source lies outside the pages folder, and the
    // copy is refused.
    const std::string from = confinedPath(pagesPath, pagesPath + ref);
    std::string bytes;
    if (from.empty() || !readFile(from, bytes)) return false;
    return writeFileAtomic(imageFolder + "\\" + name, bytes, Durability::Scratch);
}

} // namespace

ExportResult exportStorePage(std::string_view page, const ExportLook& look,
                             const std::string& pagesPath, const std::string& userPath) {
    ExportResult result;
    const std::string bytes = exportPageBytes(page, look);
    std::set<std::string> seen;
    const std::string imageFolder = userPath + "image";
    bool folderMade = false;
    for (const std::string& ref : pictureReferences(bytes)) {
        // The duplicate check uses the upper-cased reference, so "A.GIF" and "a.gif" are copied
        // once and, if missing, listed once.
        if (ref.empty() || isAddress(ref) || !seen.insert(upperCp1251(ref)).second) continue;
        // The image folder is made only when the first local reference is met. The error is
        // ignored: if the folder is missing, each copy fails and its picture is listed as missing.
        if (!folderMade) {
            std::error_code ec;
            std::filesystem::create_directories(nativePath(imageFolder), ec);
            folderMade = true;
        }
        if (!copyPicture(pagesPath, ref, imageFolder)) result.missing.push_back(ref);
    }
    // The path is set before writing so the failure message can name it. Missing pictures do not
    // stop "export.htm" from being written.
    result.path = userPath + "export.htm";
    if (!writeFileAtomic(result.path, bytes))
        result.failure = w1251("Не удалось записать файл ") + result.path;
    return result;
}

ExportResult exportPageFile(const std::string& pagesPath, const std::string& pageName) {
    ExportResult result;
    std::string name = pageName;
    // For example, "a/b.htm#x" becomes "a\\b.htm", and the path becomes pagesPath followed by
    // "out\\tree\\a\\b.htm".
    if (const size_t hash = name.find('#'); hash != std::string::npos) name.erase(hash);
    std::replace(name.begin(), name.end(), '/', '\\');
    const std::string path = pagesPath + "out\\tree\\" + name;
    result.path = path;
    // The path stays in the result even on failure, because the message names it.
    if (pageName.empty() || confinedPath(pagesPath, path).empty() || !isReadable(path))
        result.failure = w1251("Не найден файл страницы ") + path;
    return result;
}
