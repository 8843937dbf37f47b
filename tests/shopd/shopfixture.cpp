#include "shopfixture.h"

#include "pgserver.h"

#include "password.h"
#include "platform/text.h"

#include <httplib.h>

using namespace shopd;

std::string backendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

std::unique_ptr<Store> freshStore(Backend b, const TempDir& dir, std::string& whyNot,
                                  std::string* conninfo) {
    setPasswordWork(1000); // the real work factor only slows the tests down
    std::string where;
    if (b == Backend::Sqlite) {
        where = dir.file("shop.db");
    } else {
        PgServer* pg = PgServer::shared(whyNot);
        if (!pg) return nullptr;
        where = pg->newDatabase();
    }
    if (conninfo) *conninfo = where;
    return reopenStore(b, where);
}

std::unique_ptr<Store> reopenStore(Backend b, const std::string& conninfo) {
    return b == Backend::Sqlite ? Store::sqlite(conninfo) : Store::postgres(conninfo);
}

void fillCatalogue(Store& s) {
    s.addRubric(1, 0, 1, "Учебники", 1);
    s.addRubric(2, 1, 1, "Математика", 1);
    s.addRubric(3, 1, 1, "Физика", 2);
    s.addRubric(4, 0, 0, "Архив", 2);
    s.addPublisher(2, "Учпедгиз");
    s.addPublisher(1, "Наука");
    s.addSeries(1, "Школьная библиотека");
    s.addCover("10.jpg", std::string("\xFF\xD8\xFF\xE0 cover \0 10", 16));
    s.addBook({10,
               "Алгебра",
               "2021",
               "10.jpg",
               "Иванов И.",
               "Студия А",
               "Уравнения и неравенства",
               "algebra.htm",
               1,
               1,
               {2}});
    s.addBook({11,
               "Геометрия",
               "2022",
               "11.jpg",
               "Петров П.",
               "Студия Б",
               "Треугольники",
               "geometry.htm",
               2,
               1,
               {2}});
    s.addBook({12,
               "Механика",
               "2023",
               "12.jpg",
               "Сидоров С.",
               "Студия А",
               "Законы Ньютона",
               "mechanics.htm",
               2,
               0,
               {3}});
    s.addBook({13, "Оптика", "2020", "13.jpg", "Иванов И.", "Студия В", "Линзы", "", 0, 0, {3}});
    s.addVariant({100, 10, "", 150, "archive-10", 3});
    s.addVariant({101, 10, "Демо", 0, "demo-10", 3});
    s.addVariant({110, 11, "", 200, "archive-11", 3});
    s.addVariant({120, 12, "", 250, "archive-12", 3});
    ASSERT_TRUE(s.createAccount("user@shop", hashPassword("secret")));
    s.addOrder(s.account("user@shop")->id, 110, 2);
}

std::string shopEncode(std::string_view bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            std::snprintf(buf, sizeof buf, "%%%02x", c);
            out += buf;
        }
    }
    return out;
}

RunningShop::RunningShop(Store& store, const std::string& folder)
    : m_server(store, ServerOptions{0, 8, folder}), m_port(m_server.bind()),
      m_thread([this] { m_server.run(); }) {}

RunningShop::~RunningShop() {
    m_server.stop();
    m_thread.join();
}

std::string RunningShop::get(const std::string& path, const Query& q, int* status) {
    std::string url = path;
    for (size_t i = 0; i < q.size(); ++i)
        url += (i ? "&" : "?") + q[i].first + "=" + shopEncode(q[i].second);
    httplib::Client cli("127.0.0.1", m_port);
    cli.set_read_timeout(30, 0);
    cli.set_url_encode(false); // the query is shop-encoded already
    auto res = cli.Get(url);
    if (status) *status = res ? res->status : -1;
    return res ? res->body : std::string();
}

std::string RunningShop::payload(const std::string& path, const Query& q) {
    int status = 0;
    std::string body = get(path, q, &status);
    EXPECT_EQ(status, 200) << path;
    EXPECT_EQ(body.substr(0, 4), "BIN=") << path;
    return body.size() >= 4 ? body.substr(4) : std::string();
}

std::vector<std::pair<int, std::string>> bookTitles(const std::string& p) {
    std::vector<std::pair<int, std::string>> out;
    EXPECT_GE(p.size(), 2u);
    if (p.size() < 2) return out;
    int count = (unsigned char)p[0] | ((unsigned char)p[1] << 8);
    size_t at = 2;
    for (int i = 0; i < count; ++i) {
        std::string f[6];
        for (auto& field : f) {
            size_t z = p.find('\0', at);
            EXPECT_NE(z, std::string::npos) << "record " << i << " cut short";
            if (z == std::string::npos) return out;
            field = p.substr(at, z - at);
            at = z + 1;
        }
        out.emplace_back(std::stoi(f[0]), cp1251ToUtf8(f[1]));
    }
    EXPECT_EQ(at, p.size()) << "bytes after the last record";
    return out;
}

void ShopTest::SetUp() {
    std::string whyNot;
    store = freshStore(GetParam(), dir, whyNot);
    if (!store) GTEST_SKIP() << whyNot;
    fillCatalogue(*store);
    shop = std::make_unique<RunningShop>(*store, dir.path());
}
