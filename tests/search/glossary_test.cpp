// The dictionary reader on damaged files: every count and index is cut to what the files hold.
#include "platform/paths.h"
#include "search/glossary.h"
#include "support/testenv.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Copies the value's bytes as the host stores them, so the test files match what the reader
// expects on this machine.
std::string i32(int32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// The text ends at a "$" and is followed by two 4-byte ints, the count and the first index. For
// example, record("BC", 1, 2) is "BC$" plus 8 bytes.
std::string record(const std::string& text, int32_t count, int32_t first) {
    return text + "$" + i32(count) + i32(first);
}

// The .ind file is a flat array of 4-byte document numbers, and an entry's first index and count
// select a slice of it.
std::string ind(std::initializer_list<int32_t> docs) {
    std::string s;
    for (int32_t d : docs)
        s += i32(d);
    return s;
}

struct Loaded {
    bool ok;
    Glossary g;
    std::vector<std::string> texts;
    std::vector<std::vector<int32_t>> docs;
};

// Collects each entry's text and documents into plain vectors, so a case can compare them whole,
// including entries the reader kept after it cut their counts.
Loaded load(const TempDir& dir) {
    Loaded r;
    r.ok = loadGlossary(readerPath(dir.path(), true), "gloss", r.g);
    for (size_t i = 0; i < r.g.entries.size(); ++i) {
        r.texts.push_back(r.g.entries[i].text);
        const auto d = r.g.documentsOf(i);
        r.docs.emplace_back(d.begin(), d.end());
    }
    return r;
}

using Docs = std::vector<std::vector<int32_t>>;
using Texts = std::vector<std::string>;

} // namespace

TEST(Glossary, GoodAndDamagedFiles) {
    struct Case {
        const char* what;
        std::string dat;
        std::string ind; // "-" for a missing file
        Texts texts;
        Docs docs;
    };
    // Indices 0, 1 and 2 hold documents 0, 2 and 5. For example, first 1 with count 50 is cut to
    // indices 1..2, which gives {2, 5}.
    const std::string three = ind({0, 2, 5});
    const Case cases[] = {
        {"good pair",
         i32(2) + record("A", 2, 0) + record("BC", 1, 2),
         three,
         {"A", "BC"},
         {{0, 2}, {5}}},
        {"header count is ignored", i32(99) + record("A", 1, 1), three, {"A"}, {{2}}},
        {"count past the end is cut", i32(1) + record("A", 50, 1), three, {"A"}, {{2, 5}}},
        {"first index past the end",
         i32(1) + record("A", 1, 3) + record("B", 1, 2),
         three,
         {"A", "B"},
         {{}, {5}}},
        {"huge and negative values",
         i32(3) + record("A", 0x7fffffff, 0x7fffffff) + record("B", -1, 0) + record("C", 2, -5),
         three,
         {"A", "B", "C"},
         {{}, {}, {}}},
        {"a record without \"$\" ends the walk",
         i32(2) + record("A", 1, 0) + "TAIL",
         three,
         {"A"},
         {{0}}},
        {"a record cut short ends the walk",
         i32(2) + record("A", 1, 0) + "B$" + i32(1) + "xx",
         three,
         {"A"},
         {{0}}},
        {"a ragged .ind tail is no entry",
         i32(1) + record("A", 9, 0),
         three + "ab",
         {"A"},
         {{0, 2, 5}}},
        {"missing .ind: entries without documents", i32(1) + record("A", 1, 0), "-", {"A"}, {{}}},
        {"header only", i32(0), three, {}, {}},
        {"shorter than the header", "ab", three, {}, {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("gloss.dat", c.dat);
        // A "-" leaves gloss.ind unwritten, so the reader sees it missing.
        if (c.ind != "-") dir.write("gloss.ind", c.ind);
        const Loaded r = load(dir);
        EXPECT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.texts, c.texts) << c.what;
        EXPECT_EQ(r.docs, c.docs) << c.what;
    }
}

TEST(Glossary, MissingDatIsRefused) {
    TempDir dir;
    dir.write("gloss.ind", ind({1}));
    Glossary g;
    // This stale entry shows that a refused load empties the glossary rather than keeping what was
    // there.
    g.entries.push_back({"OLD", 1, 0});
    EXPECT_FALSE(loadGlossary(readerPath(dir.path(), true), "gloss", g));
    EXPECT_TRUE(g.entries.empty());
    EXPECT_TRUE(g.documentsOf(0).empty());
}
