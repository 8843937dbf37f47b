// The real program: `shopd --demo DIR` seeds its catalogue once, prints its port and answers;
// a second start on the same folder serves the same store without seeding again.
#include "shopfixture.h"

#include "platform/text.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>


using namespace shopd;

namespace {

std::string demoPayload(int port, const std::string& path) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_url_encode(false);
    auto res = cli.Get(path);
    if (!res || res->status != 200 || res->body.rfind("BIN=", 0) != 0) return "no answer";
    return res->body.substr(4);
}

TEST(Demo, SeedsOnceAndServesTheCatalogue) {
    TempDir dir;
    {
        // The tools named as the usage documents them.
        ShopdProcess shop(dir.path(), {"--demo", dir.path(), "--bookmake", programPath("bookmake"),
                                      "--samples", SHOPD_TEST_SAMPLES});
        int port = shop.port(240);
        ASSERT_GT(port, 0) << "shopd --demo printed no port";
        std::string rubs = cp1251ToUtf8(demoPayload(port, "/biblio/getrubs.php"));
        EXPECT_EQ(rubs.substr(0, 3), "10\n");
        EXPECT_NE(rubs.find("9,0,0,Архив\n"), std::string::npos);

        std::string all = demoPayload(port, "/biblio/getdisks.php?dop=0&wh=&hv=" +
                                                shopEncode("HAVING Count(Distribs.IDPROD)>0"));
        auto books = bookTitles(all);
        EXPECT_EQ(books.size(), 11u) << "a dozen books, one still without a variant";
        std::string cover = demoPayload(port, "/biblio/loadimg.php?filename=1%2ejpg");
        EXPECT_EQ(cover.substr(0, 3), "\xFF\xD8\xFF") << "a JPEG cover";
    }
    {
        // Every variant's archive is an LHA archive of a built book with its own key.
        std::unique_ptr<Store> store = Store::sqlite(dir.file("shop.db"));
        SqlRows rows = store->with([](SqlDb& db) {
            return db.query("SELECT v.id, v.size, a.bytes FROM variants v JOIN archives a ON "
                            "a.variant_id = v.id ORDER BY v.id");
        });
        EXPECT_GE(rows.size(), 11u);
        for (const SqlRow& r : rows) {
            const std::string& bytes = *r[2];
            EXPECT_EQ(std::to_string(bytes.size()), *r[1]);
            EXPECT_EQ(bytes.substr(2, 3), "-lh") << "variant " << *r[0];
            EXPECT_NE(bytes.find("ebook.ini"), std::string::npos);
        }
    }
    const auto t0 = std::chrono::steady_clock::now();
    ShopdProcess again(dir.path(), {"--demo", dir.path()});
    int port = again.port(60);
    ASSERT_GT(port, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30))
        << "the second start found the store seeded";
    EXPECT_EQ(bookTitles(demoPayload(port, "/biblio/getdisks.php?dop=0&wh=&hv=")).size(), 12u);
}

} // namespace
