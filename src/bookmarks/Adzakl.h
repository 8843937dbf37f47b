// The add-bookmark dialog and the add command.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TAddZakl : public QDialog {
    Q_OBJECT
  public:
    explicit TAddZakl(QWidget* owner = nullptr);

    QLabel *Label1, *Label2;
    QLineEdit *Name, *Glav;
    QPushButton *Button1, *Button2;
};

// "Добавить закладку...": asks for a name and a chapter and appends the place on screen to the
// open book's bookmark file.
void AddBookmarkCommand();
