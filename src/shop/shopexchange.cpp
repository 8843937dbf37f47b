#include "shopexchange.h"

#include "platform/paths.h"
#include "platform/text.h"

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

bool appendScriptError(const std::string& logPath1251, std::string_view url,
                       std::string_view body) {
    FILE* f = std::fopen(nativePath(logPath1251).c_str(), "ab");
    if (!f) return false;
    const std::string heading =
        w1251("\r\nОшибка скрипта \"") + std::string(url) + w1251("\" - 0\r\n");
    std::fwrite(heading.data(), 1, heading.size(), f);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
    return true;
}
