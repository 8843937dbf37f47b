// The small find dialog shared by the contents search and the in-page search.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QRect;

class TKontFnd : public QDialog {
    Q_OBJECT
  public:
    // The search routine the command installs: the text, whole word, upward, match case; true
    // when something was found.
    using Routine =
        std::function<bool(const QString& text, bool wholeWord, bool upward, bool matchCase)>;

    // Modeless, stays on top, deletes itself when closed; closing by any means clears
    // dialogFlag, the owner's "a find dialog is open" flag.
    TKontFnd(QWidget* owner, bool& dialogFlag);

    Routine routine;
    int HelpContext = 0;

    QLabel* Label1;
    QLineEdit* FndTxt;
    QPushButton* Button1; // "Найти далее"
    QPushButton* Button2; // "Закрыть"
    QCheckBox* Full;      // whole word
    QCheckBox* Case;      // match case
    QGroupBox* Up;        // direction
    QRadioButton* UpUpward;
    QRadioButton* UpDownward;

    void Button1Click();
    // Moves the dialog off a found text (a rectangle in global coordinates) when it covers it:
    // below the text where the screen has room, else above it, else beside it.
    void keepClearOf(const QRect& found);

  public slots:
    void done(int result) override;

  private:
    bool& m_flag;
};
