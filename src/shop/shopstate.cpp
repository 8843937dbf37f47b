#include "shopstate.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <cstdlib>

namespace {

std::string withSlash(std::string_view url) {
    std::string out(url);
    if (!out.empty() && out.back() != '/') out += '/';
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string percentDecoded(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += char(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string envValue(const char* lower, const char* upper) {
    if (const char* v = std::getenv(lower); v && *v) return v;
    if (const char* v = std::getenv(upper); v && *v) return v;
    return {};
}

// no_proxy: names separated by commas or spaces; "*" matches every host, "name" and ".name"
// match the name and every host under it.
bool noProxyNames(std::string_view host) {
    const std::string list = envValue("no_proxy", "NO_PROXY");
    const std::string h = lowerAscii(host);
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find_first_of(", ", pos);
        if (end == std::string::npos) end = list.size();
        std::string name = lowerAscii(trimLine(std::string_view(list).substr(pos, end - pos)));
        pos = end + 1;
        if (name.empty()) continue;
        if (name == "*") return true;
        if (name.front() == '.') name.erase(0, 1);
        if (h == name || (h.size() > name.size() && h.ends_with("." + name))) return true;
    }
    return false;
}

} // namespace

ShopHosts parseShopHosts(std::string_view text) {
    ShopHosts hosts;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimLine(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = lowerAscii(trimLine(line.substr(0, eq)));
        const std::string_view value = trimLine(line.substr(eq + 1));
        if (value.empty()) continue;
        if (key == "shop")
            hosts.shop = withSlash(value);
        else if (key == "download")
            hosts.download = withSlash(value);
        else if (key == "info")
            hosts.info = withSlash(value);
    }
    return hosts;
}

std::string hostOfUrl(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find('/'));
    if (const size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
    return std::string(url);
}

ShopState& Shop() {
    static ShopState state;
    return state;
}

void loadShopHosts(const std::string& workFolder1251) {
    std::string text;
    const std::string path = workFolder1251.empty() ? std::string(kShopHostsFile)
                                                    : workFolder1251 + "\\" + kShopHostsFile;
    Shop().hosts = readFile(path, text) ? parseShopHosts(text) : ShopHosts{};
    Shop().Http1.Reference = hostOfUrl(Shop().hosts.shop);
}

std::string shopUrl(std::string_view pathAndQuery) {
    return Shop().hosts.shop + std::string(pathAndQuery);
}
std::string downloadUrl(std::string_view pathAndQuery) {
    return Shop().hosts.download + std::string(pathAndQuery);
}
std::string infoUrl(std::string_view pathAndQuery) {
    return Shop().hosts.info + std::string(pathAndQuery);
}

std::string infoServiceUrl(std::string regKey) {
    if (const size_t cut = regKey.find("-biblio"); cut != std::string::npos) regKey.resize(cut);
    return infoUrl("info-service.php?RegKey=" + regKey + "&v=40");
}

void applyProxy(T_HTTP& http, bool useProxy, const std::string& proxy, const std::string& user,
                const std::string& password) {
    if (useProxy) {
        http.Proxy = proxy;
        if (!user.empty())
            http.SetProxyAuthorization(user, password);
        else
            http.Authorization.clear();
    } else {
        http.Proxy.clear();
        http.Authorization.clear();
    }
}

void applyProxySettings() {
    const ShopSettings& s = Shop().settings;
    applyProxy(Shop().Http1, s.useProxy, s.proxyHost + ":" + std::to_string(s.proxyPort),
               s.proxyUser, s.proxyPassword);
}

void importSystemProxy(ShopSettings& s, std::string_view shopBaseUrl) {
    const bool https = lowerAscii(shopBaseUrl.substr(0, 8)) == "https://";
    const std::string value =
        https ? envValue("https_proxy", "HTTPS_PROXY") : envValue("http_proxy", "HTTP_PROXY");
    std::string_view v = trimLine(value);
    if (const size_t scheme = v.find("://"); scheme != std::string_view::npos)
        v.remove_prefix(scheme + 3);
    v = v.substr(0, v.find('/'));
    std::string_view credentials;
    if (const size_t at = v.rfind('@'); at != std::string_view::npos) {
        credentials = v.substr(0, at);
        v.remove_prefix(at + 1);
    }
    const size_t colon = v.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return;
    const std::string_view port = v.substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return;
    s.proxyHost = std::string(v.substr(0, colon));
    s.proxyPort = int32_t(std::min(std::strtol(std::string(port).c_str(), nullptr, 10), 65535L));
    if (!credentials.empty()) {
        const size_t c = credentials.find(':');
        s.proxyUser = percentDecoded(credentials.substr(0, c));
        s.proxyPassword =
            c == std::string_view::npos ? std::string() : percentDecoded(credentials.substr(c + 1));
    }
    std::string shopHost = hostOfUrl(shopBaseUrl);
    if (!shopHost.empty() && shopHost.front() == '[')
        shopHost = shopHost.substr(1, shopHost.find(']') - 1);
    else
        shopHost = shopHost.substr(0, shopHost.find(':'));
    s.useProxy = !noProxyNames(shopHost);
}

std::string connectIniPath(const std::string& shopFolder1251) {
    return shopFolder1251 + "connect.ini";
}

std::string errorLogPath(const std::string& shopFolder1251) {
    return shopFolder1251 + "error.txt";
}

bool readShopSettings(const std::string& shopFolder1251) {
    std::string bytes;
    if (!readFile(connectIniPath(shopFolder1251), bytes) && !readFile("connect.ini", bytes))
        return false;
    readConnectIni(bytes, Shop().settings);
    Shop().settingsLoaded = true;
    applyProxySettings();
    return true;
}

bool saveShopSettings(const std::string& shopFolder1251) {
    return writeFileAtomic(connectIniPath(shopFolder1251), connectIniBytes(Shop().settings));
}
