// The book list window TSpisProd: an owner-drawn list with each book's cover, title, author,
// developer and development date; "Подробнее о книге" opens the book card. Also the cover
// fetch with its disk cache, and the cart command.
#pragma once

#include "shop/booklist.h"
#include "shop/coverloader.h"

#include <QDialog>
#include <QImage>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QPainter;
class QListWidget;
class TSpisProd;

class SpisProdDraw : public QStyledItemDelegate {
  public:
    explicit SpisProdDraw(TSpisProd* owner);
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    TSpisProd* m_owner;
};

class TSpisProd : public QDialog {
    Q_OBJECT
  public:
    // The payload passes to the window.
    TSpisProd(QWidget* owner, std::string payload);

    QListWidget* List;
    QAction *N1, *N4;
    BookList Books;

    void N1Click(); // the book card of the selected book
    // ListMeasureItem's height for a title: 20 per wrapped line + 84, at least 105.
    int itemHeight(const std::string& title) const;
    // The cover of a record once it has arrived (null: none to draw); nullptr while it is on its
    // way. Fetched in the background, once per window.
    const QImage* cover(int32_t record);

    QFont titleFont() const;
    QFont rowFont(bool bold) const;

  private:
    CoverLoader* m_covers;
};

// Draws a book's cover in the cover place of an item, from its left, top and bottom edges:
// scaled down to fit the item's height and the 96 pixels left of the title (the aspect ratio
// kept), or a placeholder when there is no picture to draw.
void drawCover(QPainter& p, const QImage* cover, int L, int T, int B);

// The title's lines as the measuring memo wraps them at width pixels.
QStringList wrapTitle(const QString& title, const QFont& font, int width);
// The title lines of a book item on their light-blue bands, right of the cover, from the item's
// left, top and right edges; returns the top of the last band.
int drawTitleBands(QPainter& p, const QStringList& lines, const QFont& font, int L, int T, int R);

// The cover picture of a book: from "imgtmp" of the current folder, else from the shop (and
// then cached there). The length of bytes, 0 or less when there is none.
int32_t FetchCover(const std::string& name, std::string& bytes);

// Opens the book card for record index of the list (set by the book card's part of the
// program; nothing happens while it is empty).
extern std::function<void(TSpisProd& list, int32_t index)> ShowBookCard;

// A book list window over the payload with the caption, shown modally.
void ShowBookList(std::string payload, const char* captionUtf8);

// "Корзина (ON-LINE)".
void N57Click();
