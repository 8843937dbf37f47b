#include "search/glossary.h"

#include "platform/paths.h"

#include <cstring>

namespace {

int32_t int32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return static_cast<int32_t>(v);
}

} // namespace

std::span<const int32_t> Glossary::documentsOf(size_t i) const {
    if (i >= entries.size()) return {};
    const GlossEntry& e = entries[i];
    if (e.count <= 0 || e.first < 0 || size_t(e.first) >= documentIndex.size()) return {};
    const size_t n = std::min(size_t(e.count), documentIndex.size() - size_t(e.first));
    return std::span<const int32_t>(documentIndex).subspan(size_t(e.first), n);
}

bool loadGlossary(const std::string& base1251, const std::string& name, Glossary& out) {
    out = {};
    std::string prefix = base1251;
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
    std::string dat;
    if (!readFile(prefix + name + ".dat", dat)) return false;
    for (size_t pos = 4; pos < dat.size();) {
        const size_t dollar = dat.find('$', pos);
        if (dollar == std::string::npos || dat.size() - dollar - 1 < 8) break;
        GlossEntry e;
        e.text = dat.substr(pos, dollar - pos);
        e.count = int32At(dat, dollar + 1);
        e.first = int32At(dat, dollar + 5);
        out.entries.push_back(std::move(e));
        pos = dollar + 9;
    }
    std::string ind;
    if (readFile(prefix + name + ".ind", ind)) {
        out.documentIndex.resize(ind.size() / 4);
        for (size_t i = 0; i < out.documentIndex.size(); ++i)
            out.documentIndex[i] = int32At(ind, i * 4);
    }
    return true;
}
