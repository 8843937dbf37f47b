// What every script shares: the answer envelope and the reading of query values. Values arrive
// shop-encoded Windows-1251 (the HTTP layer has already undone the %xx and "+" forms); answers
// are Windows-1251 after the marker "BIN=".
#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

namespace shopd {

// The body "BIN=" + payload.
void answer(httplib::Response& res, std::string_view payload);
void answerNumber(httplib::Response& res, long long n);

// A query value's bytes as sent (Windows-1251); empty when the key is missing.
std::string param(const httplib::Request& req, const char* key);
// The same as UTF-8 for the store.
std::string textParam(const httplib::Request& req, const char* key);
// A decimal query value; fallback when missing or not a plain number in the int range.
long long numberParam(const httplib::Request& req, const char* key, long long fallback);

// UTF-8 store text as Windows-1251 for an answer.
std::string wireText(const std::string& utf8);
// Appends it as a zero-terminated field of a record. A zero byte inside would split the record
// (the store never should hold one), so it is dropped.
void appendWireField(std::string& out, const std::string& utf8);

} // namespace shopd
