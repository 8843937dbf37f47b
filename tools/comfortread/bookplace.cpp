/*
 * Turns the launcher's command line into Windows-1251 texts and a start offset, and reads and
 * writes the reader's kept place in "comfort.ini" under the user folder, which readKeptPlace and
 * writeKeptPlace both find through keptPlaceFile.
 */
#include "bookplace.h"

#include "platform/profile.h"
#include "platform/text.h"

std::optional<ComfortArgs> parseComfortArgs(int argc, const char* const* argv) {
    // Exactly the program name and four arguments; argv[1] is not looked at.
    if (argc != 5) return std::nullopt;
    // Arguments arrive in the system's encoding (UTF-8); the reader's paths are Windows-1251.
    return ComfortArgs{utf8ToCp1251(argv[2]), utf8ToCp1251(argv[3]), utf8ToCp1251(argv[4])};
}

std::optional<long long> tokenOffset(std::string_view token, long long textSize) {
    token = trimLine(token);
    // At most 18 digits keep value * 10 + digit inside long long; "NULL" fails on its first
    // letter.
    if (token.empty() || token.size() > 18) return std::nullopt;
    long long value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // An offset equal to textSize, the very end of the text, is still accepted.
    if (value > textSize) return std::nullopt;
    return value;
}

std::string keptPlaceFile(const std::string& userFolder) {
    std::string path = userFolder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return path + "comfort.ini";
}

KeptPlace readKeptPlace(const std::string& userFolder) {
    const TIniFile ini(keptPlaceFile(userFolder));
    KeptPlace place;
    // Negative stored values read as 0.
    place.position = std::max(0, ini.ReadInteger("Reading", "Position", 0));
    place.typeSize = std::max(0, ini.ReadInteger("Reading", "TypeSize", 0));
    return place;
}

bool writeKeptPlace(const std::string& userFolder, const KeptPlace& place) {
    TIniFile ini(keptPlaceFile(userFolder));
    const bool a = ini.WriteString("Reading", "Position", std::to_string(place.position));
    const bool b = ini.WriteInteger("Reading", "TypeSize", place.typeSize);
    // Both values are written even when the first write fails.
    return a && b;
}
