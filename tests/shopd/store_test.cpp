// The store on both backends: the same statements must give the same answers.
#include "shopfixture.h"

#include "password.h"

using namespace shopd;

namespace {

// Unlike ShopTest, starts no server, and keeps the connection text in where so that a test can
// reopen the same store.
class StoreTest : public testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        std::string whyNot;
        store = freshStore(GetParam(), dir, whyNot, &where);
        if (!store) GTEST_SKIP() << whyNot;
        fillCatalogue(*store);
    }
    // Ids of the matching books, in the store's order, with a limit of 100, far above the four
    // books in the catalogue.
    std::vector<int> ids(const BookQuery& q) {
        std::vector<int> out;
        for (const BookRow& b : store->books(q, 100))
            out.push_back(b.id);
        return out;
    }
    TempDir dir;
    std::string where;
    std::unique_ptr<Store> store;
};

// Rubrics come back depth-first, so both children of rubric 1 come before the hidden top rubric 4,
// whose flag is 0.
TEST_P(StoreTest, RubricsComeDepthFirstWithTheirFlags) {
    std::vector<Rubric> r = store->rubrics();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].name, "Учебники");
    EXPECT_EQ(r[0].depth, 0);
    EXPECT_EQ(r[1].id, 2);
    EXPECT_EQ(r[1].depth, 1);
    EXPECT_EQ(r[2].id, 3);
    EXPECT_EQ(r[3].id, 4);
    EXPECT_EQ(r[3].flag, 0);
}

TEST_P(StoreTest, GlossariesAreSortedByName) {
    std::vector<GlossEntry> p = store->publishers();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].name, "Наука");
    EXPECT_EQ(p[1].name, "Учпедгиз");
    ASSERT_EQ(store->series().size(), 1u);
}

// Expected ids are in title order. Conditions of different kinds narrow the result, while several
// values in one list widen it: rubrics {2, 3} returns all four books.
TEST_P(StoreTest, BookQueriesCombineTheirConditions) {
    struct Case {
        const char* what;
        BookQuery q;
        std::vector<int> expected;
    };
    auto q = [](auto&& fill) {
        BookQuery b;
        fill(b);
        return b;
    };
    const Case cases[] = {
        {"everything, by title", {}, {10, 11, 12, 13}},
        {"one rubric", q([](BookQuery& b) { b.rubrics = {3}; }), {12, 13}},
        {"two rubrics",
         q([](BookQuery& b) {
             b.rubrics = {2, 3};
         }),
         {10, 11, 12, 13}},
        {"only books with variants", q([](BookQuery& b) { b.withVariants = true; }), {10, 11, 12}},
        {"series", q([](BookQuery& b) { b.series = {1}; }), {10, 11}},
        {"publisher and rubric",
         q([](BookQuery& b) {
             // Publisher 2 alone gives books 11 and 12, and rubric 3 alone gives 12 and 13; only
             // 12 satisfies both.
             b.publishers = {2};
             b.rubrics = {3};
         }),
         {12}},
        {"author fragment, Cyrillic upper case",
         q([](BookQuery& b) { b.author = "ИВАНОВ"; }),
         {10, 13}},
        {"developer and info",
         q([](BookQuery& b) {
             b.developer = "СТУДИЯ А";
             b.info = "НЬЮТОН";
         }),
         {12}},
        {"title not found", q([](BookQuery& b) { b.title = "ХИМИЯ"; }), {}},
        {"unknown rubric", q([](BookQuery& b) { b.rubrics = {999}; }), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(c.q), c.expected) << c.what;
    // The second argument caps the number of rows: two of the four.
    EXPECT_EQ(store->books({}, 2).size(), 2u) << "limit";
}

TEST_P(StoreTest, AccountsKeepOneRowPerEmail) {
    // A second createAccount for an existing email must fail. The stored hash must verify the
    // password without holding its text.
    EXPECT_FALSE(store->createAccount("user@shop", hashPassword("other")));
    std::optional<Account> a = store->account("user@shop");
    ASSERT_TRUE(a);
    EXPECT_TRUE(verifyPassword("secret", a->passHash));
    EXPECT_EQ(a->passHash.find("secret"), std::string::npos);

    EXPECT_TRUE(store->addPendingPassword(a->id, hashPassword("mailed"), 2, 3600));
    EXPECT_TRUE(store->addPendingPassword(a->id, hashPassword("again"), 2, 3600));
    // The third argument bounds the pending passwords at 2, so the third is refused. The two kept
    // come back in the order they were added.
    EXPECT_FALSE(store->addPendingPassword(a->id, hashPassword("third"), 2, 3600)) << "bound";
    EXPECT_EQ(store->account("user@shop")->pending, 2);
    std::vector<PendingPassword> pending = store->pendingPasswords(a->id, 3600);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_TRUE(verifyPassword("mailed", pending[0].hash));
    EXPECT_TRUE(verifyPassword("again", pending[1].hash));
    store->setPassword(a->id, hashPassword("new"));
    a = store->account("user@shop");
    EXPECT_TRUE(verifyPassword("new", a->passHash));
    EXPECT_EQ(a->pending, 0) << "a new password voids the mailed ones";
    EXPECT_FALSE(store->account("nobody@shop"));
}

TEST_P(StoreTest, CartHoldsTheBooksOfTheAccountsOrders) {
    std::int64_t id = store->account("user@shop")->id;
    std::vector<BookRow> cart = store->cart(id, 100);
    ASSERT_EQ(cart.size(), 1u);
    EXPECT_EQ(cart[0].title, "Геометрия");
    EXPECT_EQ(cart[0].author, "Петров П.");
    // Variant 100 adds book 10, and variant 101 belongs to book 10 too, so the cart grows from one
    // book to two, not three.
    store->addOrder(id, 100, 3);
    store->addOrder(id, 101, 1); // a second variant of the same book shows it once
    EXPECT_EQ(store->cart(id, 100).size(), 2u);
}

TEST_P(StoreTest, CoversKeepEveryByte) {
    // The cover holds a zero byte, so each backend must keep it as binary data, not as text.
    EXPECT_EQ(store->cover("10.jpg"), std::string("\xFF\xD8\xFF\xE0 cover \0 10", 16));
    EXPECT_FALSE(store->cover("none.jpg"));
}

TEST_P(StoreTest, ReopeningKeepsTheDataAndTheSchema) {
    std::string before = store->snapshot();
    // The old store is released before reopening, so the snapshot compares what was written to the
    // file or database.
    store.reset();
    store = reopenStore(GetParam(), where);
    EXPECT_EQ(store->snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

} // namespace
