#include "shop/Scrpsw.h"

#include "app/Main.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "shop/Srcgtpass.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

namespace {

// While a request runs the windows repaint, but input and closing wait: the caller's state must
// still be there when the request returns, and no second request may start.
class RequestGuard : public QObject {
  public:
    RequestGuard() {
        if (qApp) {
            qApp->installEventFilter(this);
            QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        }
        Shop().Http1.OnIdle = [] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }
    ~RequestGuard() override {
        Shop().Http1.OnIdle = nullptr;
        if (qApp) {
            QApplication::restoreOverrideCursor();
            qApp->removeEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Close:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
            e->ignore();
            return true;
        default:
            return false;
        }
    }
};

} // namespace

std::string ShopFolder() {
    return FirstUserPath;
}

namespace {
int g_running = 0; // requests on the stack: timers still run while one waits
} // namespace

bool ShopRequestRunning() {
    return g_running > 0;
}

int32_t ShopAnswerNumber(const std::string& url, int32_t fallback) {
    std::optional<std::string> payload;
    if (ShopRequest(url, payload) > 0 && payload) return readDecimal(*payload);
    return fallback;
}

void ReportScriptError(const std::string& url, const std::string& body) {
    const std::string log = errorLogPath(ShopFolder());
    appendScriptError(log, url, body);
    messageBox(w1251("Непредвиденная ошибка,см.файл ") + log, w1251("Выполнение скрипта"),
               MsgIcon::Stop);
}

int32_t ShopRequest(const std::string& url, std::optional<std::string>& payload) {
    payload.reset();
    ShopAnswer answer;
    {
        ++g_running;
        if (g_running == 1) {
            RequestGuard guard;
            answer = shopExchange(Shop().Http1, url);
        } else {
            // Reached from a timer while another request waits: the client is busy, so this
            // one goes through a client of its own with the same settings.
            const T_HTTP& main = Shop().Http1;
            T_HTTP own;
            own.Proxy = main.Proxy;
            own.Authorization = main.Authorization;
            own.Reference = main.Reference;
            own.ConnectTimeout = main.ConnectTimeout;
            own.TransferTimeout = main.TransferTimeout;
            answer = shopExchange(own, url);
        }
        --g_running;
    }
    switch (answer.status) {
    case ShopStatus::Ok:
        payload = std::move(answer.payload);
        return int32_t(payload->size());
    case ShopStatus::NoMarker:
        ReportScriptError(url, answer.body);
        payload = std::string();
        return 0;
    case ShopStatus::Failed:
        break;
    }
    messageBox(w1251("Соединение установить не удалось, проверьте настройки PROXY"),
               w1251("Установка соединения"), MsgIcon::Stop);
    return -1;
}

void ShopSettingsLoader(bool quiet) {
    ShopState& shop = Shop();
    for (;;) {
        if (readShopSettings(ShopFolder())) return;
        if (quiet) return;
        importSystemProxy(shop.settings, shop.hosts.shop);
        shop.loaderDialog = true;
        TPassForm dialog(Form1);
        shop.loaderDialog = false;
        if (dialog.exec() != QDialog::Accepted) {
            messageBox(w1251("К сожалению, без установки настроек, работа с магазином невозможна"),
                       w1251("Настройки магазина"), MsgIcon::Stop);
            return;
        }
    }
}

void SaveShopSettings() {
    const std::string path = connectIniPath(ShopFolder());
    if (!saveShopSettings(ShopFolder()))
        messageBox(w1251("Не могу открыть файл \"") + path + "\"", w1251("Ошибка"), MsgIcon::Stop);
}

bool OnlineEntryCheck() {
    ShopState& shop = Shop();
    if (!shop.settingsLoaded) {
        ShopSettingsLoader(false);
        if (!shop.settingsLoaded) return false;
    }
    if (!shop.signedIn) {
        TPsForm prompt(Form1);
        prompt.exec();
        if (!shop.signedIn) return false;
    }
    return true;
}

void N58Click() {
    TPassForm dialog(Form1);
    if (dialog.exec() == QDialog::Accepted) applyProxySettings();
}
