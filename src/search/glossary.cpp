/*
 * Reads a dictionary's records and its document-index array, and serves each entry's slice of that
 * array bounded by the array's size.
 */
#include "search/glossary.h"

#include "platform/paths.h"
#include "search/postings.h"

#include <algorithm>

std::span<const int32_t> Glossary::documentsOf(size_t i) const {
    if (i >= entries.size()) return {};
    const GlossEntry& e = entries[i];
    const size_t size = documentIndex.size();
    if (e.count <= 0 || e.first < 0 || size_t(e.first) >= size) return {};
    // The count is clipped to what the array holds: first 10, count 5 and 12 values give 2.
    const size_t n = std::min(size_t(e.count), size - size_t(e.first));
    return {documentIndex.data() + e.first, n};
}

bool loadGlossary(const std::string& base1251, const std::string& name, Glossary& out) {
    out = Glossary{};
    std::string dat;
    if (!readFile(base1251 + "\\" + name + ".dat", dat)) return false;

    // The leading term count only sized the original tables; the records are walked instead.
    constexpr size_t kValues = 8; // count and first index after the "$"
    // The four-byte term count is skipped.
    size_t pos = 4;
    while (pos < dat.size()) {
        const size_t dollar = dat.find('$', pos);
        if (dollar == std::string::npos || dat.size() - dollar - 1 < kValues) break;
        GlossEntry e;
        e.text = dat.substr(pos, dollar - pos);
        // A stored value above INT32_MAX turns negative, which documentsOf answers with an empty
        // span.
        e.count = int32_t(loadU32(dat.data() + dollar + 1));
        e.first = int32_t(loadU32(dat.data() + dollar + 5));
        out.entries.push_back(std::move(e));
        pos = dollar + 1 + kValues;
    }

    std::string ind;
    // An unreadable .ind still returns true, with an empty array, so every documentsOf is empty.
    if (readFile(base1251 + "\\" + name + ".ind", ind)) {
        out.documentIndex.resize(ind.size() / 4); // a ragged tail is not an entry
        for (size_t i = 0; i < out.documentIndex.size(); ++i)
            out.documentIndex[i] = int32_t(loadU32(ind.data() + 4 * i));
    }
    return true;
}
