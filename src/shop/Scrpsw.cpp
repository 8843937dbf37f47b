/*
 * Runs each shop request over the shared client Shop().Http1 and turns its outcome into a payload
 * or a message, next to the settings loader, the online entry check and the connection settings
 * command. For the outermost request, RequestGuard swaps the client's host, trace, idle and cancel
 * hooks for its own and restores them when it goes out of scope. Its idle hook pumps events, drops
 * input outside the wait box and the live window, and after kWaitBoxDelayMs shows WaitBox, whose
 * cancel sets the flag the client polls. A request started from a timer meanwhile goes through a
 * client of its own.
 */
#include "shop/Scrpsw.h"

#include "app/Main.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "shop/Srcgtpass.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The box a request shows once it has waited a second: "Отмена" (or closing the box, or Esc)
// ends the request as a failed one.
class WaitBox : public QDialog {
  public:
    // m_cancelled refers to the guard's flag, so the box must not outlive its RequestGuard; the
    // guard's destructor deletes it.
    explicit WaitBox(QWidget* parent, bool& cancelled) : QDialog(parent), m_cancelled(cancelled) {
        setObjectName(QString::fromUtf8(kWaitBoxName));
        setWindowTitle(QStringLiteral("Установка соединения"));
        auto* text = new QLabel(QStringLiteral("Соединение с сервером…"), this);
        auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
        cancel->setObjectName(QStringLiteral("Cancel"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text);
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        connect(cancel, &QPushButton::clicked, this, &WaitBox::reject);
        setMinimumWidth(260);
    }
    // The Cancel button, closing the box and Esc all end here; the flag is set before the box
    // hides, so the client's Cancelled hook reports true at its next poll.
    void reject() override {
        m_cancelled = true;
        QDialog::reject();
    }

  private:
    bool& m_cancelled;
};

// The event types the guard drops; paint, timer and other events are not listed, so windows keep
// repainting and timers keep firing while a request waits.
bool isInput(QEvent::Type t) {
    switch (t) {
    case QEvent::Close:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

// Whether o is w, a widget inside it, or its native window.
bool inside(QObject* o, QWidget* w) {
    if (!w) return false;
    if (o == w || o == w->windowHandle()) return true;
    auto* widget = qobject_cast<QWidget*>(o);
    return widget && w->isAncestorOf(widget);
}

// While a request runs the windows repaint and timers run, but input and closing are dropped:
// the caller's state must still be there when the request returns, and no second request may
// start. After a second the wait box takes input, so the user always has a way out.
class RequestGuard : public QObject {
  public:
    // The client's four hooks are saved in the member initialisers before anything is replaced, so
    // the destructor puts back exactly what was there.
    RequestGuard(T_HTTP& http, const ShopRequestOptions& options)
        : m_http(http), m_live(options.live), m_oldReference(http.Reference),
          m_oldTrace(http.OnTrace), m_oldIdle(http.OnIdle), m_oldCancelled(http.Cancelled) {
        m_clock.start();
        if (qApp) {
            qApp->installEventFilter(this);
            QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        }
        if (!options.host.empty()) http.Reference = options.host;
        if (options.trace) http.OnTrace = options.trace;
        http.OnIdle = [this] { idle(); };
        http.Cancelled = [this] { return m_cancelled; };
    }
    // Up to two cursors are pushed: the busy one always (with qApp), the arrow one while the box
    // shows; m_boxCursor tells whether the second still needs popping before the first.
    ~RequestGuard() override {
        m_http.Reference = m_oldReference;
        m_http.OnTrace = m_oldTrace;
        m_http.OnIdle = m_oldIdle;
        m_http.Cancelled = m_oldCancelled;
        delete m_box.data();
        if (qApp) {
            if (m_boxCursor) QApplication::restoreOverrideCursor();
            QApplication::restoreOverrideCursor();
            qApp->removeEventFilter(this);
        }
    }

  protected:
    // Returning true keeps the event from its receiver: a click on the main window is dropped, a
    // click on the box or on options.live goes through.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!isInput(e->type()) || inside(o, m_box) || inside(o, m_live)) return false;
        e->ignore();
        return true;
    }

  private:
    // Called by the client while it waits; the box is made at most once, only after the delay and
    // never after a cancel, and is parented to the active modal dialog when there is one.
    void idle() {
        if (!m_box && !m_cancelled && qApp && m_clock.elapsed() >= kWaitBoxDelayMs) {
            QWidget* owner = QApplication::activeModalWidget();
            if (!owner) owner = QApplication::activeWindow();
            m_box = new WaitBox(owner, m_cancelled);
            QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor)); // the box is clickable
            m_box->show();
            m_box->raise();
            m_box->activateWindow();
            m_boxCursor = true;
        }
        // Pumping events here can fire a timer that calls ShopRequest again, which is why
        // g_running sends such nested calls to a client of their own.
        if (qApp) QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (m_box && !m_box->isVisible() && m_boxCursor) {
            QApplication::restoreOverrideCursor();
            m_boxCursor = false;
        }
    }

    T_HTTP& m_http;
    QPointer<QWidget> m_live;
    QPointer<WaitBox> m_box;
    bool m_cancelled = false;
    bool m_boxCursor = false;
    QElapsedTimer m_clock;
    std::string m_oldReference;
    std::function<void(int64_t)> m_oldTrace;
    std::function<void()> m_oldIdle;
    std::function<bool()> m_oldCancelled;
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

// ShopRequest returns more than 0 only with a non-empty payload, so a missing marker (0) and a
// failure (-1) both give fallback, after ShopRequest has shown its message.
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

std::string ConnectionFailedText() {
    return Shop().Http1.Proxy.empty()
               ? w1251("Соединение установить не удалось")
               : w1251("Соединение установить не удалось, проверьте настройки PROXY");
}

int32_t ShopRequest(const std::string& url, std::optional<std::string>& payload,
                    const ShopRequestOptions& options) {
    payload.reset();
    ShopAnswer answer;
    {
        // The counter rises before the guard is made and falls after it is destroyed, so only the
        // outermost request installs a guard.
        ++g_running;
        if (g_running == 1) {
            // The guard lives only for the exchange: hooks and cursor are restored before any
            // message below is shown, so message boxes take input normally.
            RequestGuard guard(Shop().Http1, options);
            answer = shopExchange(Shop().Http1, url);
        } else {
            // Reached from a timer while another request waits: the client is busy, so this
            // one goes through a client of its own with the same settings.
            const T_HTTP& main = Shop().Http1;
            T_HTTP own;
            own.Proxy = main.Proxy;
            own.Authorization = main.Authorization;
            own.Reference = options.host.empty() ? main.Reference : options.host;
            own.OnTrace = options.trace;
            own.ConnectTimeout = main.ConnectTimeout;
            own.TransferTimeout = main.TransferTimeout;
            own.TotalTimeout = main.TotalTimeout;
            answer = shopExchange(own, url);
        }
        --g_running;
    }
    if (options.outcome) *options.outcome = answer.status;
    switch (answer.status) {
    case ShopStatus::Ok:
        payload = std::move(answer.payload);
        // Ok with an empty payload also returns 0, like a missing marker; options.outcome tells
        // the two apart.
        return int32_t(payload->size());
    case ShopStatus::NoMarker:
        ReportScriptError(url, answer.body);
        payload = std::string();
        return 0;
    case ShopStatus::Failed:
        break;
    }
    // Failed, which includes a request ended by the wait box's Отмена, falls through the switch to
    // this message.
    messageBox(ConnectionFailedText(), w1251("Установка соединения"), MsgIcon::Stop);
    return -1;
}

void OpenInBrowser(const std::string& url) {
    const std::string shown = maskUrl(url);
    browseUrl(url, [shown] {
        addressBox(w1251("Не удалось открыть страницу в браузере. Скопируйте адрес и откройте его "
                         "в браузере сами:"),
                   w1251("Электронная библиотека"), shown);
    });
}

// Repeats until the settings read: each time they do not and quiet is false, the system proxy is
// imported and the dialog opens; an accepted dialog loops back, a rejected one ends with a
// message.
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

// Each unmet step opens its dialog once and fails if the step is still unmet afterwards; a user
// already loaded and signed in sees nothing.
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
