#include "search/indexrange.h"

#include <algorithm>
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

void IndexRange::group() {
    // The cluster search starts a new run only for a new document, so runs seldom merge.
    size_t out = 0;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        // A wide counter: a document can hold more than 65,535 clusters.
        if (out > 0 && m_groups[out - 1].document == m_groups[i].document)
            m_groups[out - 1].count += m_groups[i].count;
        else
            m_groups[out++] = m_groups[i];
    }
    m_groups.resize(out);
}

size_t IndexRange::cut() {
    if (m_groups.empty()) return 0;
    int32_t most = 0;
    for (const DocumentGroup& g : m_groups) most = std::max(most, g.count);
    const int32_t limit = most / kCutDivisor;
    // Only groups reaching the limit can be kept: move them to the front, then order the best 200
    // of them by count, and for equal counts by higher document number first (which also settles
    // which of equal counts stay at the 200th place).
    const auto reaching = std::partition(m_groups.begin(), m_groups.end(),
                                         [limit](const DocumentGroup& g) { return g.count >= limit; });
    const size_t kept = std::min(kMaxDocuments, size_t(reaching - m_groups.begin()));
    const auto better = [](const DocumentGroup& a, const DocumentGroup& b) {
        if (a.count != b.count) return a.count > b.count;
        return uint32_t(a.document) > uint32_t(b.document);
    };
    // Select the best first (a partition around the 200th), then order only those: a one-word
    // query can have thousands of groups. Groups that neither order puts first have the same
    // document, so the documents kept and their order do not depend on how they are found.
    const auto keptEnd = m_groups.begin() + std::ptrdiff_t(kept);
    if (keptEnd != reaching) std::nth_element(m_groups.begin(), keptEnd - 1, reaching, better);
    std::sort(m_groups.begin(), keptEnd, better);
    return kept;
}
