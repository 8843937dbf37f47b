// The developer window, reached from the about window.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

class TMy : public QDialog {
    Q_OBJECT
  public:
    explicit TMy(QWidget* owner);

    QGroupBox* GroupBox1;
    QLabel* Label1;       // the developer's name
    QPushButton* Button1; // "ОК": default and cancel button
};
