// The purchase road under a buyer's and a stranger's requests: order numbers and the payment
// page's secret, one payment however many confirmations race, downloads counted against the
// paid order, and the download guard.
#include "shopfixture.h"

#include <httplib.h>

#include <atomic>
#include <set>

using namespace shopd;

namespace {

const Query kBuyer = {{"em", "user@shop"}, {"ps", "secret"}};

class PurchaseTest : public ShopTest {
  protected:
    // Builds the query that putzakaz and getstatus take: the variant id first, then the buyer's
    // e-mail and password.
    Query buyer(const std::string& variant) {
        Query q = {{"id", variant}};
        q.insert(q.end(), kBuyer.begin(), kBuyer.end());
        return q;
    }
    // putzakaz's answer split into the order number and the payment secret.
    std::pair<std::int64_t, std::string> order(const std::string& variant) {
        const std::string p = shop->payload("/biblio/putzakaz.php", buyer(variant));
        const size_t space = p.find(' ');
        // atoll reads the leading digits and stops at the space. An answer with no space, such as
        // a negative code, gives that number with an empty secret.
        return {std::int64_t(std::atoll(p.c_str())), space == std::string::npos ? "" : p.substr(space + 1)};
    }
    // Every call names the order and the buyer's e-mail. The extra pairs add tk, ps or confirm,
    // and status is filled only when given.
    std::string pay(std::int64_t order, const Query& extra, int* status = nullptr) {
        Query q = {{"id", std::to_string(order)}, {"em", "user@shop"}};
        q.insert(q.end(), extra.begin(), extra.end());
        return shop->get("/biblio/pay.php", q, status);
    }
    std::string status(const std::string& variant) {
        return shop->payload("/biblio/getstatus.php", buyer(variant));
    }
    long long count(const std::string& sql, const SqlParams& params = {}) {
        // Reads the first column of the first row as an integer, so the query must return at least
        // one row.
        return store->with([&](SqlDb& db) { return cellInt(db.query(sql, params)[0][0]); });
    }
    // Downloads variant 100's archive ("archive-10") in chunks of four bytes.
    std::string download(RunningShop& from) {
        std::string got;
        // len is the byte offset and bs the chunk size. Offsets 0, 4 and 8 fetch "arch", "ive-"
        // and the short last chunk "10" of the 10-byte archive.
        for (int len = 0; len < 12; len += 4)
            got += from.payload("/biblio/getdistr.php", {{"id", "100"},
                                                        {"len", std::to_string(len)},
                                                        {"bs", "4"}});
        return got;
    }
};

TEST_P(PurchaseTest, OrderNumbersAreRandomAndThePageNeedsTheOrdersSecret) {
    std::set<std::int64_t> numbers;
    std::string token;
    for (const char* variant : {"100", "101", "120"}) {
        auto [number, secret] = order(variant);
        EXPECT_GE(number, 100000000) << "nine digits at least";
        EXPECT_LE(number, 2147483647) << "within the client's 32-bit number";
        EXPECT_EQ(secret.size(), 32u);
        // Each new number is compared with every earlier one, so no two of the three may differ by
        // exactly one.
        for (std::int64_t n : numbers)
            EXPECT_GT(std::llabs(n - number), 1) << "consecutive numbers can be walked";
        numbers.insert(number);
        if (token.empty()) token = secret;
    }
    // token holds the secret of the first order, variant 100. Ordering that still unpaid variant
    // again must return the same secret.
    const auto [number, secret] = order("100");
    EXPECT_EQ(secret, token) << "the unpaid order and its secret come again";

    int code = 0;
    std::string page = pay(number, {}, &code);
    EXPECT_EQ(code, 200);
    EXPECT_NE(page.find("type=\"password\""), std::string::npos) << "no secret: password form";
    EXPECT_EQ(page.find("id=\"pay\""), std::string::npos);
    EXPECT_EQ(page.find(secret), std::string::npos);
    // Four wrong credentials: a well-formed but wrong 32-character secret, an empty secret, a
    // wrong password, and a wrong secret with confirm. Each must give 404.
    for (const Query& wrong : {Query{{"tk", "0123456789abcdef0123456789abcdef"}},
                               Query{{"tk", ""}}, Query{{"ps", "wrong"}},
                               Query{{"tk", "0123456789abcdef0123456789abcdef"}, {"confirm", "1"}}}) {
        page = pay(number, wrong, &code);
        EXPECT_EQ(code, 404);
        EXPECT_EQ(page.find("Алгебра"), std::string::npos) << "nothing about the order shows";
    }
    // A confirm with neither tk nor ps must not record a payment.
    EXPECT_EQ(pay(number, {{"confirm", "1"}}).find("id=\"paid\""), std::string::npos);
    EXPECT_EQ(status("100"), "2") << "the e-mail alone confirms nothing";

    // Another buyer's secret does not open this order.
    EXPECT_EQ(store->createAccount("other@shop", "x"), true);
    // Built by hand because pay always sends user@shop.
    Query other = {{"id", std::to_string(number)}, {"em", "other@shop"}, {"tk", secret}};
    shop->get("/biblio/pay.php", other, &code);
    EXPECT_EQ(code, 404);

    page = pay(number, {{"ps", "secret"}}, &code);
    EXPECT_EQ(code, 200) << "the password opens it";
    EXPECT_NE(page.find("tk=" + secret), std::string::npos) << "the button carries the secret";
    EXPECT_EQ(page.find("secret&"), std::string::npos) << "and never the password";
    page = pay(number, {{"tk", secret}}, &code);
    EXPECT_NE(page.find("id=\"pay\""), std::string::npos);
    EXPECT_NE(page.find("Алгебра"), std::string::npos);
    EXPECT_NE(pay(number, {{"tk", secret}, {"confirm", "1"}}).find("id=\"paid\""),
              std::string::npos);
    EXPECT_EQ(status("100"), "5");
    // Once the variant is paid, ordering it again answers -2 instead of a number and a secret.
    EXPECT_EQ(shop->payload("/biblio/putzakaz.php", buyer("100")), "-2");
}

TEST_P(PurchaseTest, ConfirmationsAtOnceRecordOnePayment) {
    for (const char* variant : {"100", "101", "120"}) {
        const auto [number, secret] = order(variant);
        std::atomic<int> go{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 10; ++i)
            threads.emplace_back([&, number = number, secret = secret] {
                // Each thread counts itself in and spins until all ten have started, so the ten
                // confirmations reach the server as close together as possible.
                ++go;
                while (go < 10) std::this_thread::yield();
                pay(number, {{"tk", secret}, {"confirm", "1"}});
            });
        for (auto& t : threads)
            t.join();
        // Ten racing confirmations must still leave exactly one payment row for the order.
        EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE order_id = ?", {number}), 1)
            << "variant " << variant;
        EXPECT_EQ(status(variant), "5");
    }
}

TEST_P(PurchaseTest, AFinishedDownloadTakesOneCopyOfTheCheckedOrder) {
    const auto [number, secret] = order("100");
    pay(number, {{"tk", secret}, {"confirm", "1"}});
    const std::string downloads = "SELECT COUNT(*) FROM downloads WHERE order_id = ?";

    EXPECT_EQ(download(*shop), "archive-10");
    EXPECT_EQ(count(downloads, {number}), 0) << "no status check: nobody to count against";
    // This getstatus call is the check that later downloads are counted against.
    EXPECT_EQ(status("100"), "5");
    EXPECT_EQ(download(*shop), "archive-10");
    EXPECT_EQ(count(downloads, {number}), 1);
    // The last chunk again (a retry) and a partial download count nothing more.
    shop->payload("/biblio/getdistr.php", {{"id", "100"}, {"len", "8"}, {"bs", "4"}});
    // A download that starts at offset 0 and stops after one chunk is partial.
    shop->payload("/biblio/getdistr.php", {{"id", "100"}, {"len", "0"}, {"bs", "4"}});
    EXPECT_EQ(count(downloads, {number}), 1);
    EXPECT_EQ(status("100"), "4") << "the card shows one copy fewer";
    // The bytes column holds 10, the archive's full length.
    EXPECT_EQ(count("SELECT bytes FROM downloads WHERE order_id = ?", {number}), 10);
    // Each further full download lowers the status by one: 4 to 3, then 3 to 2.
    for (const char* left : {"3", "2"}) {
        download(*shop);
        EXPECT_EQ(status("100"), left);
    }
    // Three counted downloads have used every copy, so this one and the next leave the count at 3.
    download(*shop);
    EXPECT_EQ(status("100"), "2") << "no copy left";
    download(*shop);
    EXPECT_EQ(count(downloads, {number}), 3) << "past the last copy nothing is counted";
    // An unpaid order's check lets nothing be counted.
    order("120");
    status("120");
    // Variant 120 was checked but never paid, so even its whole archive in one 100-byte chunk adds
    // no row.
    shop->payload("/biblio/getdistr.php", {{"id", "120"}, {"len", "0"}, {"bs", "100"}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM downloads"), 3);
}

// A client bound to another loopback address, as a second machine would be.
std::string getFrom(const char* source, int port, const std::string& target, int* status) {
    httplib::Client cli("127.0.0.1", port);
    // Binds the client socket to the given source address. A request that fails gives status -1
    // and an empty body.
    cli.set_interface(source);
    auto res = cli.Get(target);
    *status = res ? res->status : -1;
    return res ? res->body : std::string();
}

TEST_P(PurchaseTest, GuardServesTheArchiveOnlyToAnAddressThatCheckedAPaidOrder) {
    ServerOptions options = RunningShop::options(dir.path());
    options.guardDownloads = true;
    // A second, guarded server on the same store. order, status and pay still go through the
    // unguarded shop, and the guard reads the passes they leave in the store.
    RunningShop guarded(*store, options);
    const std::string chunk = "/biblio/getdistr.php?id=100&len=0&bs=100";
    int code = 0;
    getFrom("127.0.0.1", guarded.port(), chunk, &code);
    EXPECT_EQ(code, 403) << "no check at all";
    const auto [number, secret] = order("100");
    status("100");
    getFrom("127.0.0.1", guarded.port(), chunk, &code);
    EXPECT_EQ(code, 403) << "a check of an unpaid order";
    pay(number, {{"tk", secret}, {"confirm", "1"}});
    status("100");
    // getFrom returns the raw body, so the BIN= prefix is part of the expectation.
    EXPECT_EQ(getFrom("127.0.0.1", guarded.port(), chunk, &code), "BIN=archive-10");
    EXPECT_EQ(code, 200);
    getFrom("127.0.0.2", guarded.port(), chunk, &code);
    EXPECT_EQ(code, 403) << "another address";
    getFrom("127.0.0.1", guarded.port(), "/biblio/getdistr.php?id=110&len=0&bs=100", &code);
    EXPECT_EQ(code, 403) << "another variant";
    // The check is good for an hour.
    store->with([](SqlDb& db) { return db.query("UPDATE download_passes SET checked = checked - 3601"); });
    getFrom("127.0.0.1", guarded.port(), chunk, &code);
    EXPECT_EQ(code, 403);
}

INSTANTIATE_TEST_SUITE_P(Backends, PurchaseTest,
                         testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

} // namespace
