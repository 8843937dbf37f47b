// Turns the cluster hits of a query into ranked documents: one group per document with its
// number of clusters, the weak tail cut off, the rest ordered by count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct DocumentGroup {
    int32_t document;
    int32_t count; // clusters found in the document
};

// Memory for a query's clusters, kept for the next query: a fresh vector of megabytes costs a
// page fault per page, more than the one-word query that fills it.
std::vector<DocumentGroup> takeGroups();
void keepGroups(std::vector<DocumentGroup>&& groups);

class IndexRange {
public:
    static constexpr size_t kMaxDocuments = 200;
    static constexpr int32_t kCutDivisor = 20;

    // results: the cluster search's runs, one per document (the search starts a run only for a
    // new document), taken over as the groups.
    explicit IndexRange(std::vector<DocumentGroup>&& results) : m_groups(std::move(results)) {}
    ~IndexRange() { keepGroups(std::move(m_groups)); }
    IndexRange(const IndexRange&) = delete;
    IndexRange& operator=(const IndexRange&) = delete;

    // Orders the groups by count, largest first, and for equal counts by higher document number
    // first; keeps from the front at most 200 groups whose count is at least a twentieth of the
    // first one's. Returns the number kept; they are the first groups(), already in final order.
    size_t cut();

    const std::vector<DocumentGroup>& groups() const { return m_groups; }

private:
    std::vector<DocumentGroup> m_groups;
};
