#include "shopexchange.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::string shopEncode(std::string_view text1251) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text1251.size() * 3);
    for (const char ch : text1251) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> findPayload(std::string_view body) {
    const size_t end = std::min(body.find('\0'), body.size());
    const size_t k = body.substr(0, end).find("BIN=");
    if (k == std::string_view::npos) return std::nullopt;
    return std::string(body.substr(k + 4));
}

ShopAnswer shopExchange(T_HTTP& http, const std::string& url) {
    ShopAnswer answer;
    http.URL = url;
    try {
        answer.body = http.Get();
    } catch (const std::exception& e) {
        answer.status = ShopStatus::Failed;
        answer.error = e.what();
        return answer;
    }
    if (auto payload = findPayload(answer.body)) {
        answer.status = ShopStatus::Ok;
        answer.payload = std::move(*payload);
        answer.body.clear();
    } else {
        answer.status = ShopStatus::NoMarker;
    }
    return answer;
}

std::string maskUrl(std::string_view url) {
    std::string out(url);
    // Credentials before the host: "scheme://user:password@host/...".
    const size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const size_t hostStart = scheme + 3;
        const size_t hostEnd = std::min(out.find_first_of("/?#", hostStart), out.size());
        const size_t at = out.rfind('@', hostEnd);
        if (at != std::string::npos && at >= hostStart)
            out.replace(hostStart, at - hostStart, "***");
    }
    const size_t query = out.find('?');
    if (query == std::string::npos) return out;
    std::string masked = out.substr(0, query + 1);
    size_t pos = query + 1;
    while (pos <= out.size()) {
        size_t end = out.find('&', pos);
        if (end == std::string::npos) end = out.size();
        std::string_view pair = std::string_view(out).substr(pos, end - pos);
        const size_t eq = pair.find('=');
        std::string key(pair.substr(0, eq));
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (eq != std::string_view::npos && (key == "ps" || key == "nps"))
            masked += std::string(pair.substr(0, eq + 1)) + "***";
        else
            masked += pair;
        if (end < out.size()) masked += '&';
        pos = end + 1;
    }
    return masked;
}

bool appendErrorLine(const std::string& logPath1251, std::string_view line) {
    FILE* f = std::fopen(nativePath(logPath1251).c_str(), "ab");
    if (!f) return false;
    std::fwrite("\r\n", 1, 2, f);
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
    return true;
}

bool appendScriptError(const std::string& logPath1251, std::string_view url,
                       std::string_view body) {
    FILE* f = std::fopen(nativePath(logPath1251).c_str(), "ab");
    if (!f) return false;
    const std::string heading =
        w1251("\r\nОшибка скрипта \"") + maskUrl(url) + w1251("\" - 0\r\n");
    std::fwrite(heading.data(), 1, heading.size(), f);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
    return true;
}
