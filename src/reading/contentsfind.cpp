/*
 * Finds the next or previous contents entry whose caption holds a text, ignoring case and, when
 * asked, only as a whole word. findContentsEntry upper-cases and cuts the text once. It then walks
 * the entries from the selected one in the chosen direction, upper-cases and cuts each caption the
 * same way, and asks captionHolds. The first entry that matches wins.
 */
#include "reading/contentsfind.h"

#include "platform/text.h"

#include <algorithm>

namespace {

// The routine works on copies of 256 bytes with the terminator.
constexpr size_t kCopyLength = 255;

std::string upperCopy(std::string_view s) {
    // Cuts before upper-casing: a 300-byte caption keeps bytes 0 to 254, and a shorter one is kept
    // whole.
    return upperCp1251(s.substr(0, std::min(s.size(), kCopyLength)));
}

// Digits, spaces and punctuation lie below 'A'; Latin and Cyrillic letters lie above.
bool separates(unsigned char c) {
    return c < 'A';
}

} // namespace

bool captionHolds(std::string_view upperCaption, std::string_view upperText, bool wholeWord) {
    // Every occurrence is tried, not only the first. In "CATALOG CAT" a whole-word search for
    // "CAT" fails at 0, because 'A' follows, and succeeds at 8, where a blank comes before and the
    // end comes after.
    for (size_t pos = upperCaption.find(upperText); pos != std::string_view::npos;
         pos = upperCaption.find(upperText, pos + 1)) {
        if (!wholeWord) return true;
        const size_t end = pos + upperText.size();
        const bool afterOk = end >= upperCaption.size() || separates(upperCaption[end]);
        const bool beforeOk = pos == 0 || separates(upperCaption[pos - 1]);
        if (afterOk && beforeOk) return true;
    }
    return false;
}

int findContentsEntry(const BookContents& contents, int selected, std::string_view text,
                      bool wholeWord, bool upward) {
    const std::string upperText = upperCopy(text);
    const int count = contents.count();
    const int step = upward ? -1 : 1;
    // With 5 entries and selected 2, downward tries 3 and 4 and upward tries 1 and 0. A selected
    // value past the ends is clamped first, so 9 searching upward starts at 4. Upward from -1
    // starts at -2, so nothing is tried.
    for (int i = std::clamp(selected, -1, count) + step; i >= 0 && i < count; i += step)
        if (captionHolds(upperCopy(contents.entries[i].caption), upperText, wholeWord)) return i;
    return -1;
}
