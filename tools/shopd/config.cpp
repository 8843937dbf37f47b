/*
 * Reads shopd's settings file line by line into a ShopConfig. readConfigFile skips blank lines and
 * '#' comments, splits each line at its first '=' and passes the trimmed key and value to
 * applySetting, which checks the value's form and range and stores it. Settings the file does not
 * name keep the values config already held.
 */
#include "config.h"

#include <climits>
#include <fstream>

namespace shopd {
namespace {

std::string trimmed(const std::string& s) {
    // CR is trimmed too, so files with CRLF line ends read the same.
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

bool number(const std::string& v, long long lo, long long hi, long long& out) {
    // Digits only, so no sign and no negative values; at most 12 digits keep stoll far from
    // overflow.
    if (v.empty() || v.size() > 12 || v.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoll(v);
    return out >= lo && out <= hi;
}

bool yesNo(const std::string& v, bool& out) {
    // Four spellings each for true and false; anything else, including other letter case, is bad.
    if (v == "yes" || v == "true" || v == "on" || v == "1")
        out = true;
    else if (v == "no" || v == "false" || v == "off" || v == "0")
        out = false;
    else
        return false;
    return true;
}

} // namespace

// True only for the two keys that applySetting reads with yesNo.
bool isSwitch(const std::string& key) {
    return key == "guard_downloads" || key == "trust_forwarded_for";
}

bool applySetting(ShopConfig& c, const std::string& key, const std::string& value,
                  std::string& error) {
    ServerOptions& s = c.server;
    long long n = 0;
    bool flag = false;
    const auto bad = [&] {
        error = "bad value for " + key + ": " + value;
        return false;
    };
    // Path and text settings are stored as given, an empty value included.
    if (key == "db") {
        c.db = value;
    } else if (key == "pg") {
        c.pg = value;
    } else if (key == "demo") {
        c.demo = value;
    } else if (key == "folder") {
        s.folder = value;
    } else if (key == "bookmake") {
        c.tools.bookmake = value;
    } else if (key == "samples") {
        c.tools.samples = value;
    } else if (key == "access_log") {
        s.accessLog = value;
    } else if (key == "address") {
        // address is the one text setting that may not be empty.
        if (value.empty()) return bad();
        s.address = value;
    } else if (key == "port") {
        if (!number(value, 0, 65535, n)) return bad();
        s.port = int(n);
    } else if (key == "threads") {
        if (!number(value, 1, 1024, n)) return bad();
        s.threads = int(n);
    } else if (key == "pool") {
        if (!number(value, 0, 1024, n)) return bad();
        c.poolSize = int(n);
    } else if (key == "head_deadline_ms") {
        // The deadline runs from 100 ms to 600000 ms.
        if (!number(value, 100, 600000, n)) return bad();
        s.headDeadlineMs = int(n);
    } else if (key == "head_bytes") {
        // 1 << 20 is 1048576 bytes.
        if (!number(value, 1024, 1 << 20, n)) return bad();
        s.headBytes = size_t(n);
    } else if (key == "head_lines") {
        if (!number(value, 2, 10000, n)) return bad();
        s.headLines = size_t(n);
    } else if (key == "body_bytes") {
        if (!number(value, 0, 1 << 20, n)) return bad();
        s.bodyBytes = size_t(n);
    } else if (key == "connections_per_client") {
        if (!number(value, 0, 100000, n)) return bad();
        s.connectionsPerClient = int(n);
    } else if (key == "guard_downloads") {
        if (!yesNo(value, flag)) return bad();
        c.guardDownloads = flag;
    } else if (key == "trust_forwarded_for") {
        if (!yesNo(value, flag)) return bad();
        s.trustForwardedFor = flag;
    } else {
        error = "unknown setting " + key;
        return false;
    }
    return true;
}

bool readConfigFile(ShopConfig& config, const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    std::string line;
    // Numbering starts at 1 and counts skipped lines too, so the reported number matches the file.
    for (int number = 1; std::getline(in, line); ++number) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = file + ":" + std::to_string(number) + ": no \"=\"";
            return false;
        }
        // Settings apply in file order; a key given twice keeps its last value, and settings
        // before a bad line stay applied to config.
        if (!applySetting(config, trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)),
                          error)) {
            error = file + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}

} // namespace shopd
