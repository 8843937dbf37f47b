// The catalogue, the book lists with their covers, the on-line search through the filter dialog
// and the cart, against the reference shop server's demo catalogue.
#include "modal.h"
#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/Srcfk.h"
#include "shop/Srclistprod.h"
#include "shop/Srcrubs.h"
#include "shop/Srctreekat.h"
#include "shop/booklist.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"
#include "shopserver.h"
#include "support/messagehook.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// One server for the whole file: seeding the demo catalogue builds its books.
ShopServerProcess* server = nullptr;

struct Catalogue : ::testing::Test {
    static void SetUpTestSuite() { server = new ShopServerProcess; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    TempDir work;
    QString previous = QDir::currentPath();
    void SetUp() override {
        QDir::setCurrent(QString::fromStdString(work.path()));
        Shop().settings = ShopSettings{};
        Shop().hosts.shop = server->base();
        applyProxySettings();
    }
    void TearDown() override { QDir::setCurrent(previous); }

    std::string books(const std::string& where, int dop) {
        std::optional<std::string> payload;
        ShopRequest(shopUrl("biblio/getdisks.php?dop=" + std::to_string(dop) +
                            "&wh=" + shopEncode(where) + "&hv=" + shopEncode(kHavingClause)),
                    payload);
        return payload.value_or("");
    }
};

// The leaves of the tree with their rubric records.
std::vector<std::pair<QTreeWidgetItem*, RubricRecord>> leaves(TTreeKat& tree) {
    std::vector<std::pair<QTreeWidgetItem*, RubricRecord>> out;
    QTreeWidgetItemIterator it(tree.ListRubr);
    for (; *it; ++it)
        if ((*it)->childCount() == 0)
            out.push_back({*it, tree.Rubs[size_t((*it)->data(0, Qt::UserRole).toInt())]});
    return out;
}

} // namespace

TEST_F(Catalogue, RubricTreeAndABookListWithCovers) {
    MessageRecorder r;
    TRubs rubs(nullptr);
    TTreeKat& tree = *rubs.TreeKat1;
    std::optional<std::string> raw;
    ASSERT_GT(ShopRequest(shopUrl("biblio/getrubs.php"), raw), 0);
    EXPECT_EQ(tree.Rubs.size(), parseRubrics(*raw).size());
    int nodes = 0;
    for (QTreeWidgetItemIterator it(tree.ListRubr); *it; ++it) {
        // Node i of the depth-first walk is record i, on the level its depth gives.
        const RubricRecord& rec = tree.Rubs[size_t(nodes)];
        EXPECT_EQ((*it)->data(0, Qt::UserRole).toInt(), nodes);
        EXPECT_EQ(fromQString((*it)->text(0)), rec.name);
        int level = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++level;
        EXPECT_LE(level, rec.depth);
        ++nodes;
    }
    ASSERT_GT(nodes, 1);

    // A node with children asks for nothing.
    QTreeWidgetItem* top = tree.ListRubr->topLevelItem(0);
    if (top->childCount() > 0) {
        tree.ListRubr->setCurrentItem(top);
        rubs.ListRubrDblClick();
        EXPECT_TRUE(r.messages.empty());
    }

    // The first leaf with books opens its list; covers arrive and are cached.
    bool opened = false;
    for (const auto& [item, rubric] : leaves(tree)) {
        if (bookListCount(books(rubricClauses(rubric.id).where, 1)) <= 0) continue;
        tree.ListRubr->setCurrentItem(item);
        onModal<TSpisProd>([&](TSpisProd* list) {
            // Closed however the checks end, so that a failure never leaves the list waiting.
            const std::unique_ptr<TSpisProd, void (*)(TSpisProd*)> closer(
                list, [](TSpisProd* l) { closeModal(l); });
            EXPECT_EQ(list->windowTitle(), QStringLiteral("Каталог. Список доступных книг"));
            EXPECT_GT(list->Books.count(), 0);
            EXPECT_EQ(list->List->count(), list->Books.count());
            EXPECT_EQ(list->List->currentRow(), 0);
            // The cover as the list fetches it: from the shop, decoded, then cached.
            const std::string name = list->Books.field(0, FieldCover);
            std::string bytes;
            EXPECT_GT(FetchCover(name, bytes), 0);
            QImage img;
            EXPECT_TRUE(
                img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size())))
                << "cover " << name;
            EXPECT_TRUE(std::filesystem::exists(work.file("imgtmp/" + name)));
            EXPECT_GT(FetchCover(name, bytes), 0); // from the cache now
        });
        rubs.ListRubrDblClick();
        opened = true;
        break;
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(r.messages.empty()) << (r.messages.empty() ? "" : r.texts()[0]);
}

TEST_F(Catalogue, EveryFilterCombinationReachesTheBook) {
    MessageRecorder r;
    TFiltrKnig f(nullptr);
    ASSERT_GT(f.Izds->count(), 0);
    ASSERT_GT(f.Sers->count(), 0);

    // The target: the first book of the first leaf rubric that has books.
    RubricRecord rubric;
    QTreeWidgetItem* rubricItem = nullptr;
    std::string list;
    for (const auto& [item, rec] : leaves(*f.Kats)) {
        list = books(rubricClauses(rec.id).where, 1);
        if (bookListCount(list) > 0) {
            rubric = rec;
            rubricItem = item;
            break;
        }
    }
    ASSERT_NE(rubricItem, nullptr);
    const BookList target(list);
    const std::string id = target.field(0, FieldId);
    const auto contains = [&](const std::string& payload) {
        const BookList b(payload);
        for (int i = 0; i < b.count(); ++i)
            if (b.field(i, FieldId) == id) return true;
        return false;
    };
    // The series and the publisher of that book: the ones whose filter lists it.
    const auto findTicked = [&](QListWidget* l) {
        for (int i = 0; i < l->count(); ++i) {
            for (int k = 0; k < l->count(); ++k)
                l->item(k)->setCheckState(k == i ? Qt::Checked : Qt::Unchecked);
            if (contains(books(buildFilterClauses(f.filtr()).where, 0))) return i;
        }
        return -1;
    };
    const int series = findTicked(f.Sers);
    for (int k = 0; k < f.Sers->count(); ++k)
        f.Sers->item(k)->setCheckState(Qt::Unchecked);
    const int publisher = findTicked(f.Izds);
    for (int k = 0; k < f.Izds->count(); ++k)
        f.Izds->item(k)->setCheckState(Qt::Unchecked);
    ASSERT_GE(series, 0);
    ASSERT_GE(publisher, 0);

    // Typed texts: upper-cased pieces of the book's own title, developer, author and description.
    const auto piece = [](const std::string& s) {
        return toQString(upperCp1251(s.substr(0, std::min<size_t>(s.size(), 3))));
    };
    const QString title = piece(target.field(0, FieldTitle));
    const QString developer = piece(target.field(0, FieldDeveloper));
    const QString author = piece(target.field(0, FieldAuthor));
    // The description comes with the book card; without a card script a space, which every
    // description of more than one word holds.
    QString info = QStringLiteral(" ");
    {
        std::optional<std::string> card;
        MessageRecorder quiet;
        if (ShopRequest(shopUrl("biblio/getkart.php?id=" + id), card) > 0)
            info = piece(std::string(card->c_str()));
    }

    for (int mask = 0; mask < 128; ++mask) {
        f.Selection.fill(0);
        f.Otbor->clear();
        if (mask & 1) {
            f.Kats->ListRubr->setCurrentItem(rubricItem);
            f.ListRubrDblClick();
        }
        f.Sers->item(series)->setCheckState(mask & 2 ? Qt::Checked : Qt::Unchecked);
        f.Izds->item(publisher)->setCheckState(mask & 4 ? Qt::Checked : Qt::Unchecked);
        f.Nazv->setText(mask & 8 ? title : QString());
        f.Razr->setText(mask & 16 ? developer : QString());
        f.Autor->setText(mask & 32 ? author : QString());
        f.Info->setText(mask & 64 ? info : QString());
        f.BitBtn1Click();
        const std::string payload = books(f.Clauses.where, f.Clauses.dop);
        EXPECT_TRUE(contains(payload)) << "mask " << mask << ": " << f.Clauses.where;
    }
    // A text no book has, and one with an apostrophe: empty lists, no failure.
    f.Selection.fill(0);
    f.Otbor->clear();
    for (int k = 0; k < f.Sers->count(); ++k)
        f.Sers->item(k)->setCheckState(Qt::Unchecked);
    for (int k = 0; k < f.Izds->count(); ++k)
        f.Izds->item(k)->setCheckState(Qt::Unchecked);
    f.Razr->clear();
    f.Autor->clear();
    f.Info->clear();
    for (const char* text : {"ЩЩЩЩЩЩ", "O'NEIL"}) {
        f.Nazv->setText(QString::fromUtf8(text));
        f.BitBtn1Click();
        EXPECT_EQ(bookListCount(books(f.Clauses.where, f.Clauses.dop)), 0) << text;
    }
    EXPECT_TRUE(r.messages.empty()) << (r.messages.empty() ? "" : r.texts()[0]);
}

TEST_F(Catalogue, ChoosingAndRemovingRubrics) {
    TFiltrKnig f(nullptr);
    auto l = leaves(*f.Kats);
    ASSERT_FALSE(l.empty());
    for (auto& [item, rec] : l) {
        f.Kats->ListRubr->setCurrentItem(item);
        f.ListRubrDblClick();
        f.ListRubrDblClick(); // chosen already: nothing more
    }
    ASSERT_EQ(f.Otbor->count(), int(l.size()));
    std::vector<int32_t> ids;
    for (auto& [item, rec] : l)
        ids.push_back(rec.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(f.filtr().rubrics, ids); // ascending, whatever the order of choosing
    f.Otbor->setCurrentRow(0);
    f.OtborDblClick();
    EXPECT_EQ(f.Otbor->count(), int(l.size()) - 1);
    std::set<int> positions;
    for (uint16_t e : f.Selection)
        if (e) positions.insert(e);
    std::set<int> expected;
    for (int p = 1; p < int(l.size()); ++p)
        expected.insert(p);
    EXPECT_EQ(positions, expected);
}

TEST_F(Catalogue, SearchAndCartCommands) {
    Shop().settingsLoaded = Shop().signedIn = true;
    Shop().settings.email = "cart@example.org";
    {
        MessageRecorder r;
        onModal<TFiltrKnig>([](TFiltrKnig* f) {
            f->Nazv->setText(QStringLiteral("ЩЩЩЩЩЩ"));
            f->BitBtn1Click();
        });
        ONLINE2Click();
        EXPECT_EQ(r.texts(), (std::vector<std::string>{"По запросу книг не найдено"}));
    }
    {
        MessageRecorder r;
        bool listed = false;
        onModal<TFiltrKnig>([&](TFiltrKnig* f) {
            onModal<TSpisProd>([&](TSpisProd* list) {
                listed = list->Books.count() > 0 &&
                         list->windowTitle() == QStringLiteral("Поиск. Список доступных книг");
                closeModal(list);
            });
            f->BitBtn1Click(); // nothing chosen: every book
        });
        ONLINE2Click();
        EXPECT_TRUE(listed);
        EXPECT_TRUE(r.messages.empty());
    }
    {
        MessageRecorder r;
        N57Click(); // an unknown account has an empty cart
        EXPECT_EQ(r.texts(), (std::vector<std::string>{"Корзина пуста"}));
    }
}
