// The book card TKart ("Подробнее о книге"): a book of a book list in detail with its
// installation variants, the order status of the chosen variant and the one main action it
// offers: order and pay, or download and install.
#pragma once

#include "shop/card.h"

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CoverLoader;
class QImage;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TKart : public QDialog {
    Q_OBJECT
  public:
    // The book record's fields: id, title, date, cover name, author, developer (cleaned). The
    // cover's bytes when known; otherwise it is fetched in the background.
    TKart(QWidget* owner, const std::vector<std::string>& record, CardPayload card,
          const std::string& cover);

    QLabel* Img;
    QLabel* Name;
    QLineEdit *Autor, *Razr;
    QLabel* Izd;
    QPlainTextEdit* Info;
    QPushButton* Button1; // "Описание на сайте"
    QListWidget* Var;
    QLabel *ID, *Label4, *Cost, *Label6, *Size, *Zakaz;
    QPushButton* Button;  // the main button
    QPushButton* Button2; // "Проверить заказ"
    QProgressBar* Progr;
    QPushButton* BitBtn1; // "Закрыть"

    void StatusCheck(); // also Button2's handler
    void VarChange();
    void ButtonClick();
    void Button1Click();

    int32_t orderStatus() const { return m_status; }
    bool downloading() const { return m_downloading; }
    // The selected variant, nullptr when none is.
    const CardVariant* selected() const;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

  private:
    void showCover(const QImage& picture);
    void order();
    void download();
    void install(const CardVariant& v);

    CardPayload m_card;
    std::string m_coverName;
    CoverLoader* m_coverLoader = nullptr;
    int64_t m_received = 0;
    int64_t m_expected = 0;
    int32_t m_status = -1;
    bool m_downloading = false;
    bool m_closed = false;
};

// Opens the card for record index of a book list window's answer (fields as the list gives
// them): asks the shop for the card, shows it modally and destroys it. No card when the request
// fails or its answer is not a card.
void OpenKart(QWidget* owner, const std::vector<std::string>& record);
// The card ready to show (the first status check done); nullptr when there is none.
std::unique_ptr<TKart> createKart(QWidget* owner, const std::vector<std::string>& record);

// Connects the card to the book list windows and "Загруженные книги" to the main window.
class TForm1;
void connectKartCommands(TForm1& form);
