// A server that accepts and never answers: after a second the request offers "Отмена", which
// gives control back as a failed request; the rest of the program takes no input meanwhile; the
// failure message names the proxy only when there is one; and a failed sign-in is never reported
// as a wrong password.
#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/Srcgtpass.h"
#include "support/messagehook.h"
#include "windowshop.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const char* const kNoConnection = "Соединение установить не удалось";
const char* const kNoConnectionProxy = "Соединение установить не удалось, проверьте настройки PROXY";

QWidget* waitBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(kWaitBoxName) && w->isVisible()) return w;
    return nullptr;
}

} // namespace

TEST_F(WindowShop, AStalledRequestOffersCancel) {
    MiniServer s(fixed("BIN=1"), MiniServer::Mode::Silent);
    at(s);
    Shop().Http1.TransferTimeout = 5; // a client without the box gives up by itself
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    MessageRecorder r;
    bool sawBox = false, editTookKey = false, clicked = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = waitBox();
        if (!box || clicked) return;
        sawBox = true;
        QTest::keyClick(edit, Qt::Key_X); // the waiting window takes no input
        editTookKey = !edit->text().isEmpty();
        clicked = true;
        auto* cancel = box->findChild<QPushButton*>(QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Отмена"));
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    poll.start();
    std::optional<std::string> payload;
    EXPECT_EQ(ShopRequest(shopUrl("biblio/getrubs.php"), payload), -1);
    poll.stop();
    EXPECT_FALSE(payload);
    EXPECT_TRUE(sawBox);
    EXPECT_FALSE(editTookKey);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{kNoConnection}));
    EXPECT_EQ(waitBox(), nullptr);
    QTest::keyClick(edit, Qt::Key_Y); // and input is back
    EXPECT_EQ(edit->text(), QStringLiteral("y"));
}

TEST_F(WindowShop, TheConnectionMessageNamesTheProxyOnlyWhenOneIsSet) {
    const uint16_t nothing = closedPort();
    struct Row {
        const char* what;
        bool useProxy;
        const char* message;
    } rows[] = {{"direct", false, kNoConnection}, {"through a proxy", true, kNoConnectionProxy}};
    for (const Row& row : rows) {
        Shop().hosts.shop = "http://127.0.0.1:" + std::to_string(nothing) + "/";
        Shop().settings.useProxy = row.useProxy;
        Shop().settings.proxyHost = "127.0.0.1";
        Shop().settings.proxyPort = nothing;
        applyProxySettings();
        MessageRecorder r;
        EXPECT_EQ(ShopAnswerNumber(shopUrl("biblio/getrubs.php"), -7), -7) << row.what;
        EXPECT_EQ(r.texts(), (std::vector<std::string>{row.message})) << row.what;
    }
}

TEST_F(WindowShop, AFailedSignInIsNotAWrongPassword) {
    Shop().Http1.TransferTimeout = 1;
    struct Row {
        const char* what;
        MiniServer::Mode mode;
        std::string body;
        std::vector<std::string> messages;
        bool signedIn;
    };
    const Row rows[] = {
        {"never answers", MiniServer::Mode::Silent, "", {kNoConnection}, false},
        {"no marker", MiniServer::Mode::Answer, "<b>Fatal error</b>",
         {"Непредвиденная ошибка,см.файл error.txt"}, false},
        {"refused", MiniServer::Mode::Answer, "BIN=0", {"Пароль некорректный"}, false},
        {"accepted", MiniServer::Mode::Answer, "BIN=1", {}, true},
    };
    for (const Row& row : rows) {
        MiniServer s(fixed(row.body), row.mode);
        at(s);
        Shop().signedIn = false;
        MessageRecorder r;
        TPsForm prompt(nullptr);
        prompt.Pass->setText(QStringLiteral("right"));
        prompt.BitBtn1Click();
        EXPECT_EQ(r.texts(), row.messages) << row.what;
        EXPECT_EQ(Shop().signedIn, row.signedIn) << row.what;
        EXPECT_EQ(prompt.result() == QDialog::Accepted, row.signedIn) << row.what;
    }
    // "Забыли пароль?" likewise: a failed request says nothing about the e-mail.
    MiniServer s(fixed(""), MiniServer::Mode::Silent);
    at(s);
    MessageRecorder r;
    TPsForm prompt(nullptr);
    prompt.Button1Click();
    EXPECT_EQ(r.texts(), (std::vector<std::string>{kNoConnection}));
}
