/*
 * Keeps a book's reading place and page zoom under the user's registry key. placeToKeep takes the
 * history's current page with the scroll position; formatReadingPlace turns it into one text,
 * which saveReadingPlace stores. loadReadingPlace parses that text back, and placeFits then tells
 * whether it suits the loaded contents. Zoom values are snapped to kZoomSteps both when read and
 * when written.
 */
#include "reading/readerstate.h"

#include "platform/registry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

namespace {

constexpr std::array<int, 14> kZoomSteps = {50,  60,  70,  80,  90,  100, 110,
                                            120, 135, 150, 175, 200, 250, 300};
// 1 << 26 is 67,108,864 pixels.
constexpr int32_t kMaxScroll = 1 << 26; // no page is that tall; larger values are damage

// Reads one decimal number at the front of `text` and the blank after it, which something must
// follow.
bool takeNumber(std::string_view& text, int32_t& value) {
    const char* end = text.data() + text.size();
    // from_chars accepts a leading '-' but no '+' or leading blank, so negative numbers get
    // through here and are judged later.
    const auto [next, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || next == text.data()) return false;
    text.remove_prefix(size_t(next - text.data()));
    if (!text.empty()) {
        // Exactly one blank must separate numbers: "5 7" leaves "7", while "5 " and "5  7" fail.
        if (text.front() != ' ' || text.size() == 1) return false;
        text.remove_prefix(1);
    }
    return true;
}

} // namespace

std::optional<ReadingPlace> placeToKeep(const ReadingHistory& history, int32_t scroll) {
    if (history.position() < 0 || history.position() >= history.count()) return std::nullopt;
    // A single-page history at scroll 0 or less keeps nothing, so the place saved before survives.
    if (history.count() == 1 && scroll <= 0) return std::nullopt;
    const HistoryEntry& e = history.at(history.position());
    ReadingPlace p;
    if (e.isPageFile()) {
        p.pageName = e.pageName;
    } else {
        p.entry = e.contentsEntry;
        p.start = e.start;
        p.end = e.end;
    }
    // Clamping keeps the value within what parseReadingPlace accepts.
    p.scroll = std::clamp(scroll, 0, kMaxScroll);
    return p;
}

std::string formatReadingPlace(const ReadingPlace& p) {
    if (p.isPageFile()) return "F " + std::to_string(p.scroll) + " " + p.pageName;
    return "E " + std::to_string(p.entry) + " " + std::to_string(p.start) + " " +
           std::to_string(p.end) + " " + std::to_string(p.scroll);
}

std::optional<ReadingPlace> parseReadingPlace(std::string_view text) {
    // "E 3 10 20 0" gives entry 3, range 10 to 20 and scroll 0. "F 40 ch 1.htm" gives scroll 40
    // and the page "ch 1.htm".
    if (text.size() < 2 || text[1] != ' ') return std::nullopt;
    const char kind = text[0];
    text.remove_prefix(2);
    ReadingPlace p;
    if (kind == 'E') {
        if (!takeNumber(text, p.entry) || !takeNumber(text, p.start) || !takeNumber(text, p.end) ||
            !takeNumber(text, p.scroll) || !text.empty())
            return std::nullopt;
    } else if (kind == 'F') {
        // The page name is the rest of the text, blanks and all.
        if (!takeNumber(text, p.scroll) || text.empty()) return std::nullopt;
        p.pageName = std::string(text);
    } else {
        return std::nullopt;
    }
    if (p.scroll < 0 || p.scroll > kMaxScroll) return std::nullopt;
    return p;
}

bool placeFits(const ReadingPlace& p, const BookContents& contents) {
    if (p.isPageFile()) return contents.layout == BookLayout::PageFile;
    if (!contents.validEntry(p.entry) || p.start < 0 || p.start > p.end) return false;
    // A contents page of a page-file book is the page of the entry its range starts at.
    return contents.layout == BookLayout::SingleStore || !contents.pageName(p.start).empty();
}

std::optional<ReadingPlace> loadReadingPlace(const std::string& key) {
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(key)) return std::nullopt;
    return parseReadingPlace(reg.ReadString("ReadingPlace"));
}

bool saveReadingPlace(const std::string& key, const ReadingPlace& place) {
    TRegistry reg(HKEY_CURRENT_USER);
    return reg.OpenKey(key, true) && reg.WriteString("ReadingPlace", formatReadingPlace(place));
}

int stepZoom(int percent, int steps) {
    // The nearest step; halfway between two, the smaller.
    int at = 0;
    for (int i = 1; i < int(kZoomSteps.size()); ++i)
        if (std::abs(kZoomSteps[i] - percent) < std::abs(kZoomSteps[at] - percent)) at = i;
    return kZoomSteps[std::clamp(at + steps, 0, int(kZoomSteps.size()) - 1)];
}

int loadPageZoom(const std::string& key) {
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(key)) return kZoomDefault;
    const std::optional<int32_t> v = reg.ReadInteger("PageZoom");
    // The range is checked before snapping: 40 gives the default, and 299 gives 300.
    if (!v || *v < kZoomSteps.front() || *v > kZoomSteps.back()) return kZoomDefault;
    return stepZoom(*v, 0);
}

bool savePageZoom(const std::string& key, int percent) {
    TRegistry reg(HKEY_CURRENT_USER);
    return reg.OpenKey(key, true) && reg.WriteInteger("PageZoom", stepZoom(percent, 0));
}
