// A purchase from end to end through the reader's own windows against a real shopd: the card in
// each order state, the order and the stand-in payment, a download that survives the server's
// death, the installation, the downloaded-books window, the book opened and searched in the
// reader, and its removal from the list. With EBOOK_SHOP_SHOTS set to a folder, the windows are
// saved there as pictures at each step.
#include "../app/books.h"
#include "downloadshop.h"

#include "app/Main.h"
#include "bookmarks/Adzakl.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "search/Fndrez.h"
#include "search/SearchCommands.h"
#include "search/Srcword.h"
#include "shop/Kart.h"
#include "shop/ShopCommands.h"
#include "shop/Spisproddn.h"
#include "shop/Srclistprod.h"
#include "shop/install.h"
#include "shop/shopstate.h"
#include "store.h"
#include "support/messagehook.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string jpegCover() {
    QImage img(96, 128, QImage::Format_RGB32);
    img.fill(QColor(40, 90, 160));
    QPainter p(&img);
    p.fillRect(10, 10, 76, 30, Qt::white);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return bytes.toStdString();
}

void shot(QWidget* w, const char* name) {
    const char* dir = std::getenv("EBOOK_SHOP_SHOTS");
    if (!dir || !*dir) return;
    settle();
    w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

std::string readAll(const std::string& native) {
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A book list record as the list window hands it over (Windows-1251).
const std::vector<std::string> kRecord = {
    "5",     w1251("Солнечная система"), "2024",
    "5.jpg", w1251("Автор Книги"),       w1251("Издательство Тальмаран")};

struct Purchase : ::testing::Test {
    TempDir dir;
    ShopProcess shop{dir};
    std::unique_ptr<TForm1> form;
    std::string archive;
    std::vector<ShellCall> opened;
    ShellHook previousShell;

    void SetUp() override {
        ::setenv("EBOOK_DRIVE_ROOT", dir.file("drive").c_str(), 1);
        archive = archiveOfFolder(sampleBook(), dir.file("sample.lzh"));
        shop.seed([&](shopd::Store& s) {
            s.addPublisher(1, "Тальмаран");
            s.addCover("5.jpg", jpegCover());
            s.addBook({5,
                       "Солнечная система",
                       "2024",
                       "5.jpg",
                       "Автор Книги",
                       "Издательство Тальмаран",
                       "Книга о Солнце и планетах.",
                       "kniga.htm",
                       1,
                       0,
                       {}});
            s.addVariant({51, 5, "", 120, archive, 3});
            s.addVariant({52, 5, "Демо-версия", 0, archive, 1});
        });
        shop.start();
        installCopy(sampleBook(), dir, "t_shop_start");
        form = startIn(dir);
        connectSearchCommands(*form);
        connectShopCommands(*form);
        useShop(shop);
        previousShell = setShellHook([this](const ShellCall& c) {
            opened.push_back(c);
            return true;
        });
    }
    void TearDown() override {
        setShellHook(previousShell);
        form.reset();
    }
};

} // namespace

TEST_F(Purchase, BuyDownloadInstallOpenSearchAndRemove) {
    MessageRecorder messages;
    std::unique_ptr<TKart> kart = createKart(form.get(), kRecord);
    ASSERT_NE(kart, nullptr);
    kart->show();
    ASSERT_EQ(kart->Var->count(), 2);
    EXPECT_EQ(kart->Var->item(0)->text(), QStringLiteral("Стандарт"));
    EXPECT_EQ(kart->Var->currentRow(), 0); // the standard variant
    EXPECT_EQ(kart->orderStatus(), 1);
    EXPECT_EQ(kart->Button->text(), QStringLiteral("Купить"));
    EXPECT_EQ(kart->Size->text(), toQString(sizeText(int32_t(archive.size()))));
    EXPECT_EQ(kart->Cost->text(), QStringLiteral("120 руб."));
    shot(kart.get(), "card-1-not-ordered");
    kart->Button1->click(); // "Описание на сайте": the book's page in the browser
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(fetch(opened[0].target).find("Книга о Солнце"), std::string::npos);
    opened.clear();
    kart->Var->setCurrentRow(-1);
    EXPECT_EQ(kart->orderStatus(), -1);
    EXPECT_EQ(kart->Zakaz->text(), QStringLiteral("Дистрибутив не выбран"));
    EXPECT_FALSE(kart->Button->isEnabled());
    shot(kart.get(), "card-0-no-variant");
    kart->Var->setCurrentRow(0);
    EXPECT_EQ(kart->orderStatus(), 1);

    // Order: the warning, the payment page handed to the browser, the status "ordered".
    kart->ButtonClick();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, w1251("Предупреждение"));
    ASSERT_EQ(opened.size(), 1u);
    const std::string payUrl = opened[0].target;
    EXPECT_NE(payUrl.find("biblio/pay.php?id="), std::string::npos);
    EXPECT_EQ(kart->orderStatus(), 2);
    EXPECT_EQ(kart->Button->text(), QStringLiteral("Оплатить"));
    EXPECT_TRUE(kart->Button2->isVisible());
    shot(kart.get(), "card-2-ordered");
    // A buyer who closed the payment page gets back to it from the card: in this state the
    // button orders as before and opens the page of the same order.
    opened.clear();
    messages.messages.clear();
    kart->Button->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].target, payUrl);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, w1251("Предупреждение"));
    EXPECT_EQ(kart->orderStatus(), 2);

    // The browser's part: the page, then its button.
    ASSERT_NE(fetch(payUrl).find("id=\"pay\""), std::string::npos);
    ASSERT_NE(fetch(payUrl + "&confirm=1").find("id=\"paid\""), std::string::npos);
    kart->Button2->click(); // "Проверить заказ"
    EXPECT_EQ(kart->orderStatus(), 5);
    EXPECT_EQ(kart->Button->text(), QStringLiteral("Скачать"));
    EXPECT_EQ(kart->Zakaz->text(),
              QStringLiteral("Дистрибутив оплачен, количество доступных копий - 3"));
    EXPECT_FALSE(kart->Cost->isVisible());
    shot(kart.get(), "card-3-paid");

    // The download: the bar moves while the window keeps working; the server dies halfway.
    std::vector<int> bar;
    bool shotTaken = false, killed = false;
    QObject::connect(kart->Progr, &QProgressBar::valueChanged, [&](int v) {
        bar.push_back(v);
        if (v >= 30 && !shotTaken) {
            shotTaken = true;
            shot(kart.get(), "card-4-downloading");
        }
        if (v >= 50 && !killed) {
            killed = true;
            shop.kill();
        }
    });
    messages.messages.clear();
    kart->ButtonClick();
    // The chunk that failed is reported as any failed request, then the download as incomplete.
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text, w1251("Соединение установить не удалось"));
    EXPECT_EQ(messages.messages[1].text,
              w1251("Книга скачена не полностью, попробуйте скачать еще раз!"));
    const std::string temp = nativePath(downloadTempFile(51));
    const uintmax_t partial = fs::file_size(temp);
    EXPECT_GT(partial, 0u);
    EXPECT_LT(partial, archive.size());
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));

    // Meanwhile the status check finds no shop.
    kart->StatusCheck();
    EXPECT_EQ(kart->Button->text(), QStringLiteral("Проверить соединение"));
    EXPECT_EQ(kart->Zakaz->text(), QStringLiteral("Ошибка соединения"));
    shot(kart.get(), "card-5-no-connection");

    // The server comes back; the next attempt goes on from the file's end and installs.
    shop.start();
    kart->ButtonClick(); // in the connection-error state: the status check
    EXPECT_EQ(kart->orderStatus(), 5);
    messages.messages.clear();
    bar.clear();
    kart->ButtonClick();
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text, w1251("Книга скачена успешно, Подключить?"));
    EXPECT_EQ(messages.messages[1].caption, w1251("Электронная библиотека"));
    EXPECT_FALSE(bar.empty());
    EXPECT_GT(bar.front(), 0); // resumed, not started over
    EXPECT_EQ(bar.back(), 100);
    EXPECT_EQ(readAll(temp), archive);
    EXPECT_EQ(kart->result(), QDialog::Accepted);
    kart.reset();

    // "Загруженные книги" lists it; choosing it opens the book in the reader.
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<TSpisProdDn*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), QStringLiteral("Список загруженных книг"));
        ASSERT_EQ(list->Books.count(), 1);
        EXPECT_EQ(list->Books.record(0).title, w1251("Солнечная система"));
        EXPECT_EQ(list->Books.record(0).variant, w1251("Стандарт"));
        EXPECT_FALSE(list->Books.record(0).cover.empty());
        shot(list, "downloaded-books");
        list->N1Click();
        EXPECT_EQ(list->chosenId, 51);
        chosen = true;
    });
    ASSERT_TRUE(form->MenuDownloaded->isEnabled());
    form->MenuDownloaded->trigger();
    ASSERT_TRUE(chosen);
    settle();
    EXPECT_EQ(form->RegKey.substr(form->RegKey.size() - 7), "-biblio");
    EXPECT_EQ(form->UserPath(), bookFolder(51) + "\\user\\");
    EXPECT_FALSE(viewerText(*form).empty());

    // Its search works.
    bool searched = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TFindWord*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Data->setEditText(QStringLiteral("солнечная система"));
        d->Button1->click();
        searched = true;
    });
    form->MenuWordSearch->trigger();
    settle();
    ASSERT_TRUE(searched);
    ASSERT_NE(SrcRez(), nullptr);
    std::string results;
    ASSERT_TRUE(readFile(form->UserPath() + "search1.htm", results));
    EXPECT_NE(results.find(w1251("Солнце")), std::string::npos);

    // The book being read cannot be removed from under the reader.
    {
        MessageRecorder refused;
        TSpisProdDn again(form.get());
        again.List->setCurrentRow(0);
        again.N2Click();
        ASSERT_EQ(refused.messages.size(), 1u);
        EXPECT_EQ(refused.messages[0].icon, MsgIcon::Stop);
        EXPECT_EQ(again.Books.count(), 1);
        EXPECT_TRUE(folderExists(bookFolder(51)));
    }
    // With another book open, "Удалить" asks; then the record, the book's folder and its
    // download go, and nothing is left beside the list.
    form->OpenBook(WorkFolder);
    settle();
    MessageRecorder yes({IDYES});
    TSpisProdDn again(form.get());
    ASSERT_EQ(again.Books.count(), 1);
    again.List->setCurrentRow(0);
    again.N2Click();
    ASSERT_EQ(yes.messages.size(), 1u);
    EXPECT_EQ(yes.messages[0].caption, w1251("Удаление книги"));
    EXPECT_EQ(again.Books.count(), 0);
    EXPECT_EQ(again.List->count(), 0);
    BooksDat reread;
    reread.load(booksDatPath());
    EXPECT_EQ(reread.count(), 0);
    EXPECT_FALSE(folderExists(bookFolder(51)));
    EXPECT_FALSE(fs::exists(temp));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(nativePath(downloadFolder() + "\\book")))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"books.dat"});
}

TEST_F(Purchase, ReinstallingTheOpenBookKeepsItsBookmarksAndItsFolder) {
    // A shop archive brings a user folder of its own, with a bookmark file in it.
    const std::string src = dir.file("withuser");
    fs::copy(sampleBook(), src, fs::copy_options::recursive);
    fs::create_directories(src + "/user");
    std::ofstream(src + "/user/bookmark2.txt", std::ios::binary) << "shop\r\n\r\n0\r\n0\r\n1\r\n";
    std::ofstream(src + "/user/readme.txt", std::ios::binary) << "from the shop";
    const std::string withUser = archiveOfFolder(src, dir.file("withuser.lzh"));
    shop.kill();
    shop.seed([&](shopd::Store& s) {
        s.addVariant({53, 5, "Полная", 0, withUser, 2}); // two copies: it is downloaded twice
        s.addOrder(s.account(kBuyerEmail)->id, 53, 3);
    });
    shop.start();
    useShop(shop);
    MessageRecorder messages;
    auto buyAndInstall = [&] {
        std::unique_ptr<TKart> kart = createKart(form.get(), kRecord);
        ASSERT_NE(kart, nullptr);
        ASSERT_EQ(kart->Var->count(), 3);
        kart->Var->setCurrentRow(2);
        ASSERT_EQ(kart->Button->text(), QStringLiteral("Скачать"));
        messages.messages.clear();
        kart->ButtonClick();
        ASSERT_EQ(messages.messages.size(), 2u);
        EXPECT_EQ(messages.messages[1].caption, w1251("Электронная библиотека"));
    };
    buyAndInstall();
    form->OpenBook(bookFolder(53));
    settle();
    ASSERT_EQ(form->UserPath(), bookFolder(53) + "\\user\\");

    // The reader adds a bookmark through the add command.
    bool added = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TAddZakl*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Name->setText(QStringLiteral("Моя закладка"));
        d->Button1->click();
        added = true;
    });
    AddBookmarkCommand();
    ASSERT_TRUE(added);
    const std::string marks = bookFolder(53) + "\\user\\bookmark2.txt";
    std::string before;
    ASSERT_TRUE(readFile(marks, before));
    ASSERT_NE(before.find(w1251("Моя закладка")), std::string::npos);

    // Installed again while it is open: the reader's file wins over the archive's, what only the
    // archive has is added, and the reader goes on working in the book's folder.
    buyAndInstall();
    std::string after;
    ASSERT_TRUE(readFile(marks, after));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fileExists(bookFolder(53) + "\\user\\readme.txt"));
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(fs::current_path(ec), nativePath(bookFolder(53)), ec));
    std::string cover;
    EXPECT_GT(FetchCover("5.jpg", cover), 0);
    EXPECT_TRUE(fs::exists(nativePath(bookFolder(53) + "\\imgtmp\\5.jpg"))); // the cover cache
}

TEST_F(Purchase, ClosingTheCardStopsTheDownloadAndTheNextCardGoesOn) {
    MessageRecorder messages;
    shop.kill();
    shop.seed([](shopd::Store& s) { s.addOrder(s.account(kBuyerEmail)->id, 51, 3); });
    shop.start();
    useShop(shop);
    std::unique_ptr<TKart> kart = createKart(form.get(), kRecord);
    ASSERT_NE(kart, nullptr);
    kart->show();
    ASSERT_EQ(kart->Button->text(), QStringLiteral("Скачать"));
    // The user closes the card while the bar moves: the chunk under way ends the download.
    QObject::connect(kart->Progr, &QProgressBar::valueChanged, [&](int v) {
        if (v >= 30 && kart->isVisible()) kart->BitBtn1->click();
    });
    kart->ButtonClick();
    EXPECT_FALSE(kart->isVisible());
    EXPECT_EQ(kart->result(), QDialog::Rejected);
    EXPECT_TRUE(messages.messages.empty());
    const uintmax_t partial = fs::file_size(nativePath(downloadTempFile(51)));
    EXPECT_GT(partial, 0u);
    EXPECT_LT(partial, archive.size());
    kart.reset();

    // The next card goes on from the file's end.
    kart = createKart(form.get(), kRecord);
    ASSERT_NE(kart, nullptr);
    std::vector<int> bar;
    QObject::connect(kart->Progr, &QProgressBar::valueChanged, [&](int v) { bar.push_back(v); });
    kart->ButtonClick();
    ASSERT_FALSE(bar.empty());
    EXPECT_GE(bar.front(), int(partial * 100 / archive.size()));
    EXPECT_EQ(readAll(nativePath(downloadTempFile(51))), archive);
    EXPECT_EQ(kart->result(), QDialog::Accepted);
}

TEST_F(Purchase, CardOfAHostileAnswerIsRefused) {
    MessageRecorder messages;
    // A card answer whose variant size does not fit: no card, the unexpected-answer message.
    shop.kill();
    shop.seed([&](shopd::Store& s) {
        s.addBook({6, "Плохая", "", "", "", "", "", "", 0, 0, {}});
        s.addVariant({61, 6, "", 1, "x", 1});
        s.with([](shopd::SqlDb& db) {
            db.query("UPDATE variants SET size = 99999999999 WHERE id = 61");
            return 0;
        });
    });
    shop.start();
    useShop(shop);
    EXPECT_EQ(createKart(form.get(), {"6", "Плохая", "", "", "", ""}), nullptr);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, w1251("Выполнение скрипта"));
}

TEST_F(Purchase, DownloadedBooksSortAndRemove) {
    BooksDat list;
    list.append({1, "", w1251("Бета"), "a", "d", w1251("Стандарт")});
    list.append({2, "", w1251("Альфа"), "a", "d", w1251("Демо")});
    list.append({3, "", w1251("Гамма"), "a", "d", "x"});
    fs::create_directories(nativePath(downloadFolder() + "\\book"));
    ASSERT_TRUE(list.save(booksDatPath()));
    TSpisProdDn w(form.get());
    auto titles = [&] {
        std::vector<std::string> out;
        for (int p = 0; p < w.List->count(); ++p)
            out.push_back(w.Books.record(w.recordAt(p)).title);
        return out;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{w1251("Гамма"), w1251("Альфа"), w1251("Бета")}));
    w.N6Click();
    EXPECT_EQ(titles(), (std::vector<std::string>{w1251("Альфа"), w1251("Бета"), w1251("Гамма")}));
    // Removing the last item selects the new last one.
    w.List->setCurrentRow(2);
    MessageRecorder yes({IDYES});
    w.N2Click();
    EXPECT_EQ(titles(), (std::vector<std::string>{w1251("Альфа"), w1251("Бета")}));
    EXPECT_EQ(w.List->currentRow(), 1);
    // Nothing selected: nothing happens.
    w.List->setCurrentRow(-1);
    w.N2Click();
    w.N1Click();
    EXPECT_EQ(w.Books.count(), 2);
    EXPECT_EQ(yes.messages.size(), 1u);
}
