// The inputs of the fuzz targets are NUL-separated parts, so that seeds are plain files joined
// with NUL bytes (scripts/fuzz.sh makes them from the sample books).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline std::vector<std::string_view> splitParts(const uint8_t* data, size_t size, size_t parts) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> out;
    while (out.size() + 1 < parts) {
        const size_t nul = rest.find('\0');
        if (nul == std::string_view::npos) break;
        out.push_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    out.push_back(rest);
    out.resize(parts);
    return out;
}

// A property of the code under test does not hold: libFuzzer reports it as a crash.
inline void require(bool holds) {
    if (!holds) __builtin_trap();
}
