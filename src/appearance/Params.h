// "Оформление": the colour scheme, hand-set colours and fonts of the two panes and the colour of
// words found by search.
#pragma once

#include "appearance/appearancestate.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

class TFParam : public QDialog {
    Q_OBJECT
  public:
    explicit TFParam(QWidget* owner);

    QComboBox* Schema;
    QCheckBox* Hand;
    QWidget* Panel1;
    QPlainTextEdit* FName2; // contents window sample
    QPushButton* Button1;   // "Изменить..." of the contents window
    QPlainTextEdit* FName1; // text window sample
    QPushButton* Button2;   // "Изменить..." of the text window
    QToolButton* selCol;
    QPushButton *Button5, *Button6, *Button3; // OK, Cancel, Apply

    void Button5Click();
    void Button3Click();
    void Button6Click();
    void Button1Click();
    void Button2Click();
    void selColClick();
    void HandClick();

    // The samples' fonts and colours and the swatch's colour as the dialog holds them.
    AppFont font1, font2;
    int32_t back1 = 0, back2 = 0, selColour = 0;
    int openingSelection = -1;

    // Opens the font dialog for a sample; tests replace it to play the user's part.
    static inline std::function<int(QDialog&)> runFontDialog;

  protected:
    void reject() override; // Esc and closing the window act as "Отмена"

  private:
    void showSamples();
    // The font dialog on a sample's font and background (changed only by its "OK").
    void editSample(AppFont& font, int32_t& background, bool boldAllowed);
    bool apply(); // false when the chosen scheme could not be loaded

    // The values at opening, for Cancel.
    AppFont m_font1, m_font2;
    int32_t m_back1 = 0, m_back2 = 0, m_sel = 0;
    bool m_hand = false;
};
