// The postings decoder: any block read from "index.ind" either normalises into a well-formed list
// or is refused.
#include "search/postings.h"
#include "split.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view block(reinterpret_cast<const char*>(data), size);
    PostingList list;
    if (normalisePostings(block, list)) {
        require(isNormalisedList(list.view()));
        documentsAscend(list.view());
    } else {
        require(list.size() == 0);
    }
    isNormalisedList(block);
    return 0;
}
