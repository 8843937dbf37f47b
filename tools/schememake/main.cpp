// schememake build DESCRIPTION OUT.sch [--pictures DIR]
//   Builds a scheme file from a text description; pictures are read from DIR (default: the
//   description's folder).
// schememake dump IN.sch DIR
//   Writes DIR/scheme.txt and the scheme's pictures; "build DIR/scheme.txt" gives the same bytes.
// schememake check IN.sch
//   Reads a scheme file the way the reader does and says what is wrong with it.
#include "description.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// A failed build never leaves half a scheme behind, and a pipe named as a picture is refused.
bool readAll(const fs::path& p, std::string& bytes) {
    return readNativeFile(p.string(), bytes);
}

bool writeAll(const fs::path& p, const std::string& bytes) {
    return writeNativeFileAtomic(p.string(), bytes);
}

int usage() {
    std::cerr << "usage: schememake build DESCRIPTION OUT.sch [--pictures DIR]\n"
                 "       schememake dump IN.sch DIR\n"
                 "       schememake check IN.sch\n";
    return 2;
}

int build(const fs::path& description, const fs::path& out, fs::path pictures) {
    std::string text;
    if (!readAll(description, text)) {
        std::cerr << "schememake: cannot read " << description << "\n";
        return 1;
    }
    if (pictures.empty()) pictures = description.parent_path();
    Scheme scheme;
    std::string error;
    auto readPicture = [&](const std::string& name, std::string& bytes) {
        const fs::path rel(name);
        if (rel.is_absolute()) return false;
        return readAll(pictures / rel, bytes);
    };
    if (!parseDescription(text, readPicture, scheme, error)) {
        std::cerr << "schememake: " << description.string() << ": " << error << "\n";
        return 1;
    }
    if (!writeAll(out, writeScheme(scheme))) {
        std::cerr << "schememake: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

bool readScheme(const fs::path& in, Scheme& scheme) {
    std::string bytes;
    if (!readAll(in, bytes)) {
        std::cerr << "schememake: cannot read " << in << "\n";
        return false;
    }
    if (const SchemeStatus st = parseScheme(bytes, scheme); !st) {
        std::cerr << "schememake: " << in.string() << ": " << cp1251ToUtf8(st.message) << "\n";
        return false;
    }
    return true;
}

int dump(const fs::path& in, const fs::path& dir) {
    Scheme scheme;
    if (!readScheme(in, scheme)) return 1;
    std::error_code ec;
    fs::create_directories(dir, ec);
    bool ok = true;
    const std::string text =
        printDescription(scheme, [&](const std::string& name, const std::string& bytes) {
            ok = writeAll(dir / name, bytes) && ok;
        });
    ok = writeAll(dir / "scheme.txt", "# " + in.filename().string() + "\n" + text) && ok;
    if (!ok) std::cerr << "schememake: cannot write into " << dir << "\n";
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "build" && (argc == 4 || (argc == 6 && std::string(argv[4]) == "--pictures")))
        return build(argv[2], argv[3], argc == 6 ? fs::path(argv[5]) : fs::path());
    if (command == "dump" && argc == 4) return dump(argv[2], argv[3]);
    if (command == "check" && argc == 3) {
        Scheme scheme;
        return readScheme(argv[2], scheme) ? 0 : 1;
    }
    return usage();
}
