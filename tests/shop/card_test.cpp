// The card answer, the order-status table and the size texts; the downloaded-books file.
#include "platform/text.h"
#include "shop/booksdat.h"
#include "shop/card.h"

#include "support/testenv.h"

#include <gtest/gtest.h>

namespace {

std::string z(std::string_view s) {
    return std::string(s) + '\0';
}

std::string variant(const std::string& id, const std::string& price, const std::string& name,
                    const std::string& size) {
    return z(id) + z(price) + z(name) + z(size);
}

std::string card(int count, const std::string& variants) {
    return z("Описание &quot;книги&quot;") + z("kniga.htm") + z("Издатель") + char(count) +
           variants;
}

} // namespace

TEST(Card, PayloadVariantsAndDefault) {
    CardPayload c;
    // The first and third unnamed: "Стандарт", the name, "Стандарт"; the third is the default.
    ASSERT_EQ(
        parseCard(card(3, variant("11", "100", "", "999") + variant("12", "50", "Демо", "1000") +
                              variant("13", "120", "", "1234567")),
                  c),
        CardError::None);
    ASSERT_EQ(c.variants.size(), 3u);
    EXPECT_EQ(c.description, "Описание \"книги\"");
    EXPECT_EQ(c.sitePage, "kniga.htm");
    EXPECT_EQ(c.defaultVariant, 2);
    EXPECT_EQ(variantCaption(c.variants[0]), w1251("Стандарт"));
    EXPECT_EQ(variantCaption(c.variants[1]), "Демо");
    EXPECT_EQ(c.variants[2].id, 13);
    EXPECT_EQ(sizeText(999), w1251("999 байт"));
    EXPECT_EQ(sizeText(1000), w1251("1.000 байт"));
    EXPECT_EQ(sizeText(1234567), w1251("1.234.567 байт"));
    EXPECT_EQ(priceText(c.variants[2].price), w1251("120 руб."));
}

// Only the description is cleaned of the shop's entities; the publisher and the variant names
// are shown as received. A price may carry kopecks.
TEST(Card, NamesAsReceivedAndPricesWithAFraction) {
    CardPayload c;
    const std::string payload = z("A &amp; B") + z("p.htm") + z("Дрофа &amp; Ко") + char(4) +
                                variant("1", "120.00", "Школьная &quot;версия&quot;", "10") +
                                variant("2", "99,9", "", "10") + variant("3", "0", "", "10") +
                                variant("4", "1500", "", "10");
    ASSERT_EQ(parseCard(payload, c), CardError::None);
    EXPECT_EQ(c.description, "A & B"); // cleaned
    EXPECT_EQ(c.publisher, "Дрофа &amp; Ко");
    EXPECT_EQ(variantCaption(c.variants[0]), "Школьная &quot;версия&quot;");
    EXPECT_EQ(priceText(c.variants[0].price), w1251("120.00 руб."));
    EXPECT_EQ(priceText(c.variants[1].price), w1251("99,9 руб."));
    EXPECT_EQ(priceText(c.variants[3].price), w1251("1500 руб."));
    for (const char* bad :
         {"1.", ".5", "1.234", "1.2.3", "-1.00", "1e3", "12 руб", "2147483648.00"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseCard(card(1, variant("1", bad, "", "5")), c), CardError::BadNumber);
    }
}

TEST(Card, CountAboveTwentyFillsTwenty) {
    std::string vars;
    for (int i = 0; i < 25; ++i)
        vars += variant(std::to_string(i + 1), "1", "v" + std::to_string(i), "10");
    CardPayload c;
    ASSERT_EQ(parseCard(card(25, vars), c), CardError::None);
    EXPECT_EQ(c.variants.size(), 20u);
    EXPECT_EQ(c.defaultVariant, 0);
    // Twenty variants present and a count of 25: nothing past them is read.
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += variant(std::to_string(i + 1), "1", "", "10");
    ASSERT_EQ(parseCard(card(25, twenty), c), CardError::None);
    EXPECT_EQ(c.defaultVariant, 19);
}

TEST(Card, HostilePayloadsAreRefused) {
    const std::string good = variant("1", "100", "", "5000");
    const struct {
        const char* what;
        std::string payload;
        CardError expected;
    } cases[] = {
        {"empty", "", CardError::Truncated},
        {"description without terminator", "abc", CardError::Truncated},
        {"no count byte", z("d") + z("p") + z("i"), CardError::Truncated},
        {"count beyond the variants", card(2, good), CardError::Truncated},
        {"variant cut short", card(1, z("1") + z("100") + "x"), CardError::Truncated},
        {"size overflows 32 bits", card(1, variant("1", "100", "", "4294967296")),
         CardError::BadNumber},
        {"size beyond int range", card(1, variant("1", "100", "", "2147483648")),
         CardError::BadNumber},
        {"negative size", card(1, variant("1", "100", "", "-5")), CardError::BadNumber},
        {"negative price", card(1, variant("1", "-1", "", "5")), CardError::BadNumber},
        {"id not a number", card(1, variant("1x", "100", "", "5")), CardError::BadNumber},
        {"empty id", card(1, variant("", "100", "", "5")), CardError::BadNumber},
        {"id of 40 digits", card(1, variant(std::string(40, '9'), "1", "", "5")),
         CardError::BadNumber},
        {"site page of 300 bytes", z("d") + z(std::string(300, 'p')) + z("i") + char(0),
         CardError::TooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CardPayload out;
        EXPECT_EQ(parseCard(c.payload, out), c.expected);
    }
}

TEST(Card, StatusTable) {
    const struct {
        int32_t status;
        bool selected;
        const char* button;
        bool enabled, check, price;
        const char* line;
    } rows[] = {
        {-1, false, "Оплатить", false, false, true, "Дистрибутив не выбран"},
        {0, true, "Проверить соединение", true, false, true, "Ошибка соединения"},
        {-7, true, "Проверить соединение", true, false, true, "Ошибка соединения"},
        {1, true, "Купить", true, false, true, "Дистрибутив не заказан"},
        {2, true, "Оплатить", true, true, true,
         "Дистрибутив заказан, но подтверждения об оплате еще нет..."},
        {5, true, "Скачать", true, false, false,
         "Дистрибутив оплачен, количество доступных копий - 3"},
        {INT32_MAX, true, "Скачать", true, false, false,
         "Дистрибутив оплачен, количество доступных копий - 2147483645"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.status);
        const StatusView v = statusView(r.status, r.selected);
        EXPECT_EQ(v.button, w1251(r.button));
        EXPECT_EQ(v.buttonEnabled, r.enabled);
        EXPECT_EQ(v.showCheck, r.check);
        EXPECT_EQ(v.showPrice, r.price);
        EXPECT_EQ(v.line, w1251(r.line));
    }
}

TEST(BooksDatFile, RemoveAppendAndDamage) {
    TempDir dir;
    const std::string path = dir.file("books.dat");
    BooksDat list;
    ASSERT_TRUE(list.load(path)); // missing: empty
    EXPECT_EQ(list.count(), 0);
    list.append({7, std::string("\xFF\xD8jpeg\0x", 8), "A", "a", "d", w1251("Стандарт")});
    list.append({8, "", "B", "b", "d", "Demo"});
    list.append({7, "", "A2", "a", "d", "Second"});
    list.append({9, "", "C", "c", "d", "x"});
    ASSERT_TRUE(list.save(path));

    BooksDat again;
    ASSERT_TRUE(again.load(path));
    ASSERT_EQ(again.count(), 4);
    EXPECT_EQ(again.record(0).cover, std::string("\xFF\xD8jpeg\0x", 8));
    EXPECT_EQ(again.record(1).variant, "Demo");
    again.remove(7); // both records of the id
    ASSERT_EQ(again.count(), 2);
    EXPECT_EQ(again.record(0).title, "B");
    EXPECT_EQ(again.record(1).title, "C");

    // Damage: every whole record before it is kept, nothing is read past the end.
    const std::string whole = list.bytes();
    const size_t third =
        encodeBookEntry({7, std::string("\xFF\xD8jpeg\0x", 8), "A", "a", "d", w1251("Стандарт")})
            .size() +
        encodeBookEntry({8, "", "B", "b", "d", "Demo"}).size();
    std::string huge = whole.substr(0, third) + std::string("\x07\0\0\0\xFF\xFF\xFF\x7F", 8) + "x";
    std::string negative = whole.substr(0, third) + std::string("\x07\0\0\0\xFE\xFF\xFF\xFF", 8);
    for (const std::string& damaged :
         {whole.substr(0, whole.size() - 1), whole.substr(0, third + 5), huge, negative}) {
        BooksDat d;
        d.parse(damaged);
        EXPECT_GE(d.count(), 2);
        EXPECT_EQ(d.record(1).title, "B");
    }
    BooksDat cut;
    cut.parse(whole.substr(0, whole.size() - 1));
    EXPECT_EQ(cut.count(), 3);
    // Appending after a torn tail rewrites the whole records and the new one: it stays readable.
    cut.append({10, "", "D", "d", "d", "x"});
    BooksDat reread;
    reread.parse(cut.bytes());
    ASSERT_EQ(reread.count(), 4);
    EXPECT_EQ(reread.record(3).title, "D");
}
