#include "search/evaluate.h"

#include "search/indexprocess.h"
#include "search/indexrange.h"

#include <algorithm>

std::vector<int32_t> rankDocuments(IndexProcess& process) {
    std::vector<int32_t> documents;
    process.runFullClusters();
    if (process.resultCount() == 0) return documents;
    IndexRange range(process.takeResults());
    if (process.best() != process.termCount()) return documents;
    const size_t kept = range.cut();
    documents.reserve(kept);
    for (size_t i = 0; i < kept; ++i) documents.push_back(range.groups()[i].document);
    return documents;
}

QueryOutcome evaluateQuery(std::span<const int32_t> terms, std::string_view indexBase) {
    // An index cut or written while the query read it may have given zeros or other bytes: the
    // query is made again on the files as they are now, and once more found changed, the index
    // counts as unusable.
    for (int attempt = 0;; ++attempt) {
        QueryOutcome out;
        IndexProcess process(int(std::min<size_t>(terms.size(), kMaxQueryTerms)));
        out.termCount = process.termCount();
        out.error = process.load(terms.data(), indexBase);
        out.damagedTerms = process.damagedTerms();
        if (out.error == IndexProcess::kLoaded) {
            out.documents = rankDocuments(process);
            out.best = process.best();
        }
        if (!process.indexChanged()) return out;
        if (attempt == 1) {
            QueryOutcome unusable;
            unusable.termCount = out.termCount;
            unusable.error = IndexProcess::kIndexUnusable;
            return unusable;
        }
    }
}
