// The shop request as the windows use it, the settings loader, the online entry check and the
// connection settings command. Messages are shown here; the exchange itself is engine code.
#pragma once

#include "shop/shopexchange.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

// The folder of "connect.ini" and "error.txt": the user folder of the first book opened.
std::string ShopFolder();

// What a request may change for its own run: the Host header (downloads name the download
// server), a callback with the bytes received so far, and a window that keeps taking input.
struct ShopRequestOptions {
    std::string host;
    std::function<void(int64_t received)> trace;
    QWidget* live = nullptr;
    // Set to the request's outcome when given (a missing marker and an empty answer both return
    // 0; only the first is a failure).
    ShopStatus* outcome = nullptr;
};

// GET of a complete URL; the bytes after "BIN=" in payload. Returns the payload length (0 or
// more); 0 with an empty payload when the answer lacks the marker (logged to "error.txt" and
// reported); -1 with no payload when the exchange failed (reported). The windows keep painting
// while the request runs and their input is dropped (but for options.live's); after a second
// of waiting a small box offers "Отмена", which ends the request as a failed one.
int32_t ShopRequest(const std::string& url, std::optional<std::string>& payload,
                    const ShopRequestOptions& options = {});

// How long a request waits before its box with "Отмена" appears, in milliseconds.
inline constexpr int kWaitBoxDelayMs = 1000;
// The object name of that box.
inline constexpr const char* kWaitBoxName = "ShopWait";

// The connection-failure message: it names the proxy settings only when a proxy is in use.
std::string ConnectionFailedText();

// The number a script answers (its leading decimal digits); fallback when the request failed or
// the payload is empty.
int32_t ShopAnswerNumber(const std::string& url, int32_t fallback = 0);

// An answer a script should not give: logged to "error.txt" with its body and reported.
void ReportScriptError(const std::string& url, const std::string& body);

// Whether a shop request is waiting for its answer (timers run meanwhile).
bool ShopRequestRunning();

// Opens a shop page in the web browser; when no browser takes it, the user is told so and given
// the address to copy.
void OpenInBrowser(const std::string& url);

// The settings loader: quiet is the start-up mode, which never opens the settings dialog.
void ShopSettingsLoader(bool quiet);

// Writes "connect.ini"; reports a file that cannot be created.
void SaveShopSettings();

// Before the catalogue, search and cart commands: settings loaded and the password given.
bool OnlineEntryCheck();

// "Настройки соединения".
void N58Click();
