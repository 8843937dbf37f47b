// The shop exchange on bytes: the query-value encoding, the "BIN=" answer envelope, and the log
// of answers that lack it.
#pragma once

#include "platform/http.h"

#include <optional>
#include <string>
#include <string_view>

// Query-value encoding, byte by byte over Windows-1251 text: letters A-Z, a-z and digits pass,
// a space becomes "+", every other byte "%" and two lowercase hexadecimal digits.
std::string shopEncode(std::string_view text1251);

// The payload of an answer body: the bytes after the first "BIN=". The marker is looked for as in
// a zero-terminated text, so a zero byte before it hides it. nullopt when there is none.
std::optional<std::string> findPayload(std::string_view body);

enum class ShopStatus {
    Ok,       // payload holds what followed the marker (possibly nothing)
    NoMarker, // the body had no "BIN="; body holds it for the log
    Failed,   // the exchange failed; error says how
};

struct ShopAnswer {
    ShopStatus status = ShopStatus::Failed;
    std::string payload;
    std::string body;
    std::string error;
};

// One GET of url through http, sorted into the three outcomes. Never throws.
ShopAnswer shopExchange(T_HTTP& http, const std::string& url);

// The URL as it may be written to a file or shown: the values of the query keys "ps" and "nps"
// (the shop password, old and new) and any "user:password@" before the host become "***".
std::string maskUrl(std::string_view url);

// Appends the heading "\r\nОшибка скрипта \"<url>\" - 0\r\n" and the body to the log file (reader
// path), creating it when missing; false when it cannot be opened. The URL is masked (maskUrl).
bool appendScriptError(const std::string& logPath1251, std::string_view url, std::string_view body);

// Appends one line ("\r\n" before it) to the log file; false when it cannot be opened.
bool appendErrorLine(const std::string& logPath1251, std::string_view line);
