/*
 * Maps a help request to a guide entry: the first entry whose lowercased page name ends with
 * "#help" and the request's number, or entry 0 when none does.
 */
#include "app/guide.h"

#include "platform/text.h"

int guideEntry(const BookContents& contents, const std::string& request) {
    // Only requests made wholly of digits are matched, so "contents", "search" and "" give entry
    // 0.
    if (request.empty() || request.find_first_not_of("0123456789") != std::string::npos) return 0;
    const std::string anchor = "#help" + std::to_string(readDecimal(request));
    for (int i = 0; i < contents.count(); ++i) {
        const std::string name = lowerCp1251(contents.pageName(i));
        if (name.size() >= anchor.size() && name.ends_with(anchor)) return i;
    }
    return 0;
}
