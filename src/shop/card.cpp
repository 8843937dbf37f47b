/*
 * Decodes the book card answer and turns card values into display texts. parseCard reads three
 * texts and a one-byte variant count. For each variant it then reads four texts, checking the
 * numbers with readNumber and validPrice. statusView maps an order status to the button, the
 * status line and the visibility flags. sizeText and priceText format values for the labels.
 */
#include "shop/card.h"

#include "platform/text.h"
#include "shop/booklist.h"

#include <charconv>

namespace {

// The zero-terminated text at pos; false when the payload ends before its terminator.
bool readText(std::string_view p, size_t& pos, std::string& out) {
    const size_t end = p.find('\0', pos);
    if (end == std::string_view::npos) return false;
    out.assign(p.substr(pos, end - pos));
    pos = end + 1;
    return true;
}

// A decimal number that fits [lo, hi] exactly: digits only (one leading minus), nothing else.
bool readNumber(const std::string& text, int64_t lo, int64_t hi, int32_t& out) {
    // Eleven characters fit the longest 32-bit value, "-2147483648"; longer text is refused before
    // parsing.
    if (text.empty() || text.size() > 11) return false;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars takes one leading minus but no plus or spaces, and end must reach the text's end,
    // so "12a" is refused.
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
    out = int32_t(v);
    return true;
}

// A price: roubles as digits, then perhaps a point or comma and one or two digits of kopecks.
bool validPrice(const std::string& text) {
    const size_t point = text.find_first_of(".,");
    const std::string roubles = text.substr(0, point);
    int32_t whole = 0;
    // The minus check refuses "-0", which the range 0..INT32_MAX alone lets through; an empty
    // roubles part, as in ".50", fails in readNumber before roubles[0] is read.
    if (!readNumber(roubles, 0, INT32_MAX, whole) || roubles[0] == '-') return false;
    if (point == std::string::npos) return true;
    const std::string kopecks = text.substr(point + 1);
    // "12.5" and "12,50" pass; "12." and "12.345" are refused.
    if (kopecks.empty() || kopecks.size() > 2) return false;
    for (const char c : kopecks)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

CardError parseCard(std::string_view p, CardPayload& card) {
    card = CardPayload();
    size_t pos = 0;
    std::string description, publisher;
    if (!readText(p, pos, description) || !readText(p, pos, card.sitePage) ||
        !readText(p, pos, publisher) || pos >= p.size())
        return CardError::Truncated;
    if (card.sitePage.size() > 259) return CardError::TooLong;
    // Only the description is cleaned: names are shown as the shop sent them.
    card.description = cleanShopText(description);
    card.publisher = std::move(publisher);
    // The count is one byte, 0 to 255; variants beyond kMaxVariants are neither read nor checked.
    const int n = static_cast<unsigned char>(p[pos++]);
    for (int i = 0; i < n && i < kMaxVariants; ++i) {
        std::string id, size;
        CardVariant v;
        if (!readText(p, pos, id) || !readText(p, pos, v.price) || !readText(p, pos, v.name) ||
            !readText(p, pos, size))
            return CardError::Truncated;
        if (!readNumber(id, INT32_MIN, INT32_MAX, v.id) || !validPrice(v.price) ||
            !readNumber(size, 0, INT32_MAX, v.size))
            return CardError::BadNumber;
        // Each unnamed variant overwrites the default, so names "Pro", "", "" give defaultVariant
        // 2; with no unnamed variant it stays 0.
        if (v.name.empty()) card.defaultVariant = i;
        card.variants.push_back(std::move(v));
    }
    return CardError::None;
}

std::string variantCaption(const CardVariant& v) {
    return v.name.empty() ? w1251("Стандарт") : v.name;
}

StatusView statusView(int32_t status, bool variantSelected) {
    StatusView s;
    if (!variantSelected) {
        s.button = w1251("Оплатить");
        s.buttonEnabled = false;
        s.line = w1251("Дистрибутив не выбран");
    } else if (status <= 0) {
        s.button = w1251("Проверить соединение");
        s.line = w1251("Ошибка соединения");
    } else if (status == 1) {
        s.button = w1251("Купить");
        s.line = w1251("Дистрибутив не заказан");
    } else if (status == 2) {
        s.button = w1251("Оплатить");
        s.line = w1251("Дистрибутив заказан, но подтверждения об оплате еще нет...");
        s.showCheck = true;
    } else {
        s.button = w1251("Скачать");
        s.line = w1251("Дистрибутив оплачен, количество доступных копий - ") +
                 std::to_string(int64_t(status) - 2);
        s.showPrice = false;
    }
    return s;
}

std::string sizeText(int64_t bytes) {
    const std::string digits = std::to_string(bytes);
    std::string out;
    // A minus sign is kept out of the digit grouping.
    const size_t start = digits[0] == '-' ? 1 : 0;
    out = digits.substr(0, start);
    for (size_t i = start; i < digits.size(); ++i) {
        // A point goes before each digit that starts a group of three counted from the right,
        // never before the first: "1234567" gets points before positions 1 and 4, giving
        // "1.234.567"; "-1234" gives "-1.234".
        if (i > start && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out + w1251(" байт");
}

std::string priceText(const std::string& price) {
    return price + w1251(" руб.");
}
