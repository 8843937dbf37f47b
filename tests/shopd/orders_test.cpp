// The purchase scripts at their edges: a payment confirmed again, the largest chunk, and texts
// the store holds with a zero byte.
#include "shopfixture.h"

#include "platform/text.h"

using namespace shopd;

namespace {

using OrdersTest = ShopTest;

TEST_P(OrdersTest, ConfirmingAPaidOrderChangesNothing) {
    const Query buyer = {{"id", "110"}, {"em", "user@shop"}, {"ps", "secret"}};
    // The answer is the order number and the order's secret the payment link carries.
    const std::string answer = shop->payload("/biblio/putzakaz.php", buyer);
    const size_t blank = answer.find(' ');
    ASSERT_NE(blank, std::string::npos) << answer;
    const std::string order = answer.substr(0, blank);
    ASSERT_GT(std::stoll(order), 0);
    const Query confirm = {
        {"id", order}, {"em", "user@shop"}, {"tk", answer.substr(blank + 1)}, {"confirm", "1"}};
    ASSERT_NE(shop->get("/biblio/pay.php", confirm).find("id=\"paid\""), std::string::npos);
    EXPECT_EQ(shop->payload("/biblio/getstatus.php", buyer), "5");
    const std::string paid = store->snapshot();
    for (int i = 0; i < 2; ++i) // the button pressed again, the page reloaded
        EXPECT_NE(shop->get("/biblio/pay.php", confirm).find("id=\"paid\""), std::string::npos);
    EXPECT_EQ(store->snapshot(), paid);
    EXPECT_EQ(shop->payload("/biblio/getstatus.php", buyer), "5");
}

TEST_P(OrdersTest, AChunkIsAtMostAMegabyte) {
    EXPECT_EQ(shop->payload("/biblio/getdistr.php", {{"id", "100"}, {"len", "0"}, {"bs", "1048576"}}),
              "archive-10");
    for (const char* bs : {"1048577", "2147483647"}) {
        int status = 0;
        shop->get("/biblio/getdistr.php", {{"id", "100"}, {"len", "0"}, {"bs", bs}}, &status);
        EXPECT_EQ(status, 400) << bs;
    }
}

// The answer's fields are zero-terminated: a zero byte inside a text is left out, and the fields
// after it stay where the reader looks for them.
TEST_P(OrdersTest, AZeroByteInsideATextIsLeftOut) {
    if (GetParam() == Backend::Postgres) GTEST_SKIP() << "PostgreSQL texts hold no zero byte";
    store->addBook({14, "Книга", "2024", "14.jpg", "Автор", "Студия",
                    std::string("Урав") + '\0' + "нения", "kniga.htm", 1, 0, {}});
    const std::string expected = w1251("Уравнения") + '\0' + "kniga.htm" + '\0' + w1251("Наука") +
                                 '\0' + '\0'; // no variants
    EXPECT_EQ(shop->payload("/biblio/getkart.php", {{"id", "14"}}), expected);
}

INSTANTIATE_TEST_SUITE_P(Backends, OrdersTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

} // namespace
