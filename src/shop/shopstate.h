// The process-wide state of the e-library: the shop settings with their flags, the HTTP client
// every shop request goes through, and the servers' base URLs.
#pragma once

#include "platform/http.h"
#include "shop/connectini.h"

#include <string>
#include <string_view>

// The base URLs of the three servers, each ending with "/". Read from "shophosts.txt" in the
// working folder (docs/formats/shophosts.md).
struct ShopHosts {
    std::string shop = "http://127.0.0.1:8080/";
    std::string download = "http://127.0.0.1:8080/";
    std::string info = "http://127.0.0.1:8080/";
};

inline constexpr const char* kShopHostsFile = "shophosts.txt";

// Parses the file's text; keys it lacks keep their defaults.
ShopHosts parseShopHosts(std::string_view text);
// "host[:port]" of a base URL: the Host header the shop's requests carry.
std::string hostOfUrl(std::string_view url);

struct ShopState {
    ShopSettings settings;
    bool settingsLoaded = false; // "connect.ini" was read; never cleared
    bool loaderDialog = false;   // the settings loader is constructing the settings dialog
    bool signedIn = false;       // the shop accepted the password; never cleared
    ShopHosts hosts;
    T_HTTP Http1;
};

ShopState& Shop();

// Reads the hosts file of the working folder (reader path, without a trailing separator) into
// Shop().hosts and points the client's Host header at the shop server.
void loadShopHosts(const std::string& workFolder1251);

// "biblio/..." on the shop server, on the download server, and a page of the info service.
std::string shopUrl(std::string_view pathAndQuery);
std::string downloadUrl(std::string_view pathAndQuery);
std::string infoUrl(std::string_view pathAndQuery);
// The info service's page for a book key (without the "-biblio" that shop-installed books carry).
std::string infoServiceUrl(std::string regKey);

// Copies the proxy settings into the client: proxy "host:port" and its authorization when use
// proxy is set, neither otherwise.
void applyProxy(T_HTTP& http, bool useProxy, const std::string& proxy, const std::string& user,
                const std::string& password);
void applyProxySettings();

// The system proxy: http_proxy or https_proxy (by the shop URL's scheme, lower case first) as
// "[scheme://][user:password@]host:port". With a port, the host and port are taken, the user
// and password when given, and use proxy is set unless no_proxy names the shop's host. Without
// the variable or a port nothing changes.
void importSystemProxy(ShopSettings& s, std::string_view shopBaseUrl);

// The folder of "connect.ini" and "error.txt": the user folder of the first book opened (ends
// with a separator), empty before one was.
std::string connectIniPath(const std::string& shopFolder1251);
std::string errorLogPath(const std::string& shopFolder1251);

// The settings loader's reading step: "connect.ini" of the shop folder, else of the current
// folder. On success the settings are filled, marked loaded and applied to the client.
bool readShopSettings(const std::string& shopFolder1251);

// Writes "connect.ini" in the shop folder; false when it cannot be written.
bool saveShopSettings(const std::string& shopFolder1251);
