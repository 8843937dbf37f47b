// "Выбор шрифта": edits a font and the background colour of its sample.
#pragma once

#include "appearance/appearancestate.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFontDlg : public QDialog {
    Q_OBJECT
  public:
    // font and colour are changed only by "OK" (and the hidden "Попробовать").
    TFontDlg(QWidget* owner, int32_t& colour, AppFont& font);

    QFontComboBox* FontComboBox1;
    QComboBox* Size;
    QToolButton* But;    // font colour
    QToolButton* ButFon; // background colour
    QCheckBox* Bold;
    QPlainTextEdit* Example;
    QPushButton *BitBtn1, *BitBtn2, *Button1;

    void BitBtn1Click();
    void Button1Click();
    void FontComboBox1Change();
    void SizeExit();
    void ButClick();
    void ButFonClick();
    void BoldClick();

    const AppFont& exampleFont() const { return m_example; }

  protected:
    void done(int result) override; // FormClose

  private:
    void showExample();

    int32_t& m_colour;
    AppFont& m_font;
    AppFont m_kept;    // the given font, restored unless "OK"
    AppFont m_example; // the sample's font
    int32_t m_exampleBack;
};

// A colour swatch button shows its colour.
void paintSwatch(QToolButton* button, int32_t colour);
// The colour dialog on a colour; false when the user cancels.
bool chooseColour(QWidget* owner, int32_t& colour);
// A sample memo shows its font on its background.
void paintSample(QPlainTextEdit* memo, const AppFont& font, int32_t background);
