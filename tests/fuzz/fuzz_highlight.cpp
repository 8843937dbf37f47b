// The highlighter on any page: lemma hits from a small form dictionary and literal terms.
// Input: NUL-separated: literal terms (one per line), lemma numbers (bytes 1-4), the page.
// The hits must lie in the page, ascend and never overlap, and marking keeps every page byte.
#include "platform/text.h"
#include "search/blword.h"
#include "search/highlight.h"
#include "split.h"

#include <string>

namespace {

const Blword& forms() {
    static const Blword dictionary = [] {
        Blword b;
        const char* words[][2] = {{"кот", "1"}, {"кота", "1"}, {"коты", "1"}, {"пес", "2"},
                                  {"пса", "2"}, {"дом", "3"},  {"дома", "3"}, {"звезда", "4"}};
        for (const auto& w : words)
            b.add(w1251(w[0]), w[1][0] - '0');
        return b;
    }();
    return dictionary;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = splitParts(data, size, 3);
    HighlightInputs in;
    std::string_view terms = parts[0];
    while (!terms.empty() && in.literals.size() < 8) {
        const size_t nl = terms.find('\n');
        in.literals.push_back(upperCp1251(terms.substr(0, nl)));
        terms = nl == std::string_view::npos ? std::string_view() : terms.substr(nl + 1);
    }
    for (unsigned char c : parts[1].substr(0, 6))
        in.lemmas.push_back(int32_t(c % 5));
    const std::string_view page = parts[2];
    const std::vector<HitSpan> hits = findHits(page, in, forms());
    size_t after = 0;
    for (const HitSpan& h : hits) {
        require(h.start <= h.end && h.end < page.size());
        require(h.start >= after);
        after = h.end + 1;
    }
    const std::string out = markHits(page, hits, in.colourHtml);
    require(out.size() >= page.size());
    return 0;
}
