// The set-up the window benchmarks share: a working folder (argv[1] or a fresh temporary one)
// holding the registry and data roots, the offscreen platform unless a display is asked for, and
// message boxes printed instead of shown.
#pragma once

#include "platform/messages.h"
#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline std::filesystem::path setUpBenchEnvironment(int argc, char** argv, const char* name) {
    namespace fs = std::filesystem;
    const fs::path root =
        argc > 1 ? fs::path(argv[1])
                 : fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    fs::create_directories(root / "env");
    for (const char* v : {"EBOOK_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        setenv(v, (root / "env").c_str(), 1);
    setenv("EBOOK_DRIVE_ROOT", (root / "env").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setMessageHook([](const MessageRecord& m) {
        std::fprintf(stderr, "message: %s\n", cp1251ToUtf8(m.text).c_str());
        return int(IDCANCEL);
    });
    return root;
}
