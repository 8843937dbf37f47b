#include "search/indexrange.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

constexpr size_t kKeptBytes = size_t(64) << 20;
constexpr size_t kKeptVectors = 8;
struct Kept {
    std::mutex mutex;
    std::vector<std::vector<DocumentGroup>> vectors;
    size_t bytes = 0;
};
// Never destroyed: a vector in static storage may come back after the end of main.
Kept& kept() {
    static Kept* const k = new Kept;
    return *k;
}

} // namespace

std::vector<DocumentGroup> takeGroups() {
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    if (k.vectors.empty()) return {};
    std::vector<DocumentGroup> v = std::move(k.vectors.back());
    k.vectors.pop_back();
    k.bytes -= v.capacity() * sizeof(DocumentGroup);
    v.clear();
    return v;
}

void keepGroups(std::vector<DocumentGroup>&& groups) {
    const size_t bytes = groups.capacity() * sizeof(DocumentGroup);
    if (bytes == 0) return;
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    if (k.vectors.size() >= kKeptVectors || k.bytes + bytes > kKeptBytes) return;
    k.bytes += bytes;
    k.vectors.push_back(std::move(groups));
}

size_t IndexRange::cut() {
    if (m_groups.empty()) return 0;
    // Ordered by count, then by higher document number first, which also settles which of equal
    // counts stay at the 200th place.
    const auto better = [](const DocumentGroup& a, const DocumentGroup& b) {
        if (a.count != b.count) return a.count > b.count;
        return uint32_t(a.document) > uint32_t(b.document);
    };
    // The best 200 in one pass: a heap whose front is the worst of them, which most groups of a
    // one-word query do not pass. Every group reaching the limit comes before every other, so the
    // best 200 reaching it are the front of the best 200.
    std::array<DocumentGroup, kMaxDocuments> best;
    size_t n = 0;
    for (const DocumentGroup& g : m_groups) {
        if (n < kMaxDocuments) {
            best[n++] = g;
            std::push_heap(best.begin(), best.begin() + std::ptrdiff_t(n), better);
        } else if (better(g, best[0])) {
            std::pop_heap(best.begin(), best.end(), better);
            best[kMaxDocuments - 1] = g;
            std::push_heap(best.begin(), best.end(), better);
        }
    }
    std::sort_heap(best.begin(), best.begin() + std::ptrdiff_t(n), better);
    const int32_t limit = best[0].count / kCutDivisor;
    size_t kept = 0;
    while (kept < n && best[kept].count >= limit) ++kept;
    std::copy(best.begin(), best.begin() + std::ptrdiff_t(kept), m_groups.begin());
    return kept;
}
