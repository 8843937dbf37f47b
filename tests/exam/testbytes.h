// Test files made byte by byte, and the sample book's test file as bookmake writes it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

inline void putInt(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out += char((uint32_t(v) >> (8 * i)) & 0xFF);
}
inline void putText(std::string& out, const std::string& text) {
    putInt(out, int32_t(text.size()));
    out += text;
}
inline std::string choiceBytes(const std::string& q, int32_t right, int32_t options) {
    std::string out;
    putText(out, q);
    putInt(out, right);
    putInt(out, options);
    return out;
}
inline std::string answerBytes(const std::string& q, const std::string& a) {
    std::string out;
    putText(out, q);
    putText(out, a);
    return out;
}
inline std::string examBytes(const std::string& area) {
    std::string out;
    putText(out, area);
    return out;
}
