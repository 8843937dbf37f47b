// shopd's settings: from a configuration file of "key = value" lines and from options, which
// name the same keys ("--head-deadline-ms 5000" is "head_deadline_ms = 5000").
#pragma once

#include "demo.h"
#include "server.h"

#include <optional>
#include <string>

namespace shopd {

struct ShopConfig {
    std::string db;     // SQLite store file
    std::string pg;     // PostgreSQL connection text (libpq form); wins over db
    std::string demo;   // demo folder: seeded once, then served
    int poolSize = 0;   // store connections kept open; 0: one per thread
    DemoTools tools;
    ServerOptions server;
    std::optional<bool> guardDownloads; // unset: on in the demo, off otherwise
};

// Applies one setting; false with the reason in error for an unknown key or a bad value.
bool applySetting(ShopConfig& config, const std::string& key, const std::string& value,
                  std::string& error);
// Reads a configuration file: blank lines and lines starting with "#" are skipped.
bool readConfigFile(ShopConfig& config, const std::string& file, std::string& error);
// Whether the key is a switch (an option without a value; "yes" or "no" in the file).
bool isSwitch(const std::string& key);

} // namespace shopd
