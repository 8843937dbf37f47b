// The index reader and the document table on small index files written byte by byte.
#include "search/doctable.h"
#include "search/evaluate.h"
#include "search/indexprocess.h"
#include "search/pindex.h"
#include "search/postings.h"
#include "support/testenv.h"
#include "indexbytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <climits>
#include <thread>
#include <unistd.h>

namespace {

std::vector<uint16_t> range(uint16_t from, size_t n) {
    std::vector<uint16_t> v;
    for (size_t i = 0; i < n; ++i) v.push_back(uint16_t(from + i));
    return v;
}

// The records of a block as the evaluator reads them.
std::vector<Posting> walkRecords(std::string_view block) {
    std::vector<Posting> out;
    const char* const end = block.data() + block.size();
    Record r;
    for (const char* p = block.data(); p != end && readRecord(p, end, r); p = r.end()) {
        Posting posting{r.document, {}};
        for (uint32_t i = 0; i < r.count; ++i) posting.positions.push_back(loadU16(r.positions + 2 * i));
        out.push_back(posting);
    }
    return out;
}

bool samePostings(const std::vector<Posting>& a, const std::vector<Posting>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].document != (b[i].document & 0xFFFFFF) || a[i].positions != b[i].positions) return false;
    return true;
}

TEST(Postings, ReadsShortAndLongRecordsInPlace) {
    struct Case {
        const char* what;
        std::vector<Posting> postings;
    };
    const Case cases[] = {
        {"one short record", {{5, {1, 2}}}},
        {"top byte 0xFE: a short record of 254 positions", {{7, range(0, 254)}}},
        {"top byte 0xFF: a long record of 255 positions", {{7, range(0, 255)}}},
        {"a long record may hold a few positions", {{9, {4}, true}}},
        {"one short and one long record", {{1, {3, 9}}, {2, range(10, 300)}}},
        {"the largest document number", {{0xFFFFFF, {65535}}}},
        {"a long record of 65535 positions", {{3, range(0, 65535)}}},
    };
    for (const Case& c : cases) {
        const std::string block = encodeBlock(c.postings);
        ASSERT_EQ(checkPostings(block), BlockState::Ascending) << c.what;
        Postings postings;
        PostingList buffer;
        ASSERT_TRUE(takePostings(block, postings, buffer)) << c.what;
        EXPECT_EQ(postings.bytes.data(), block.data()) << c.what << ": not copied";
        EXPECT_TRUE(postings.ascending) << c.what;
        EXPECT_TRUE(samePostings(walkRecords(postings.bytes), c.postings)) << c.what;
    }
    // A long record's first word keeps 0xFF on top: the document is what remains.
    std::string block;
    putU32(block, 0xFFABCDEF);
    putU16(block, 1);
    putU16(block, 42);
    EXPECT_TRUE(samePostings(walkRecords(block), {{0xABCDEF, {42}}}));
    EXPECT_EQ(checkPostings(encodeBlock({{2, {1}}, {2, {5}}})), BlockState::Unordered);
    EXPECT_EQ(checkPostings(encodeBlock({{3, {1}}, {2, {5}}})), BlockState::Unordered);
}

TEST(Postings, RejectsDamagedBlocks) {
    const std::string good = encodeBlock({{1, {3, 9}}, {2, range(10, 300)}});
    struct Case {
        const char* what;
        std::string block;
    };
    const Case cases[] = {
        {"count runs past the block", good.substr(0, good.size() - 2)},
        {"long record header cut after its first word", good.substr(0, 8 + 4)},
        {"long record header cut inside its count", good.substr(0, 8 + 5)},
        {"stray bytes after the last record", good + std::string(3, '\0')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkPostings(c.block), BlockState::Damaged) << c.what;
        Postings postings{good, true};
        PostingList buffer;
        EXPECT_FALSE(takePostings(c.block, postings, buffer)) << c.what;
        EXPECT_TRUE(postings.empty()) << c.what;
    }
    Postings empty;
    PostingList buffer;
    EXPECT_TRUE(takePostings("", empty, buffer));
    EXPECT_TRUE(empty.empty());
}

TEST(Postings, RecordsWithoutPositionsAreLeftOut) {
    // Documents 2 and 4 hold the term without a position: only those records go.
    const std::string before = encodeBlock({{1, {3}}});
    const std::string after = encodeBlock({{5, {7, 8}}, {6, range(10, 300)}});
    std::string zeroShort = before, zeroLong = before, both;
    putU32(zeroShort, 2);
    putU32(zeroLong, 0xFF000004);
    putU16(zeroLong, 0);
    putU32(both, 2);
    putU32(both, 0xFF000004);
    putU16(both, 0);
    std::string outOfOrder;
    putU32(outOfOrder, 9); // an empty record out of order does not make the rest unordered
    outOfOrder += after;
    struct Case {
        const char* what;
        std::string block;
        std::vector<Posting> kept;
    };
    const Case cases[] = {
        {"a short record without positions", zeroShort + after, {{1, {3}}, {5, {7, 8}}, {6, range(10, 300)}}},
        {"a long record without positions", zeroLong + after, {{1, {3}}, {5, {7, 8}}, {6, range(10, 300)}}},
        {"only records without positions", both, {}},
        {"the last record without positions", before + both, {{1, {3}}}},
        {"an empty record out of order", before + outOfOrder, {{1, {3}}, {5, {7, 8}}, {6, range(10, 300)}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkPostings(c.block), BlockState::EmptyRecords) << c.what;
        Postings postings;
        PostingList buffer;
        ASSERT_TRUE(takePostings(c.block, postings, buffer)) << c.what;
        EXPECT_EQ(postings.bytes, encodeBlock(c.kept)) << c.what;
        EXPECT_TRUE(postings.ascending) << c.what;
    }
}

class IndexFilesTest : public ::testing::Test {
protected:
    std::string base() const { return dir.path() + "/index"; }
    void write(const IndexFiles& f) const {
        dir.write("index.dat", f.dat);
        dir.write("index.ind", f.ind);
    }
    TempDir dir;
};

TEST_F(IndexFilesTest, LooksUpKeysInSignedOrder) {
    const std::map<int32_t, std::vector<Posting>> terms = {
        {INT_MIN + 1, {{1, {1}}}}, {-5, {{2, {2}}}}, {3, {{3, {3}}}}, {1000000, {{4, {4, 5}}}}};
    IndexFiles f = buildIndex(terms);
    f.dat += std::string(11, '\x7f'); // a remainder shorter than an entry is not an entry
    write(f);
    PIndex index(base());
    ASSERT_TRUE(index.ok());
    EXPECT_EQ(index.termCount(), 4u);
    PostingList buffer;
    for (const auto& [key, postings] : terms) {
        Postings found;
        EXPECT_EQ(index.lookup(key, found, buffer), PIndex::Lookup::Found) << key;
        EXPECT_EQ(found.bytes, encodeBlock(postings)) << key;
    }
    for (int32_t absent : {INT_MIN, -6, 0, 4, 999999, 1000001, INT_MAX}) {
        Postings found{"x", true};
        EXPECT_EQ(index.lookup(absent, found, buffer), PIndex::Lookup::Absent) << absent;
        EXPECT_TRUE(found.empty());
    }
}

TEST_F(IndexFilesTest, MissingOrEmptyFiles) {
    const IndexFiles f = buildIndex({{10, {{1, {1}}}}});
    {
        dir.write("index.dat", f.dat); // postings file missing
        EXPECT_FALSE(PIndex(base()).ok());
        const QueryOutcome q = evaluateQuery(std::vector<int32_t>{10}, base());
        EXPECT_EQ(q.error, 2);
        EXPECT_TRUE(q.documents.empty());
    }
    {
        TempDir other;
        other.write("index.ind", f.ind); // term table missing
        EXPECT_FALSE(PIndex(other.path() + "/index").ok());
        EXPECT_EQ(evaluateQuery(std::vector<int32_t>{10}, other.path() + "/index").error, 2);
    }
    {
        dir.write("index.ind", f.ind);
        dir.write("index.dat", ""); // a term table of 0 bytes holds no term
        PIndex index(base());
        ASSERT_TRUE(index.ok());
        EXPECT_EQ(index.termCount(), 0u);
        Postings found;
        PostingList buffer;
        EXPECT_EQ(index.lookup(10, found, buffer), PIndex::Lookup::Absent);
        const QueryOutcome q = evaluateQuery(std::vector<int32_t>{10}, base());
        EXPECT_EQ(q.error, 0);
        EXPECT_TRUE(q.documents.empty());
    }
}

TEST_F(IndexFilesTest, DamagedEntriesGiveNoDocuments) {
    // Term 1 stays good in every case, so a document list of {7} shows that the index is read.
    const std::vector<Posting> good = {{7, {1, 2}}};
    const std::vector<Posting> other = {{7, {3}}, {8, range(0, 300)}};
    const IndexFiles f = buildIndex({{1, good}, {2, other}});
    write(f);
    ASSERT_EQ(evaluateQuery(std::vector<int32_t>{1, 2}, base()).documents, std::vector<int32_t>{7});

    const int32_t otherOffset = int32_t(encodeBlock(good).size());
    const int32_t otherLength = int32_t(encodeBlock(other).size());
    struct Case {
        const char* what;
        std::string dat;
        std::string ind;
    };
    const Case cases[] = {
        {"postings file cut inside the second block", f.dat, f.ind.substr(0, f.ind.size() - 5)},
        {"entry whose offset + length runs past the file",
         f.dat.substr(0, 12) + termEntry(2, otherOffset, otherLength + 1), f.ind},
        {"entry whose offset lies past the file",
         f.dat.substr(0, 12) + termEntry(2, int32_t(f.ind.size()) + 100, 4), f.ind},
        {"entry with a negative offset", f.dat.substr(0, 12) + termEntry(2, -4, 8), f.ind},
        {"entry with a negative length", f.dat.substr(0, 12) + termEntry(2, otherOffset, -1), f.ind},
        {"entry whose length ends inside a record (count runs past the block)",
         f.dat.substr(0, 12) + termEntry(2, otherOffset, otherLength - 2), f.ind},
        {"entry covering the next term's bytes too", termEntry(1, 0, otherOffset + 3) + f.dat.substr(12),
         f.ind},
    };
    for (const Case& c : cases) {
        dir.write("index.dat", c.dat);
        dir.write("index.ind", c.ind);
        const QueryOutcome q = evaluateQuery(std::vector<int32_t>{1, 2}, base());
        EXPECT_EQ(q.error, 0) << c.what;
        EXPECT_TRUE(q.documents.empty()) << c.what;
        EXPECT_EQ(q.damagedTerms, 1) << c.what;
    }
}

TEST_F(IndexFilesTest, TermWithAnEmptyRecordIsFoundInItsOtherDocuments) {
    std::string block;
    putU32(block, 3); // document 3 without a position
    block += encodeBlock({{7, {3}}});
    IndexFiles f = buildIndex({{1, {{3, {1}}, {7, {1, 2}}}}});
    f.dat += termEntry(2, int32_t(f.ind.size()), int32_t(block.size()));
    f.ind += block;
    write(f);
    const QueryOutcome q = evaluateQuery(std::vector<int32_t>{1, 2}, base());
    EXPECT_EQ(q.damagedTerms, 0);
    EXPECT_EQ(q.documents, std::vector<int32_t>{7});
}

TEST_F(IndexFilesTest, PostingsFileCutOrReplacedWhileOpen) {
    const std::vector<Posting> first = {{7, {1, 2}}};
    // Pages long: a read past the end of the cut file would reach whole pages beyond it.
    const std::vector<Posting> second = {{7, {3}}, {8, range(0, 6000)}};
    const IndexFiles f = buildIndex({{1, first}, {2, second}});
    write(f);
    // Files written this moment are opened again for every query: their times could not tell a
    // second write within the same tick. Older files keep their index open.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const std::shared_ptr<const PIndex> kept = PIndex::open(base());
    ASSERT_TRUE(kept->ok());
    EXPECT_EQ(PIndex::open(base()), kept);
    EXPECT_EQ(evaluateQuery(std::vector<int32_t>{1, 2}, base()).documents, std::vector<int32_t>{7});

    // Cut in place while mapped: the pages past the new end are never read, the blocks still in
    // the file are.
    const std::string ind = dir.file("index.ind");
    ASSERT_EQ(::truncate(ind.c_str(), off_t(encodeBlock(first).size() + 3)), 0);
    Postings found;
    PostingList buffer;
    EXPECT_EQ(kept->lookup(2, found, buffer), PIndex::Lookup::Damaged);
    EXPECT_EQ(kept->lookup(1, found, buffer), PIndex::Lookup::Found);
    EXPECT_EQ(found.bytes, encodeBlock(first));
    // A query reads every term with the size its opening found.
    EXPECT_EQ(evaluateQuery(std::vector<int32_t>{1, 2}, base()).damagedTerms, 1);
    ASSERT_EQ(::truncate(ind.c_str(), 0), 0);
    EXPECT_EQ(kept->lookup(1, found, buffer), PIndex::Lookup::Damaged);
    EXPECT_NE(PIndex::open(base()), kept);
    EXPECT_EQ(evaluateQuery(std::vector<int32_t>{1}, base()).damagedTerms, 1);

    // Written anew: the next query reads the new files.
    const IndexFiles g = buildIndex({{1, {{9, {4}}}}});
    write(g);
    EXPECT_EQ(evaluateQuery(std::vector<int32_t>{1}, base()).documents, std::vector<int32_t>{9});
}

// The evaluator reads its postings in place from the mapping: a file cut while a query reads it
// must not end the process. What the query read is then not the index, and it says so.
TEST_F(IndexFilesTest, PostingsCutUnderAQuery) {
    const std::vector<Posting> many = {{7, range(0, 6000)}, {8, range(0, 6000)}}; // several pages
    write(buildIndex({{1, many}, {2, many}}));
    const int32_t terms[] = {1, 2};
    IndexProcess process(2);
    ASSERT_EQ(process.load(terms, base()), IndexProcess::kLoaded);
    ASSERT_EQ(::truncate(dir.file("index.ind").c_str(), 0), 0);
    process.run();
    EXPECT_TRUE(process.indexChanged());
    // The next query reads the files as they are now.
    const QueryOutcome after = evaluateQuery(terms, base());
    EXPECT_EQ(after.damagedTerms, 2);
    EXPECT_TRUE(after.documents.empty());
}

// Queries while another program cuts the postings file and writes it again: never a crash.
TEST_F(IndexFilesTest, QueriesWhileThePostingsFileIsCutAndWritten) {
    std::vector<Posting> many;
    for (uint32_t d = 1; d <= 400; ++d) many.push_back({d, range(uint16_t(d % 7), 40)});
    const IndexFiles f = buildIndex({{1, many}, {2, many}});
    write(f);
    const int32_t terms[] = {1, 2};
    const std::vector<int32_t> all = evaluateQuery(terms, base()).documents;
    ASSERT_EQ(all.size(), 200u);
    std::atomic<bool> done{false};
    std::thread cutter([&] {
        const std::string ind = dir.file("index.ind");
        for (int i = 0; !done; ++i) {
            ASSERT_EQ(::truncate(ind.c_str(), off_t(i % 3 == 0 ? 0 : f.ind.size() / 2)), 0);
            dir.write("index.ind", f.ind); // in place: the same file, written again
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    // A change the file's times cannot tell (a cut and a write within one tick of the clock) can
    // go unnoticed, so an answer is only held to be well-formed.
    for (int i = 0; i < 300; ++i) {
        const QueryOutcome q = evaluateQuery(terms, base());
        ASSERT_LE(q.documents.size(), 200u);
        for (int32_t d : q.documents) ASSERT_TRUE(d >= 1 && d <= 400) << d;
    }
    done = true;
    cutter.join();
    EXPECT_EQ(evaluateQuery(terms, base()).documents, all);
}

TEST_F(IndexFilesTest, TermTableCutWhileOpen) {
    const IndexFiles f = buildIndex({{1, {{7, {1}}}}, {2, {{7, {2}}}}});
    write(f);
    const PIndex index(base());
    ASSERT_TRUE(index.ok());
    Postings found;
    PostingList buffer;
    const std::string dat = dir.file("index.dat");
    // Cut inside the second entry: the first is still read, the second is gone.
    ASSERT_EQ(::truncate(dat.c_str(), off_t(PIndex::kEntrySize + 5)), 0);
    EXPECT_EQ(index.lookup(1, found, buffer), PIndex::Lookup::Found);
    EXPECT_EQ(index.lookup(2, found, buffer), PIndex::Lookup::Absent);
    // Cut to nothing: its one page is past the end of the file and must not be read.
    ASSERT_EQ(::truncate(dat.c_str(), 0), 0);
    EXPECT_EQ(index.lookup(1, found, buffer), PIndex::Lookup::Absent);
    EXPECT_TRUE(found.empty());
}

TEST(DocumentTable, NamesAndTitles) {
    TempDir dir;
    const IndexFiles f =
        buildDocumentTable({{"tree/a.htm", "Первая"}, {"tree/b.htm", ""}, {std::string(255, 'n'), std::string(255, 't')}});
    dir.write("files.dat", f.dat);
    dir.write("files.ind", f.ind);
    DocumentTable table;
    ASSERT_TRUE(table.open(dir.path() + "/"));
    EXPECT_EQ(table.recordCount(), 4u);
    DocumentEntry e;
    ASSERT_TRUE(table.entry(1, e));
    EXPECT_EQ(e.pageName, "tree/a.htm");
    EXPECT_EQ(e.title, "Первая");
    ASSERT_TRUE(table.entry(2, e));
    EXPECT_EQ(e.title, "");
    ASSERT_TRUE(table.entry(3, e));
    EXPECT_EQ(e.pageName.size(), 255u);
    EXPECT_EQ(e.title.size(), 255u);
    for (int32_t d : {0, 4, -1, INT_MAX}) EXPECT_FALSE(table.entry(d, e)) << d;
}

TEST(DocumentTable, DamagedTables) {
    const IndexFiles f = buildDocumentTable({{"a.htm", "A"}, {"b.htm", "B"}});
    struct Case {
        const char* what;
        std::string dat;
        std::string ind;
        int32_t document;
    };
    std::string pastEnd = f.dat;
    pastEnd[12] = 100; // record 2's offset beyond files.ind
    std::string longTitle = f.dat;
    longTitle[17] = 3; // record 2's title runs past the end of files.ind
    const Case cases[] = {
        {"record cut short at the end of files.dat", f.dat.substr(0, 16), f.ind, 2},
        {"offset past files.ind", pastEnd, f.ind, 2},
        {"strings running past files.ind", longTitle, f.ind, 2},
        {"files.ind empty", f.dat, "", 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("files.dat", c.dat);
        dir.write("files.ind", c.ind);
        DocumentTable table;
        ASSERT_TRUE(table.open(dir.path() + "/")) << c.what;
        DocumentEntry e;
        EXPECT_FALSE(table.entry(c.document, e)) << c.what;
    }
    TempDir dir;
    dir.write("files.dat", f.dat);
    DocumentTable table;
    EXPECT_FALSE(table.open(dir.path() + "/")) << "files.ind missing";
}

} // namespace
