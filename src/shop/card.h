// The book card's engine: the card answer of the shop (description, site page, publisher and up
// to 20 installation variants), the order-status table that drives the card's main button, and
// the size and price texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kMaxVariants = 20;

struct CardVariant {
    int32_t id = 0;
    std::string price; // as sent: decimal roubles, perhaps with a fraction ("120", "99.90")
    int32_t size = 0;
    std::string name; // as sent; empty for the standard variant
};

struct CardPayload {
    std::string description; // cleaned of the shop's entities
    std::string sitePage;
    std::string publisher; // as sent
    std::vector<CardVariant> variants;
    int defaultVariant = 0; // the last unnamed variant, else the first
};

enum class CardError { None, Truncated, BadNumber, TooLong };

// Parses a card answer. Nothing is read past the payload: a text without its terminator, a
// count that promises more variants than the payload holds (up to the 20 the card keeps), a
// number that is not a decimal in the range of its field (ids and sizes are 32-bit, sizes not
// negative; a price is a non-negative 32-bit number of roubles with at most two digits of
// kopecks after a point or comma), and a site page name longer than 259 bytes refuse the card.
CardError parseCard(std::string_view payload, CardPayload& card);

// The caption of a variant in the list: its name as sent, or "Стандарт".
std::string variantCaption(const CardVariant& v);

// What the order status shows (Windows-1251 texts).
struct StatusView {
    std::string button;
    bool buttonEnabled = true;
    std::string line;
    bool showCheck = false; // "Проверить заказ"
    bool showPrice = true;  // "Цена:" and the price
};
// -1: no variant selected; 0 or less otherwise: no answer from the shop.
StatusView statusView(int32_t status, bool variantSelected);

// "1.234.567 байт", "120 руб."
std::string sizeText(int64_t bytes);
std::string priceText(const std::string& price);
