// The shop settings and their file "connect.ini": a 16-byte proxy host, a 32-bit little-endian
// port, a use-proxy byte, then e-mail "$$" proxy user "$$" proxy password with every byte
// complemented. The shop password is never in the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ShopSettings {
    std::string email;    // Windows-1251
    std::string password; // memory only
    std::string proxyHost;
    int32_t proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    bool useProxy = false;
};

// The reader looks at no more of the file than this.
inline constexpr size_t kConnectIniMax = 1024;

// The file's bytes for the settings (the password left out). A host longer than 16 bytes is cut
// to its first 16; the reader keeps 15 of them.
std::string connectIniBytes(const ShopSettings& s);

// Fills everything but the password from the file's bytes (at most kConnectIniMax are looked at).
// Fields beyond a short file are zero or empty; a missing separator leaves the texts after it
// empty.
void readConnectIni(std::string_view bytes, ShopSettings& s);
