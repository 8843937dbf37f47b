/*
 * Converts ShopSettings to and from connect.ini bytes. connectIniBytes writes the fixed 21-byte
 * proxy part and appends the complemented text tail. readConnectIni reads the same layout back,
 * complementing the tail again to restore the texts before splitting them at "$$".
 */
#include "connectini.h"

#include <cstring>

namespace {

std::string complemented(std::string_view text) {
    std::string out(text);
    // Complementing twice gives back the original bytes, so one function serves both writing and
    // reading.
    for (char& c : out)
        c = char(~static_cast<unsigned char>(c));
    return out;
}

} // namespace

std::string connectIniBytes(const ShopSettings& s) {
    // The buffer starts zero-filled, so a host shorter than 16 bytes is padded with zeros.
    std::string out(21, '\0');
    std::memcpy(out.data(), s.proxyHost.data(), std::min<size_t>(s.proxyHost.size(), 16));
    const auto port = static_cast<uint32_t>(s.proxyPort);
    // The port is written low byte first; a negative port is written as its two's-complement bits
    // and reads back as the same value.
    for (int i = 0; i < 4; ++i)
        out[16 + i] = char((port >> (8 * i)) & 0xFF);
    out[20] = s.useProxy ? 1 : 0;
    out += complemented(s.email + "$$" + s.proxyUser + "$$" + s.proxyPassword);
    return out;
}

void readConnectIni(std::string_view bytes, ShopSettings& s) {
    bytes = bytes.substr(0, kConnectIniMax);
    char host[16] = {};
    std::memcpy(host, bytes.data(), std::min<size_t>(bytes.size(), 16));
    // Forcing byte 15 to zero keeps at most 15 host bytes; the host also ends at its first zero.
    host[15] = 0;
    s.proxyHost = host;
    uint32_t port = 0;
    // Only the port bytes the file holds are read: an 18-byte file gives the low two.
    for (size_t i = 0; i < 4 && 16 + i < bytes.size(); ++i)
        port |= uint32_t(static_cast<unsigned char>(bytes[16 + i])) << (8 * i);
    s.proxyPort = static_cast<int32_t>(port);
    s.useProxy = bytes.size() > 20 && bytes[20] != 0;

    const std::string tail = bytes.size() > 21 ? complemented(bytes.substr(21)) : std::string();
    // The texts are read as zero-terminated ones: a zero byte in the tail ends them.
    const std::string_view text(tail.c_str());
    s.email.clear();
    s.proxyUser.clear();
    s.proxyPassword.clear();
    // "a@b$$u$$p" gives email "a@b", user "u" and password "p"; everything after the second "$$"
    // is the password.
    const size_t first = text.find("$$");
    s.email = std::string(text.substr(0, first));
    if (first == std::string_view::npos) return;
    const std::string_view rest = text.substr(first + 2);
    const size_t second = rest.find("$$");
    s.proxyUser = std::string(rest.substr(0, second));
    if (second != std::string_view::npos) s.proxyPassword = std::string(rest.substr(second + 2));
}
