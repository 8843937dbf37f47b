// INI files ("ebook.ini", "fonts.ini") as the profile functions read and write them.
// Input: NUL-separated: the file, a section, a key, a value. A value written is read back, and
// writing never loses another key of the section.
#include "platform/profile.h"
#include "platform/text.h"
#include "split.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string trimmedLower(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\v' || s.front() == '\f'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\v' || s.back() == '\f'))
        s.remove_suffix(1);
    return lowerCp1251(s);
}

bool sameKey(const std::string& a, const std::string& b) {
    return trimmedLower(a) == trimmedLower(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-ini-" + std::to_string(::getpid()) +
               ".ini";
    }();
    const auto parts = splitParts(data, size, 4);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(parts[0].data(), std::streamsize(parts[0].size()));
    TIniFile ini(path);
    const std::string section(parts[1]), key(parts[2]), value(parts[3]);
    const std::vector<std::string> names = ini.ReadSection(section);
    std::vector<std::string> before;
    for (const std::string& n : names)
        before.push_back(ini.ReadString(section, n, "\x01"));
    ini.SectionExists(section);
    ini.ReadInteger(section, key, 7);

    const bool plain = !value.empty() && value.find_first_of(" \t\v\f\"'") == std::string::npos;
    if (ini.WriteString(section, key, value) && plain)
        require(ini.ReadString(section, key, "\x01") == value);
    for (size_t i = 0; i < names.size(); ++i) {
        if (sameKey(names[i], key)) continue; // the key written
        require(ini.ReadString(section, names[i], "\x01") == before[i]);
    }
    ini.DeleteKey(section, key);
    ini.EraseSection(section);
    ::unlink(path.c_str());
    return 0;
}
