// The book filter TFiltrKnig ("Поиск книг"): rubrics picked from the tree, series and publishers
// ticked, title, author, description and developer typed; "Искать" turns them into the where and
// having clauses of the book query. Also the on-line search command.
#pragma once

#include "shop/catalog.h"
#include "shop/filter.h"

#include <QDialog>
#include <array>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class TTreeKat;

class TFiltrKnig : public QDialog {
    Q_OBJECT
  public:
    explicit TFiltrKnig(QWidget* owner);

    TTreeKat* Kats;
    QListWidget *Otbor, *Sers, *Izds;
    QLineEdit *Nazv, *Autor, *Info, *Razr;
    QPushButton *BitBtn1, *BitBtn2;

    // Results after "Искать".
    FilterClauses Clauses;

    void ListRubrDblClick(); // choose the selected leaf rubric
    void OtborDblClick();    // remove the selected chosen rubric
    void BitBtn1Click();

    // The record the clauses are built from, as the controls stand.
    TFiltr filtr() const;
    // Rubric id -> its position in Otbor + 1; 0 when not chosen.
    std::array<uint16_t, 1024> Selection{};

  private:
    void loadGloss(QListWidget* list, int tip, std::vector<int32_t>& ids);
    std::vector<int32_t> m_serIds, m_izdIds;
};

// "Поиск (ON-LINE)".
void ONLINE2Click();
