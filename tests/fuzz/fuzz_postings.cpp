// The postings reader: any block read from "index.ind" is either taken, and then walks record by
// record to its end, or refused.
#include "search/postings.h"
#include "split.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view block(reinterpret_cast<const char*>(data), size);
    Postings postings;
    PostingList buffer;
    if (takePostings(block, postings, buffer)) {
        const char* const end = postings.bytes.data() + postings.bytes.size();
        const char* p = postings.bytes.data();
        Record r;
        while (p != end && readRecord(p, end, r)) p = r.end();
        require(p == end);
    } else {
        require(postings.empty());
    }
    return 0;
}
