// The catalogue: TRubs ("Доступные разделы"), the rubric tree from which a leaf rubric's books
// are listed, and its command.
#pragma once

#include <QDialog>

class TTreeKat;
class QAction;
class QPushButton;

class TRubs : public QDialog {
    Q_OBJECT
  public:
    explicit TRubs(QWidget* owner);

    TTreeKat* TreeKat1;
    QAction* N1; // "Загрузить список книг"
    QPushButton *BitBtn1, *BitBtn2;

    // Double click or N1: the books of the selected leaf rubric in a book list window.
    void ListRubrDblClick();
};

// "Каталог (ON-LINE)".
void ONLINE1Click();
