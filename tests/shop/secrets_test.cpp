// The shop password and the proxy: a sign-in or registration answered without "BIN=" leaves no
// password in "error.txt", and a settings dialog closed after a refused OK leaves the proxy in
// force that was in force before it.
#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/Srcgtpass.h"
#include "support/messagehook.h"
#include "windowshop.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

TEST_F(WindowShop, ThePasswordNeverReachesErrorTxt) {
    MiniServer s(fixed("<html>Fatal error</html>"));
    at(s);
    const std::string unexpected = "Непредвиденная ошибка,см.файл error.txt";
    {
        MessageRecorder r;
        TPsForm prompt(nullptr);
        prompt.Pass->setText(QStringLiteral("Secret-Sign-In"));
        prompt.BitBtn1Click();
        EXPECT_EQ(r.texts(), (std::vector<std::string>{unexpected}));
    }
    {
        Shop().settings.password = "Secret-Old";
        MessageRecorder r;
        TPassForm d(nullptr);
        d.Pass->setText(QStringLiteral("Secret-New"));
        d.Pass1->setText(QStringLiteral("Secret-New"));
        d.BitBtn1Click();
        EXPECT_EQ(r.texts(),
                  (std::vector<std::string>{unexpected, "Не удается установить соединение"}));
    }
    const std::string log = work.read("error.txt");
    EXPECT_EQ(log.find("Secret"), std::string::npos) << log;
    const std::string em = "registr.php?em=reader%40example%2eorg";
    EXPECT_NE(log.find(em + "&ps=***\""), std::string::npos) << log;
    EXPECT_NE(log.find(em + "&ps=***&nps=***\""), std::string::npos) << log;
}

TEST_F(WindowShop, CancelAfterARefusedOkKeepsTheProxyInForce) {
    // The settings in force go through a working proxy (this server answers every URL).
    MiniServer proxy(fixed("BIN=1"));
    Shop().hosts.shop = "http://shop.example/";
    Shop().settings.useProxy = true;
    Shop().settings.proxyHost = "127.0.0.1";
    Shop().settings.proxyPort = proxy.port();
    applyProxySettings();
    const std::string inForce = Shop().Http1.Proxy;

    MessageRecorder r;
    TPassForm d(nullptr);
    d.Pass->setText(QStringLiteral("pw"));
    d.Pass1->setText(QStringLiteral("pw"));
    d.port->setText(QString::number(closedPort())); // a typing error
    d.BitBtn1Click();
    EXPECT_EQ(r.texts(),
              (std::vector<std::string>{"Соединение установить не удалось, проверьте настройки PROXY",
                                        "Не удается установить соединение, проверьте настройки Proxy"}));
    d.BitBtn2->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(Shop().Http1.Proxy, inForce);
    EXPECT_EQ(ShopAnswerNumber(shopUrl("biblio/getrubs.php")), 1); // "Каталог" works again
    EXPECT_EQ(r.messages.size(), 2u);
}
