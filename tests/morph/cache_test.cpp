// Where the morphology layer finds its files, and the cache file of its tables: written on the
// first load, read on the next, rebuilt when damaged or when a source changes.
#include "platform/morph.h"
#include "platform/morph_cache.h"
#include "platform/text.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A small dictionary in the hunspell format with the project's two data files.
struct Sources {
    // Declared before src so the folder exists while the paths into it are set; the struct keeps
    // both alive for the whole test.
    TempDir dir;
    MorphSources src;

    Sources() {
        // One suffix rule: N turns a final а into ы, so нога/N and рука/N each give two forms and
        // ёж, with no flags, gives one.
        dir.write("dict/ru_RU.aff", "SET UTF-8\nSFX N Y 1\nSFX N а ы а\n");
        dir.write("dict/ru_RU.dic", "3\nнога/N\nрука/N\nёж\n");
        // Each data file feeds both the table and the cache key: ноженька joins нога, the override
        // sets РУКА's number to 42 and the frequency list gives РУКА a count of 7; later tests
        // edit these files to change the key.
        dir.write("data/morph/supplement.txt", "нога: ноженька\n");
        dir.write("data/morph/overrides.txt", "РУКА 42\n");
        dir.write("data/morph/frequency.txt", "РУКА 7\n");
        src.affPath = dir.file("dict/ru_RU.aff");
        src.dicPath = dir.file("dict/ru_RU.dic");
        src.supplementPath = dir.file("data/morph/supplement.txt");
        src.overridesPath = dir.file("data/morph/overrides.txt");
        src.frequencyPath = dir.file("data/morph/frequency.txt");
    }
};

class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : m_name(name) {
        // The comma operator saves the old value and marks it present, so the destructor can tell
        // an unset variable from an empty one.
        if (const char* v = std::getenv(name)) m_old = v, m_had = true;
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        // Puts back the saved value, or removes the variable if there was none before.
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Kept as a pointer, not copied; every caller passes a string literal, which outlives the
    // guard.
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// The same arrays, byte for byte.
void expectSame(const MorphTable& a, const MorphTable& b) {
    // Returns a visitor that appends each array's raw bytes (element count times element size) to
    // out; the generic parameter takes arrays of any element type.
    auto collect = [](std::vector<std::string>& out) {
        return [&out](const auto& v) {
            out.emplace_back(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
        };
    };
    std::vector<std::string> x, y;
    // Both tables go through the same visit, so the vectors line up array by array and differ even
    // when only one length differs.
    forEachMorphArray(a, collect(x));
    forEachMorphArray(b, collect(y));
    EXPECT_EQ(x, y);
}

} // namespace

TEST(MorphCache, WrittenOnceThenRead) {
    Sources s;
    const std::string cache = s.dir.file("cache");
    MorphTable built, read;
    MorphCacheOutcome outcome;
    // The empty string means success; the folder does not exist yet, so the outcome must be Built
    // and the file written.
    ASSERT_EQ(loadMorphTableCached(s.src, cache, built, &outcome), "");
    EXPECT_EQ(outcome, MorphCacheOutcome::Built);
    EXPECT_TRUE(fs::exists(morphCachePath(cache, morphCacheKey(s.src))));
    ASSERT_EQ(loadMorphTableCached(s.src, cache, read, &outcome), "");
    EXPECT_EQ(outcome, MorphCacheOutcome::Read);
    expectSame(built, read);
    // НОЖЕНЬКА comes only from the supplement, so finding it shows the read table kept the
    // supplement's data.
    EXPECT_NE(read.find(w1251("НОЖЕНЬКА")), MorphTable::kNone);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);
}

TEST(MorphCache, DamagedFileIsRebuilt) {
    Sources s;
    const std::string cache = s.dir.file("cache");
    MorphTable good;
    ASSERT_EQ(loadMorphTableCached(s.src, cache, good), "");
    const std::string path = morphCachePath(cache, morphCacheKey(s.src));
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Large enough that the fixed offsets below (12, 16, 17) fall inside the file and the
    // truncated cases cut real content.
    ASSERT_GT(bytes.size(), 200u);
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"header only", bytes.substr(0, 20)},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"last byte missing", bytes.substr(0, bytes.size() - 1)},
        {"trailing byte", bytes + "x"},
        {"byte changed", [&] {
             std::string b = bytes;
             // Flips one bit of the middle byte and leaves the size unchanged.
             b[b.size() / 2] ^= 0x20;
             return b;
         }()},
        {"other version", [&] {
             std::string b = bytes;
             b[12] ^= 1;
             return b;
         }()},
        {"array length huge", [&] {
             std::string b = bytes;
             // The key length is two little-endian bytes at 16 and 17, and the first array starts
             // after the 20-byte header and the key, rounded up to 8. With a 16-byte key: 20 + 16
             // = 36, (36 + 7) & ~7 = 40, so byte 47, the last of that 8-byte slot, is set to 0x7F.
             const size_t keyLen = size_t(uint8_t(b[16])) | size_t(uint8_t(b[17])) << 8;
             b[((20 + keyLen + 7) & ~size_t(7)) + 7] = '\x7F'; // the first array's length
             return b;
         }()},
    };
    for (const auto& c : cases) {
        {
            // trunc replaces the whole file even when the new content is shorter; the inner scope
            // closes the stream before the load reads it.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.content;
        }
        // A fresh table each case, so a rebuilt table cannot pass on data left from the previous
        // case.
        MorphTable t;
        MorphCacheOutcome outcome;
        ASSERT_EQ(loadMorphTableCached(s.src, cache, t, &outcome), "") << c.what;
        // Each damaged file must be caught and rebuilt to the same tables; the next load reading
        // it shows the rebuild wrote a valid file back at that path.
        EXPECT_EQ(outcome, MorphCacheOutcome::Rebuilt) << c.what;
        expectSame(good, t);
        ASSERT_EQ(loadMorphTableCached(s.src, cache, t, &outcome), "") << c.what;
        EXPECT_EQ(outcome, MorphCacheOutcome::Read) << c.what;
    }
}

TEST(MorphCache, ChangedSourceGetsItsOwnFile) {
    Sources s;
    const std::string cache = s.dir.file("cache");
    MorphTable t;
    MorphCacheOutcome outcome;
    ASSERT_EQ(loadMorphTableCached(s.src, cache, t, &outcome), "");
    const std::string key = morphCacheKey(s.src);
    // A change to the supplement changes the key, so the new table goes into a file of its own
    // name: the outcome is Built, not Rebuilt.
    s.dir.write("data/morph/supplement.txt", "нога: ноженька ножища\n");
    EXPECT_NE(morphCacheKey(s.src), key);
    ASSERT_EQ(loadMorphTableCached(s.src, cache, t, &outcome), "");
    EXPECT_EQ(outcome, MorphCacheOutcome::Built);
    EXPECT_NE(t.find(w1251("НОЖИЩА")), MorphTable::kNone);
    // The frequency list too: it orders the readings.
    const std::string key2 = morphCacheKey(s.src);
    // Only the key is checked here; the load after the dictionary change below covers both edits.
    s.dir.write("data/morph/frequency.txt", "РУКА 8\n");
    EXPECT_NE(morphCacheKey(s.src), key2);
    // The dictionary too: its size and time are part of the key.
    s.dir.write("dict/ru_RU.dic", "4\nнога/N\nрука/N\nёж\nуж\n");
    ASSERT_EQ(loadMorphTableCached(s.src, cache, t, &outcome), "");
    EXPECT_EQ(outcome, MorphCacheOutcome::Built);
    EXPECT_NE(t.find(w1251("УЖ")), MorphTable::kNone);
}

TEST(MorphCache, StaleFilesOfOtherKeysAreRemoved) {
    Sources s;
    const std::string cache = s.dir.file("cache");
    // Eight days and 61 minutes: the expectations show cache files and temporaries that old are
    // removed, fresh ones kept, and a file not named like the cache files kept whatever its age.
    const auto weekAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 8);
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::minutes(61);
    s.dir.write("cache/morph-0000000000000001.bin", "old");
    s.dir.write("cache/morph-0000000000000002.bin", "recent");
    s.dir.write("cache/morph-0000000000000003.bin.tmp77", "left by a stopped writer");
    // A temporary file just written may belong to a writer that is still running, so it has to
    // survive.
    s.dir.write("cache/morph-0000000000000004.bin.tmp78", "being written");
    s.dir.write("cache/other.bin", "not ours");
    fs::last_write_time(cache + "/morph-0000000000000001.bin", weekAgo);
    fs::last_write_time(cache + "/morph-0000000000000003.bin.tmp77", hourAgo);
    fs::last_write_time(cache + "/other.bin", weekAgo);
    MorphTable t;
    ASSERT_EQ(loadMorphTableCached(s.src, cache, t), "");
    EXPECT_FALSE(fs::exists(cache + "/morph-0000000000000001.bin"));
    EXPECT_TRUE(fs::exists(cache + "/morph-0000000000000002.bin"));
    EXPECT_FALSE(fs::exists(cache + "/morph-0000000000000003.bin.tmp77"));
    EXPECT_TRUE(fs::exists(cache + "/morph-0000000000000004.bin.tmp78"));
    EXPECT_TRUE(fs::exists(cache + "/other.bin"));
    EXPECT_TRUE(fs::exists(morphCachePath(cache, morphCacheKey(s.src))));

    // Of recent files of other keys, the three newest stay: the previous key's file and 9, 8.
    const std::string previous = morphCachePath(cache, morphCacheKey(s.src));
    // Ages after this: file 2 at 30 minutes, file i at 10 - i minutes, so 5 is 5 minutes old and 9
    // is 1 minute old. With the previous key's file written moments ago, the three newest are
    // previous, 9 and 8, and 2, 5, 6 and 7 go.
    fs::last_write_time(cache + "/morph-0000000000000002.bin",
                        fs::file_time_type::clock::now() - std::chrono::minutes(30));
    for (int i = 5; i <= 9; ++i) {
        const std::string name = "cache/morph-000000000000000" + std::to_string(i) + ".bin";
        s.dir.write(name, "recent");
        fs::last_write_time(s.dir.file(name), fs::file_time_type::clock::now() -
                                                  std::chrono::minutes(10 - i));
    }
    s.dir.write("data/morph/overrides.txt", "РУКА 43\n"); // a new key: the cache is written
    ASSERT_EQ(loadMorphTableCached(s.src, cache, t), "");
    for (int i : {2, 5, 6, 7})
        EXPECT_FALSE(fs::exists(cache + "/morph-000000000000000" + std::to_string(i) + ".bin")) << i;
    for (int i : {8, 9})
        EXPECT_TRUE(fs::exists(cache + "/morph-000000000000000" + std::to_string(i) + ".bin")) << i;
    EXPECT_TRUE(fs::exists(previous));
}

TEST(MorphCache, WorksWithoutAWritableFolderAndReportsMissingFiles) {
    Sources s;
    // A plain file named file means file/cache cannot be created as a folder; the load still
    // succeeds and builds in memory, and so does an empty folder path.
    s.dir.write("file", "x");
    MorphTable t;
    MorphCacheOutcome outcome;
    ASSERT_EQ(loadMorphTableCached(s.src, s.dir.file("file/cache"), t, &outcome), "");
    EXPECT_EQ(outcome, MorphCacheOutcome::Built);
    ASSERT_EQ(loadMorphTableCached(s.src, "", t, &outcome), "");
    EXPECT_EQ(outcome, MorphCacheOutcome::Built);

    s.src.dicPath = s.dir.file("dict/missing.dic");
    // A missing source is reported as its path followed by ": cannot be read", even with a usable
    // cache folder.
    EXPECT_EQ(loadMorphTableCached(s.src, s.dir.file("cache"), t), s.src.dicPath + ": cannot be read");
    s.dir.write("dict/ru_RU.aff", "SET UTF-8\nCOMPOUNDFLAG X\n");
    s.src.dicPath = s.dir.file("dict/ru_RU.dic");
    const std::string err = loadMorphTableCached(s.src, s.dir.file("cache"), t);
    // rfind(text, 0) == 0 checks that the error starts with the affix path, the line and the
    // unsupported directive.
    EXPECT_EQ(err.rfind(s.src.affPath + ": line 2: COMPOUNDFLAG is not supported", 0), 0u) << err;
}

TEST(MorphCache, FoldersFromTheEnvironment) {
    {
        // Each guard lives in its own block, so the variables are restored before the next block
        // sets others.
        EnvVar dict("EBOOK_HUNSPELL_DIR", "/some/dict");
        EnvVar data("EBOOK_DATA_DIR", "/some/data");
        const MorphSources s = morphDefaultSources();
        EXPECT_EQ(s.affPath, "/some/dict/ru_RU.aff");
        EXPECT_EQ(s.dicPath, "/some/dict/ru_RU.dic");
        EXPECT_EQ(s.supplementPath, "/some/data/morph/supplement.txt");
        EXPECT_EQ(s.overridesPath, "/some/data/morph/overrides.txt");
        EXPECT_EQ(s.frequencyPath, "/some/data/morph/frequency.txt");
    }
    {
        EnvVar xdg("XDG_CACHE_HOME", "/some/cache");
        // With XDG_CACHE_HOME set, the folder is talmaran under it.
        EXPECT_EQ(morphCacheFolder(), "/some/cache/talmaran");
    }
    {
        // An empty XDG_CACHE_HOME counts as unset: the folder falls back to HOME/.cache/talmaran.
        EnvVar xdg("XDG_CACHE_HOME", "");
        EnvVar home("HOME", "/some/home");
        EXPECT_EQ(morphCacheFolder(), "/some/home/.cache/talmaran");
    }
}

// The first calls of a process may come from several threads at once: the tables load once and
// every thread sees them whole.
TEST(MorphCache, SharedTablesLoadOnceForAllThreads) {
    const std::string word = w1251("КОШКАМИ");
    std::vector<std::vector<MorphLemma>> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = morphLemmas(word); });
    for (std::thread& t : threads) t.join();
    // An empty morphError after the threads means the shared load they raced on succeeded.
    ASSERT_EQ(morphError(), "");
    ASSERT_EQ(results[0].size(), 1u);
    EXPECT_EQ(cp1251ToUtf8(results[0][0].text), "КОШКА");
    for (const auto& r : results) {
        ASSERT_EQ(r.size(), 1u);
        // The same number from every thread shows they all read the same complete tables.
        EXPECT_EQ(r[0].number, results[0][0].number);
    }
}
