// The verdict of a choice exercise.
#pragma once

#include <QDialog>

class PictureButton;
class QLabel;

class TPrav : public QDialog {
    Q_OBJECT
  public:
    // wrong: НЕПРАВИЛЬНО over ПРАВИЛЬНО.
    TPrav(QWidget* owner, bool wrong);

    QLabel *Image1, *Image2;
    PictureButton* OptionBox972;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};
