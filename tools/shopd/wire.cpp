/*
 * Reads query values and builds replies for the scripts: values come in through param, textParam
 * or numberParam, answers are assembled with appendWireField and sent with answer, which puts the
 * marker in front of the payload.
 */
#include "wire.h"

#include "platform/text.h"

#include <algorithm>
#include <climits>

namespace shopd {

void answer(httplib::Response& res, std::string_view payload) {
    std::string body = "BIN=";
    body.append(payload);
    res.set_content(body, "application/octet-stream");
}

void answerNumber(httplib::Response& res, long long n) {
    answer(res, std::to_string(n));
}

std::string param(const httplib::Request& req, const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

std::string textParam(const httplib::Request& req, const char* key) {
    return cp1251ToUtf8(param(req, key));
}

long long numberParam(const httplib::Request& req, const char* key, long long fallback) {
    std::string v = param(req, key);
    // Only one leading minus is allowed, so "-" alone leaves zero digits and falls back, as "+5"
    // does.
    size_t digits = v.size() - (!v.empty() && v[0] == '-');
    if (digits == 0 || digits > 10 ||
        v.find_first_not_of("0123456789", v.size() - digits) != std::string::npos)
        return fallback;
    // Ten digits at most keep stoll inside long long, and the range check still rejects values
    // such as "9999999999".
    long long n = std::stoll(v);
    return n < INT_MIN || n > INT_MAX ? fallback : n;
}

std::string wireText(const std::string& utf8) {
    return utf8ToCp1251(utf8);
}

void appendWireField(std::string& out, const std::string& utf8) {
    std::string w = wireText(utf8);
    w.erase(std::remove(w.begin(), w.end(), '\0'), w.end());
    out += w;
    out += '\0';
}

} // namespace shopd
