// The registry files: any "machine.reg" is read without harm, and a value written under any key
// reads back.
// Input: NUL-separated: the file, a key path, a value name, a value.
#include "platform/registry.h"
#include "split.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string d =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-reg-" + std::to_string(::getpid());
        std::filesystem::create_directories(d);
        ::setenv("EBOOK_REGISTRY_DIR", d.c_str(), 1);
        return d;
    }();
    const auto parts = splitParts(data, size, 4);
    std::ofstream(dir + "/machine.reg", std::ios::binary | std::ios::trunc)
        .write(parts[0].data(), std::streamsize(parts[0].size()));
    const std::string key(parts[1]), name(parts[2]), value(parts[3]);
    TRegistry r(HKEY_LOCAL_MACHINE);
    if (r.OpenKeyReadOnly(key)) {
        for (const std::string& n : r.GetValueNames()) {
            r.ReadString(n);
            r.ReadInteger(n);
        }
        r.GetKeyNames();
    }
    r.KeyExists(key);
    if (r.OpenKey(key, true) && r.WriteString(name, value)) {
        TRegistry again(HKEY_LOCAL_MACHINE);
        require(again.OpenKeyReadOnly(key));
        require(again.ReadString(name) == value);
    }
    return 0;
}
