// The question before finishing an exam with tasks not answered.
#pragma once

#include <QDialog>

class PictureButton;

class TNotAll : public QDialog {
    Q_OBJECT
  public:
    // Closes with 1 (finish anyway) or 2.
    explicit TNotAll(QWidget* owner);

    PictureButton *OptionBox971, *OptionBox972;
};
