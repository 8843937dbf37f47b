// The worked answer of a task, which the user compares with his own solution.
#pragma once

#include <QDialog>
#include <string>

class BookViewer;
class PictureButton;

class TOtvB : public QDialog {
    Q_OBJECT
  public:
    // Closes with 6 when the user's solution agrees, 7 when it does not.
    TOtvB(QWidget* owner, const std::string& answer1251);

    BookViewer* Htm;
    PictureButton *Button2, *OptionBox971;
};
