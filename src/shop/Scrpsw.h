// The shop request as the windows use it, the settings loader, the online entry check and the
// connection settings command. Messages are shown here; the exchange itself is engine code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The folder of "connect.ini" and "error.txt": the user folder of the first book opened.
std::string ShopFolder();

// GET of a complete URL; the bytes after "BIN=" in payload. Returns the payload length (0 or
// more); 0 with an empty payload when the answer lacks the marker (logged to "error.txt" and
// reported); -1 with no payload when the exchange failed (reported). The window keeps painting
// while the request runs; user input waits until it ends.
int32_t ShopRequest(const std::string& url, std::optional<std::string>& payload);

// The number a script answers (its leading decimal digits); fallback when the request failed or
// the payload is empty.
int32_t ShopAnswerNumber(const std::string& url, int32_t fallback = 0);

// An answer a script should not give: logged to "error.txt" with its body and reported.
void ReportScriptError(const std::string& url, const std::string& body);

// Whether a shop request is waiting for its answer (timers run meanwhile).
bool ShopRequestRunning();

// The settings loader: quiet is the start-up mode, which never opens the settings dialog.
void ShopSettingsLoader(bool quiet);

// Writes "connect.ini"; reports a file that cannot be created.
void SaveShopSettings();

// Before the catalogue, search and cart commands: settings loaded and the password given.
bool OnlineEntryCheck();

// "Настройки соединения".
void N58Click();
