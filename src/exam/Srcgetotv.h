// Entry of a short answer.
#pragma once

#include <QDialog>

class PictureButton;
class QLineEdit;

class TGetOtv : public QDialog {
    Q_OBJECT
  public:
    // Closes with 1 (the text is in Otvet) or 2.
    explicit TGetOtv(QWidget* owner);

    QLineEdit* Otvet;
    PictureButton *OptionBox971, *OptionBox972;
};
