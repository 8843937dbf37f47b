/*
 * Builds the default source paths, builds the tables from those files, and keeps one process-wide
 * table. loadMorphTable reads all five files before parsing any. It then parses the affixes, the
 * supplement with its frequency list and the lemma number overrides, and builds the tables,
 * stopping at the first error with that file's path in front. shared() runs the cached load once,
 * and both morphShared and morphLoadError go through it, so whichever is called first starts the
 * load.
 */
#include "platform/morph_load.h"

#include "platform/morph_cache.h"
#include "platform/paths.h"

#include <cstdlib>
#include <mutex>

#ifndef EBOOK_DATA_DIR
#define EBOOK_DATA_DIR "data"
#endif

namespace {

// An unset variable and one set to an empty string both give the fallback.
std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

} // namespace

MorphSources morphDefaultSources() {
    MorphSources s;
    const std::string dict = envOr("EBOOK_HUNSPELL_DIR", "/usr/share/hunspell");
    const std::string data = envOr("EBOOK_DATA_DIR", EBOOK_DATA_DIR);
    s.affPath = dict + "/ru_RU.aff";
    s.dicPath = dict + "/ru_RU.dic";
    s.supplementPath = data + "/morph/supplement.txt";
    s.overridesPath = data + "/morph/overrides.txt";
    s.frequencyPath = data + "/morph/frequency.txt";
    return s;
}

std::string loadMorphTable(const MorphSources& src, MorphTable& out,
                           const MorphBuildOptions& options) {
    std::string aff, dic, sup, ovr, frq;
    // Each file is read whole into its string; the first unreadable one ends the load before
    // anything is parsed.
    for (auto [path, bytes] : {std::pair{&src.affPath, &aff},
                               {&src.dicPath, &dic},
                               {&src.supplementPath, &sup},
                               {&src.overridesPath, &ovr},
                               {&src.frequencyPath, &frq}})
        if (!readNativeFile(*path, *bytes)) return *path + ": cannot be read";
    AffixSet affix;
    if (std::string e = affix.parse(aff); !e.empty()) return src.affPath + ": " + e;
    Supplement supplement;
    if (std::string e = supplement.parse(sup); !e.empty()) return src.supplementPath + ": " + e;
    // The frequency list goes into the same Supplement, after the supplement's own entries.
    if (std::string e = supplement.parseFrequency(frq); !e.empty())
        return src.frequencyPath + ": " + e;
    LemmaNumbers numbers;
    if (std::string e = numbers.parse(ovr); !e.empty()) return src.overridesPath + ": " + e;
    if (std::string e = buildMorphTable(affix, dic, supplement, numbers, out, options); !e.empty())
        return "building the tables: " + e;
    return {};
}

namespace {

struct Shared {
    std::once_flag once;
    MorphTable table;
    std::string error;
    bool ok = false;
};

Shared& shared() {
    static Shared s;
    // call_once runs this once even when threads arrive together; the others wait until it is
    // done. On failure the table is reset so that no partly built table stays behind.
    std::call_once(s.once, [] {
        s.error = loadMorphTableCached(morphDefaultSources(), morphCacheFolder(), s.table);
        s.ok = s.error.empty();
        if (!s.ok) s.table = MorphTable();
    });
    return s;
}

} // namespace

const MorphTable* morphShared() {
    Shared& s = shared();
    // A failed load gives null on every call; the message stays readable through morphLoadError.
    return s.ok ? &s.table : nullptr;
}

const std::string& morphLoadError() { return shared().error; }
