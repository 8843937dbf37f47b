// The about window: shaped from its picture (the magenta pixels are not part of it), dragged by
// its caption band, closed by its button or Esc; a click on one small spot of the picture or
// Ctrl+Alt+D opens the developer window.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QRegion>

class QAction;
class QMenu;
class QToolButton;

class TNewAbout : public QDialog {
    Q_OBJECT
  public:
    explicit TNewAbout(QWidget* owner);

    QPixmap Picture;      // the about picture; pure magenta is transparent
    QRegion CaptionRgn;   // where a press drags the window
    QToolButton* But;     // the close button
    QMenu* PopupMenu1;    // never shown: its entries exist for their shortcuts
    QAction *Close1, *N1; // "Закрыть" (Esc), "1" (Ctrl+Alt+D)

    // Whether a press at this client point opens the developer window.
    static bool isDeveloperSpot(QPoint p);
    void N1Click(); // the developer window, modal

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool m_dragging = false;
    QPoint m_dragOffset;
};
