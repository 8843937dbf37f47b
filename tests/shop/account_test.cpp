// The account dialogs against the reference shop server: registration, the password prompt with
// a wrong and a right password, the password change, the password mail, and the settings file.
#include "modal.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/Srcgtpass.h"
#include "shop/connectini.h"
#include "shop/shopstate.h"
#include "shopserver.h"
#include "support/messagehook.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct ShopFixture : ::testing::Test {
    ShopServerProcess server;
    TempDir work;
    QString previous = QDir::currentPath();
    void SetUp() override {
        QDir::setCurrent(QString::fromStdString(work.path()));
        Shop().settings = ShopSettings{};
        Shop().settingsLoaded = Shop().signedIn = false;
        Shop().hosts.shop = server.base();
        applyProxySettings();
    }
    void TearDown() override { QDir::setCurrent(previous); }

    void settings(const char* email, const char* pass, const char* confirm) {
        TPassForm d(nullptr);
        d.User->setText(QString::fromUtf8(email));
        d.Pass->setText(QString::fromUtf8(pass));
        d.Pass1->setText(QString::fromUtf8(confirm));
        d.BitBtn1Click();
    }
    bool prompt(const char* pass) {
        TPsForm d(nullptr);
        d.Pass->setText(QString::fromUtf8(pass));
        d.BitBtn1Click();
        return d.result() == QDialog::Accepted;
    }
};

} // namespace

TEST_F(ShopFixture, RegisterSignInChangeAndMail) {
    Shop().settingsLoaded = true; // the settings dialog would otherwise look for connect.ini
    {
        MessageRecorder r;
        settings("no-at-sign", "a", "a");
        settings("reader@example.org", "one", "two");
        EXPECT_EQ(r.texts(), (std::vector<std::string>{"Пожалуйста укажите правильный Email",
                                                       "Пароли не совпадают"}));
        EXPECT_FALSE(std::filesystem::exists(work.file("connect.ini")));
    }
    {
        MessageRecorder r;
        settings("reader@example.org", "secret1", "secret1");
        EXPECT_EQ(r.texts(),
                  (std::vector<std::string>{"Регистрационные данные успешно изменены!"}));
        EXPECT_EQ(r.messages[0].icon, MsgIcon::Information);
    }
    // The file holds the e-mail, never the password.
    const std::string ini = work.read("connect.ini");
    ShopSettings back;
    readConnectIni(ini, back);
    EXPECT_EQ(back.email, "reader@example.org");
    EXPECT_EQ(ini.find("secret1"), std::string::npos);
    EXPECT_EQ(Shop().settings.password, "secret1");

    // Someone else taking the same e-mail with another password.
    {
        Shop().settings.password.clear();
        MessageRecorder r;
        settings("reader@example.org", "other", "other");
        EXPECT_EQ(r.texts(), (std::vector<std::string>{"Такой email уже есть"}));
        EXPECT_EQ(Shop().settings.password, "");
    }

    {
        MessageRecorder r;
        EXPECT_FALSE(prompt("wrong"));
        EXPECT_FALSE(Shop().signedIn);
        EXPECT_TRUE(prompt("secret1"));
        EXPECT_TRUE(Shop().signedIn);
        EXPECT_EQ(r.texts(), (std::vector<std::string>{"Пароль некорректный"}));
        EXPECT_EQ(cp1251ToUtf8(r.messages[0].caption), "Подтверждение полномочий");
    }

    // Changing the password sends the current one as ps.
    {
        MessageRecorder r;
        settings("reader@example.org", "secret2", "secret2");
        EXPECT_EQ(r.texts(),
                  (std::vector<std::string>{"Регистрационные данные успешно изменены!"}));
        EXPECT_FALSE(prompt("secret1"));
        EXPECT_TRUE(prompt("secret2"));
    }

    // The password mail: known and unknown e-mails.
    {
        MessageRecorder r;
        TPsForm d(nullptr);
        d.Button1Click();
        Shop().settings.email = "nobody@example.org";
        d.Button1Click();
        EXPECT_EQ(r.texts(), (std::vector<std::string>{"Пароль выслан Вам по Email",
                                                       "Данный Email не зарегистрирован"}));
        EXPECT_EQ(r.messages[0].icon, MsgIcon::Information);
        bool mailed = false;
        for (const auto& e : std::filesystem::recursive_directory_iterator(server.folder()))
            if (e.is_regular_file() && e.path().string().find("outbox") != std::string::npos)
                mailed = true;
        EXPECT_TRUE(mailed);
    }
}

TEST_F(ShopFixture, LoaderAndEntryCheck) {
    // No connect.ini and the dialog cancelled: the settings stay unloaded and the command stops.
    {
        MessageRecorder r;
        onModal<TPassForm>([](TPassForm* d) { closeModal(d, false); });
        EXPECT_FALSE(OnlineEntryCheck());
        EXPECT_EQ(r.texts(),
                  (std::vector<std::string>{
                      "К сожалению, без установки настроек, работа с магазином невозможна"}));
        EXPECT_FALSE(Shop().settingsLoaded);
    }
    // Registering in the loader's dialog: the file is read back, then the password prompt.
    {
        MessageRecorder r;
        onModal<TPassForm>([](TPassForm* d) {
            d->User->setText(QStringLiteral("loader@example.org"));
            d->Pass->setText(QStringLiteral("pw"));
            d->Pass1->setText(QStringLiteral("pw"));
            d->BitBtn1->click();
            onModal<TPsForm>([](TPsForm* p) {
                p->Pass->setText(QStringLiteral("pw"));
                p->BitBtn1->click();
            });
        });
        EXPECT_TRUE(OnlineEntryCheck());
        EXPECT_TRUE(Shop().settingsLoaded);
        EXPECT_TRUE(Shop().signedIn);
        EXPECT_EQ(Shop().settings.email, "loader@example.org");
    }
    // The quiet load at start reads the file the dialog wrote.
    Shop().settings = ShopSettings{};
    ShopSettingsLoader(true);
    EXPECT_EQ(Shop().settings.email, "loader@example.org");
}

TEST_F(ShopFixture, SystemProxyImport) {
    ShopSettings s;
    setenv("http_proxy", "http://u%40x:p%3Aw@proxy.local:3128/", 1);
    setenv("no_proxy", "localhost,.example.org", 1);
    importSystemProxy(s, "http://shop.example.org/");
    EXPECT_EQ(s.proxyHost, "proxy.local");
    EXPECT_EQ(s.proxyPort, 3128);
    EXPECT_EQ(s.proxyUser, "u@x");
    EXPECT_EQ(s.proxyPassword, "p:w");
    EXPECT_FALSE(s.useProxy); // the shop is in no_proxy
    importSystemProxy(s, "http://127.0.0.1:8080/");
    EXPECT_TRUE(s.useProxy);
    ShopSettings t;
    setenv("http_proxy", "proxy-without-port", 1);
    importSystemProxy(t, "http://127.0.0.1:8080/");
    EXPECT_EQ(t.proxyHost, "");
    EXPECT_FALSE(t.useProxy);
    unsetenv("http_proxy");
    unsetenv("no_proxy");
}
