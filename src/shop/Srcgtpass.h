// The shop account dialogs: the settings dialog TPassForm ("Настройки магазина": e-mail,
// password, proxy; OK registers or changes the account) and the password prompt TPsForm
// ("Подтверждение полномочий": the password once per run, its mail, the settings).
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TPassForm : public QDialog {
    Q_OBJECT
  public:
    explicit TPassForm(QWidget* owner);

    QLabel *Label4, *Label5;
    QLineEdit *User, *Pass, *Pass1;
    QCheckBox* Check;
    QLabel *Label6, *Label7, *Label8, *Label9; // the proxy fields' labels
    QLineEdit *proxy, *port, *proxyusr, *proxypsw;
    QPushButton *BitBtn1, *BitBtn2;

    void CheckClick();
    void BitBtn1Click();
};

class TPsForm : public QDialog {
    Q_OBJECT
  public:
    explicit TPsForm(QWidget* owner);

    QLabel* Email;
    QLineEdit* Pass;
    QPushButton *BitBtn1, *BitBtn2, *Button1, *Button2;

    void BitBtn1Click();
    void Button1Click();
    void Button2Click();
};
