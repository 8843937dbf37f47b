/*
 * Builds and runs the two shop account dialogs, both working on the single ShopState that Shop()
 * returns. TPassForm fills its fields from the shop settings, loading them first unless they are
 * loaded or a loader dialog is open. On OK it checks the e-mail and the password pair and
 * registers with the shop through the proxy as typed. Only a successful answer stores, saves and
 * applies the settings. TPsForm sends the stored e-mail with a typed password; an answer of 1
 * keeps that password for the run and marks the shop signed in. It can also ask the shop to mail
 * the password, or open TPassForm over itself.
 */
#include "shop/Srcgtpass.h"

#include "app/Main.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Widget captions in this file go through this; message box texts and titles go through w1251
// instead.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A line edit whose text is shown masked; used for both account passwords and for the proxy
// password.
QLineEdit* secret(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

// ---- TPassForm --------------------------------------------------------------------------------

TPassForm::TPassForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("PassForm"));
    setHelpContext(*this, 130);
    setWindowTitle(q("Настройки магазина"));
    Label4 =
        new QLabel(q("Для работы с электронной библиотекой \nнеобходим адрес Вашей электронной "
                     "почты.\nЭтот адрес будет использован для идентификации\nВаших заказов."),
                   this);
    User = new QLineEdit(this);
    User->setObjectName(QStringLiteral("User"));
    Label5 = new QLabel(q("Выберите пароль для доступа к \nэлектронному магазину"), this);
    Pass = secret(this);
    Pass->setObjectName(QStringLiteral("Pass"));
    Pass1 = secret(this);
    Pass1->setObjectName(QStringLiteral("Pass1"));

    // The proxy controls get their own grid inside a group box. The check box spans both columns
    // of row 0, and each field sits right of its label in rows 1 to 4.
    auto* panel = new QGroupBox(this);
    Check = new QCheckBox(q("Использовать Proxy"), panel);
    Check->setObjectName(QStringLiteral("Check"));
    Label6 = new QLabel(q("Proxy IP:"), panel);
    proxy = new QLineEdit(panel);
    proxy->setObjectName(QStringLiteral("proxy"));
    Label7 = new QLabel(q("Proxy port:"), panel);
    port = new QLineEdit(panel);
    port->setObjectName(QStringLiteral("port"));
    Label8 = new QLabel(q("Proxy User:"), panel);
    proxyusr = new QLineEdit(panel);
    proxyusr->setObjectName(QStringLiteral("proxyusr"));
    Label9 = new QLabel(q("Proxy Password:"), panel);
    proxypsw = secret(panel);
    proxypsw->setObjectName(QStringLiteral("proxypsw"));
    auto* pg = new QGridLayout(panel);
    pg->addWidget(Check, 0, 0, 1, 2);
    pg->addWidget(Label6, 1, 0);
    pg->addWidget(proxy, 1, 1);
    pg->addWidget(Label7, 2, 0);
    pg->addWidget(port, 2, 1);
    pg->addWidget(Label8, 3, 0);
    pg->addWidget(proxyusr, 3, 1);
    pg->addWidget(Label9, 4, 0);
    pg->addWidget(proxypsw, 4, 1);

    BitBtn1 = new QPushButton(q("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, OK is the one Enter presses while a line edit has focus.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(q("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* grid = new QGridLayout;
    grid->addWidget(Label4, 0, 0, 1, 2);
    grid->addWidget(new QLabel(q("Email:"), this), 1, 0);
    grid->addWidget(User, 1, 1);
    grid->addWidget(Label5, 2, 0, 1, 2);
    grid->addWidget(new QLabel(q("Пароль:"), this), 3, 0);
    grid->addWidget(Pass, 3, 1);
    grid->addWidget(new QLabel(q("Подтвердите пароль:"), this), 4, 0);
    grid->addWidget(Pass1, 4, 1);
    grid->addWidget(panel, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    setSizeGripEnabled(false);

    // clicked is emitted only by user clicks, not by setChecked, so the constructor calls
    // CheckClick itself once the stored state is set.
    connect(Check, &QCheckBox::clicked, this, &TPassForm::CheckClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TPassForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    ShopState& shop = Shop();
    // While a loader dialog is already open, nothing is loaded here; the fields then show whatever
    // the settings hold at this moment.
    if (!shop.settingsLoaded && !shop.loaderDialog) ShopSettingsLoader(false);
    const ShopSettings& s = shop.settings;
    User->setText(toQString(s.email));
    // Both password fields get the stored password, so an untouched form passes the match check in
    // BitBtn1Click.
    Pass->setText(toQString(s.password));
    Pass1->setText(toQString(s.password));
    proxy->setText(toQString(s.proxyHost));
    // The port is shown as a number, so a stored 0 appears as "0" rather than as an empty field.
    port->setText(QString::number(s.proxyPort));
    proxyusr->setText(toQString(s.proxyUser));
    proxypsw->setText(toQString(s.proxyPassword));
    Check->setChecked(s.useProxy);
    // Brings the proxy fields' enabled state in line with the stored useProxy; this also moves
    // focus to the proxy host when it is on, before User takes focus back.
    CheckClick();
    User->setFocus();
}

// Enables the four proxy edits and their four labels exactly when Check is ticked. Focus moves to
// the proxy host only when the box is turned on.
void TPassForm::CheckClick() {
    const bool on = Check->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(proxy), static_cast<QWidget*>(port),
                       static_cast<QWidget*>(proxyusr), static_cast<QWidget*>(proxypsw),
                       static_cast<QWidget*>(Label6), static_cast<QWidget*>(Label7),
                       static_cast<QWidget*>(Label8), static_cast<QWidget*>(Label9)})
        w->setEnabled(on);
    if (on) proxy->setFocus();
}

void TPassForm::BitBtn1Click() {
    const std::string caption = w1251("Настройки магазина");
    const std::string email = fromQString(User->text());
    // Only the presence of '@' is checked: "a@" passes, while "name.example" shows the message and
    // leaves the dialog open with nothing sent.
    if (email.find('@') == std::string::npos) {
        messageBox(w1251("Пожалуйста укажите правильный Email"), caption, MsgIcon::Stop);
        return;
    }
    // The two fields are compared as QStrings, before any conversion, so any difference in them
    // counts.
    if (Pass->text() != Pass1->text()) {
        messageBox(w1251("Пароли не совпадают"), caption, MsgIcon::Stop);
        return;
    }
    const std::string typedPass = fromQString(Pass->text());
    const std::string user = fromQString(proxyusr->text());
    const std::string userPass = fromQString(proxypsw->text());
    // The registration goes through the proxy as typed, before anything is stored. A refused
    // registration puts back the proxy in force before it, so that closing the dialog leaves
    // the stored settings working.
    T_HTTP& http = Shop().Http1;
    // Kept so that a refused or failed registration can put the previous proxy and authorization
    // back.
    const std::string oldProxy = http.Proxy, oldAuthorization = http.Authorization;
    // Host and port are joined as typed: "proxy" and "8080" give "proxy:8080". An empty port field
    // still yields a trailing colon.
    applyProxy(http, Check->isChecked(),
               fromQString(proxy->text()) + ":" + fromQString(port->text()), user, userPass);
    // Read after applyProxy, so the connection message below depends on whether a proxy is now in
    // force, not on the check box alone.
    const bool throughProxy = !http.Proxy.empty();
    ShopState& shop = Shop();
    // The stored password goes as ps and the typed one as nps. On a first registration, ps is
    // whatever the settings hold.
    const int answer = ShopAnswerNumber(shopUrl("biblio/registr.php?em=" + shopEncode(email) +
                                                "&ps=" + shopEncode(shop.settings.password) +
                                                "&nps=" + shopEncode(typedPass)));
    // Only the answers 2 and 0 are handled as refusals; every other number falls through to the
    // success path below.
    if (answer == 2 || answer == 0) {
        http.Proxy = oldProxy;
        http.Authorization = oldAuthorization;
    }
    if (answer == 2) {
        messageBox(w1251("Такой email уже есть"), caption, MsgIcon::Stop);
        return;
    }
    if (answer == 0) {
        messageBox(throughProxy
                       ? w1251("Не удается установить соединение, проверьте настройки Proxy")
                       : w1251("Не удается установить соединение"),
                   caption, MsgIcon::Stop);
        return;
    }
    messageBox(w1251("Регистрационные данные успешно изменены!"), caption, MsgIcon::Information);
    // The settings change only here, after the shop accepted. The port text goes through
    // readDecimal, and it is stored as it comes back from there.
    ShopSettings& s = shop.settings;
    s.email = email;
    s.password = typedPass;
    s.proxyUser = user;
    s.proxyPassword = userPass;
    s.useProxy = Check->isChecked();
    s.proxyHost = fromQString(proxy->text());
    s.proxyPort = readDecimal(fromQString(port->text()));
    // Saved first, then applied from the stored values; that replaces the proxy that applyProxy
    // set from the typed fields.
    SaveShopSettings();
    applyProxySettings();
    accept();
}

// ---- TPsForm ----------------------------------------------------------------------------------

TPsForm::TPsForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("PsForm"));
    setHelpContext(*this, 130);
    setWindowTitle(q("Подтверждение полномочий"));
    Email = new QLabel(this);
    Email->setObjectName(QStringLiteral("Email"));
    Pass = secret(this);
    Pass->setObjectName(QStringLiteral("Pass"));
    BitBtn1 = new QPushButton(q("OK"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(q("Отмена"), this);
    Button1 = new QPushButton(q("Забыли пароль?"), this);
    Button2 = new QPushButton(q("Изменить настройки"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(q("Ваш Email:"), this), 0, 0);
    grid->addWidget(Email, 0, 1);
    grid->addWidget(new QLabel(q("Введите пароль:"), this), 1, 0);
    grid->addWidget(Pass, 1, 1);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(Button1);
    row1->addWidget(Button2);
    auto* row2 = new QHBoxLayout;
    row2->addStretch();
    row2->addWidget(BitBtn1);
    row2->addWidget(BitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(row1);
    outer->addLayout(row2);

    connect(BitBtn1, &QPushButton::clicked, this, &TPsForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TPsForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TPsForm::Button2Click);

    // The e-mail is only shown here and cannot be edited. Button2Click refreshes it when the
    // settings dialog changes it.
    Email->setText(toQString(Shop().settings.email));
    Pass->setFocus();
}

// Sends the stored e-mail with the typed password, reusing the registration script without a new
// password.
void TPsForm::BitBtn1Click() {
    ShopState& shop = Shop();
    const std::string typed = fromQString(Pass->text());
    std::optional<std::string> payload;
    ShopStatus outcome = ShopStatus::Failed;
    ShopRequest(shopUrl("biblio/registr.php?em=" + shopEncode(shop.settings.email) +
                        "&ps=" + shopEncode(typed)),
                payload, {.outcome = &outcome});
    // A request that failed or was not answered has been reported as such: it says nothing about
    // the password.
    if (outcome != ShopStatus::Ok) return;
    // Only an answer that reads as exactly 1 is accepted. The password is kept in the in-memory
    // settings for this run; nothing is saved here.
    if (readDecimal(*payload) == 1) {
        shop.settings.password = typed;
        shop.signedIn = true;
        accept();
        return;
    }
    // Any other answer from a request that did succeed means the password was refused; the dialog
    // stays open for another try.
    messageBox(w1251("Пароль некорректный"), w1251("Подтверждение полномочий"), MsgIcon::Stop);
}

// Asks the shop to mail the password of the stored e-mail; nothing is typed or stored here.
void TPsForm::Button1Click() {
    std::optional<std::string> payload;
    ShopStatus outcome = ShopStatus::Failed;
    ShopRequest(shopUrl("biblio/getpass.php?em=" + shopEncode(Shop().settings.email)), payload,
                {.outcome = &outcome});
    if (outcome != ShopStatus::Ok) return; // reported by the request: nothing about the e-mail
    // 1 means the mail went out; any other number is reported as an unregistered e-mail.
    if (readDecimal(*payload) == 1)
        messageBox(w1251("Пароль выслан Вам по Email"), w1251("Забыли пароль?"),
                   MsgIcon::Information);
    else
        messageBox(w1251("Данный Email не зарегистрирован"), w1251("Забыли пароль?"),
                   MsgIcon::Stop);
}

void TPsForm::Button2Click() {
    // The settings dialog is parented to the main form when there is one, otherwise to this
    // prompt.
    TPassForm settings(Form1 ? static_cast<QWidget*>(Form1) : this);
    // After an accepted change the stored e-mail may be a new one, so the label is read again; the
    // typed password is left as it is.
    if (settings.exec() == QDialog::Accepted) Email->setText(toQString(Shop().settings.email));
}
