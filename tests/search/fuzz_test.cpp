// Seeded random damage to postings, index files and pages: nothing may crash or read outside a
// buffer (the tests run under AddressSanitizer), and what comes out must still be well-formed.
#include "search/blword.h"
#include "search/evaluate.h"
#include "search/highlight.h"
#include "search/indexprocess.h"
#include "search/postings.h"
#include "platform/text.h"
#include "support/testenv.h"
#include "indexbytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using Rng = std::mt19937;

// A uniform integer with both ends included.
int pick(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// Flips, overwrites, cuts, grows or splices the bytes.
std::string mutate(std::string s, Rng& rng) {
    // Between one and four edits, each of a kind chosen at random.
    const int edits = pick(rng, 1, 4);
    for (int e = 0; e < edits; ++e) {
        switch (pick(rng, 0, 4)) {
        case 0:
            // Flips one bit of one byte.
            if (!s.empty()) s[size_t(pick(rng, 0, int(s.size()) - 1))] ^= char(1 << pick(rng, 0, 7));
            break;
        case 1:
            // Overwrites one byte with one of four extreme values.
            if (!s.empty()) s[size_t(pick(rng, 0, int(s.size()) - 1))] = char(std::array{0x00, 0xFE, 0xFF, 0x7F}[size_t(pick(rng, 0, 3))]);
            break;
        case 2:
            // Truncates to a random length, possibly to nothing.
            s.resize(size_t(pick(rng, 0, int(s.size()))));
            break;
        case 3:
            // Inserts one to six copies of a random byte at a random place.
            s.insert(size_t(pick(rng, 0, int(s.size()))), size_t(pick(rng, 1, 6)), char(pick(rng, 0, 255)));
            break;
        default:
            if (!s.empty()) {
                const size_t from = size_t(pick(rng, 0, int(s.size()) - 1));
                // Appends up to eight bytes copied from within the string; substr stops at the
                // end.
                s += s.substr(from, size_t(pick(rng, 1, 8)));
            }
        }
    }
    return s;
}

// Documents strictly ascend (start 0 to 5, step 1 to 3) and positions strictly ascend (step 1 to
// 4), so the lists are well-formed before mutate damages them.
std::vector<Posting> randomPostings(Rng& rng) {
    std::vector<Posting> ps;
    uint32_t doc = uint32_t(pick(rng, 0, 5));
    for (int r = pick(rng, 1, 5); r > 0; --r) {
        doc += uint32_t(pick(rng, 1, 3));
        std::vector<uint16_t> pos;
        uint16_t p = uint16_t(pick(rng, 0, 10));
        // About one record in nine may reach up to 300 positions instead of 6.
        for (int k = pick(rng, 1, pick(rng, 0, 8) == 0 ? 300 : 6); k > 0; --k) pos.push_back(p += uint16_t(pick(rng, 1, 4)));
        ps.push_back({doc, pos, pick(rng, 0, 5) == 0});
    }
    return ps;
}

TEST(Fuzz, DamagedPostingsAreWalkedOrRefused) {
    Rng rng(1);
    for (int i = 0; i < 20000; ++i) {
        const std::string block = mutate(encodeBlock(randomPostings(rng)), rng);
        Postings postings;
        PostingList buffer;
        if (!takePostings(block, postings, buffer)) {
            // A refused block must leave no postings behind.
            ASSERT_TRUE(postings.empty());
            continue;
        }
        // Whatever is taken can be walked, record by record to its end.
        const char* const end = postings.bytes.data() + postings.bytes.size();
        Record r;
        const char* p = postings.bytes.data();
        while (p != end && readRecord(p, end, r)) p = r.end();
        // Each record's end is where the next starts, so the walk must land exactly on the end of
        // the bytes.
        ASSERT_EQ(p, end);
        IndexProcess process(2);
        process.setList(0, block);
        process.setList(1, block);
        // The damaged block also goes through ranking and the full walk, which here need only
        // finish without fault.
        rankDocuments(process);
        process.run();
    }
}

// The walk meets bytes no check has seen when a mapped file is written under it: it must stay
// inside the block whatever it reads. Lists are handed to it unchecked here, then damaged.
TEST(Fuzz, WalkStaysInsideBlocksChangedUnderIt) {
    Rng rng(2);
    for (int i = 0; i < 5000; ++i) {
        const std::string good = encodeBlock(randomPostings(rng));
        IndexProcess process(2), ranked(2);
        for (int j = 0; j < 2; ++j) {
            process.setList(j, good);
            ranked.setList(j, good);
        }
        // setList keeps its own copy; damage that copy in place through the walk's own view.
        for (IndexProcess* p : {&process, &ranked})
            for (int j = 0; j < 2; ++j) {
                const std::string_view list = p->postings(j).bytes;
                std::string damaged = mutate(std::string(list), rng);
                // Padding with 0xFF back to the original length lets memcpy overwrite exactly the
                // bytes of the kept copy.
                damaged.resize(list.size(), '\xFF');
                std::memcpy(const_cast<char*>(list.data()), damaged.data(), list.size());
            }
        rankDocuments(ranked);
        process.run();
    }
}

TEST(Fuzz, DamagedIndexFiles) {
    Rng rng(3);
    TempDir dir;
    for (int i = 0; i < 400; ++i) {
        const IndexFiles good = buildIndex({{1, randomPostings(rng)}, {2, randomPostings(rng)}, {5, randomPostings(rng)}});
        const bool datToo = pick(rng, 0, 1) == 0;
        // One of the two files is damaged at a time, chosen at random.
        dir.write("index.dat", datToo ? mutate(good.dat, rng) : good.dat);
        dir.write("index.ind", datToo ? good.ind : mutate(good.ind, rng));
        const QueryOutcome q = evaluateQuery(std::vector<int32_t>{1, 2, 5}, dir.path() + "/index");
        // Damaged files must still give error 0 and at most 200 documents.
        ASSERT_EQ(q.error, 0);
        ASSERT_LE(q.documents.size(), 200u);
    }
}

TEST(Fuzz, HighlightOfRandomPages) {
    Rng rng(4);
    Blword forms;
    const std::pair<const char*, int32_t> dictionary[] = {{"кот", 1}, {"кота", 1}, {"пес", 2}, {"дом", 3}, {"ёж", 2}};
    // Several forms share a lemma number, so a lemma can match more than one word.
    for (auto [form, lemma] : dictionary) forms.add(w1251(form), lemma);
    // The pieces include markup, a NUL and the bytes 0xA8 and 0xFF, so pages mix words with odd
    // bytes.
    const std::vector<std::string> pieces = {w1251("кот"), w1251("кота"), w1251("пес"), w1251("ёж"), w1251("дом"),
                                             "<", ">", " ", "<BODY>", "\"", "a", w1251("й"), w1251("ТЕРМИН"),
                                             w1251("термин поиска"), std::string(1, '\0'), "\xA8", "\xFF"};
    for (int i = 0; i < 3000; ++i) {
        std::string page;
        for (int k = pick(rng, 0, 60); k > 0; --k) page += pieces[size_t(pick(rng, 0, int(pieces.size()) - 1))];
        page = mutate(page, rng);
        HighlightInputs in;
        for (int k = pick(rng, 0, 3); k > 0; --k) in.lemmas.push_back(pick(rng, 1, 3));
        for (int k = pick(rng, 0, 2); k > 0; --k)
            in.literals.push_back(std::array{w1251("ТЕРМИН"), w1251("ТЕРМИН ПОИСКА"), w1251("КОТ"), std::string()}[size_t(pick(rng, 0, 3))]);
        const std::vector<HitSpan> hits = findHits(page, in, forms);
        size_t next = 0;
        for (const HitSpan& h : hits) {
            ASSERT_LE(next, h.start) << "hits in order, without overlaps";
            ASSERT_LE(h.start, h.end);
            ASSERT_LT(h.end, page.size());
            // End is inclusive: the next hit may start no earlier than one past it.
            next = h.end + 1;
        }
        const std::string out = markHits(page, hits, "ff0000");
        // Marking only adds bytes, and with no hits the page comes back unchanged.
        ASSERT_GE(out.size(), page.size());
        if (hits.empty()) {
            ASSERT_EQ(out, page);
        }
    }
}

} // namespace
