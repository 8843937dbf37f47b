// The help of an exercise: the question with its right option (mode 1), the question with its
// worked answer (mode 2), or the answer alone (mode 3).
#pragma once

#include "exam/testfile.h"

#include <QDialog>

class BookViewer;
class PictureButton;
class QLabel;
class QScrollArea;

class TPom : public QDialog {
    Q_OBJECT
  public:
    // When the record cannot be read, status() says why and the window must not be shown.
    TPom(QWidget* owner, int mode, int32_t offset);
    const TestStatus& status() const { return m_status; }

    QScrollArea* Scr;
    QLabel *Label2, *Otv;
    BookViewer *Htm, *Htm2;
    QLabel *Img1, *Img2;
    PictureButton* Button1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void scrollByWheel(int delta);
    void widenFor(int range);
    TestStatus m_status;
};
