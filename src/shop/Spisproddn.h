// The downloaded-books window TSpisProdDn ("Загруженные книги"): the books installed from the
// shop, read from "books.dat", newest first or by title; a book opens in the reader, and a book
// can be taken off the list.
#pragma once

#include "shop/booksdat.h"

#include <QDialog>
#include <QStyledItemDelegate>
#include <cstdint>
#include <vector>

class QAction;
class QListWidget;
class TSpisProdDn;

class SpisProdDnDraw : public QStyledItemDelegate {
  public:
    explicit SpisProdDnDraw(TSpisProdDn* owner);
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    TSpisProdDn* m_owner;
};

class TSpisProdDn : public QDialog {
    Q_OBJECT
  public:
    explicit TSpisProdDn(QWidget* owner);

    QListWidget* List;
    QAction *N1, *N2, *N4, *N6, *N7;

    BooksDat Books;
    std::vector<int32_t> byDate, byTitle;
    int32_t sortMode = 0; // 0 by date, 1 by title, -1 file order
    int32_t chosenId = 0;

    // The record a list position stands for in the current sort mode.
    int32_t recordAt(int32_t position) const;
    int ListMeasureItem(int32_t position) const;
    QFont titleFont() const;

    void N1Click(); // "Загрузить"
    void N2Click(); // "Удалить"
    void N6Click(); // "По алфавиту"
    void N7Click(); // "По дате покупки"

  private:
    void readList();
    void fillItems(int32_t select);
};

// "Загруженные книги": the window; a chosen book opens in the reader.
void N56Click();

