// The choice exercise: up to nine numbered options and an immediate verdict.
#pragma once

#include "exam/testfile.h"

#include <QDialog>
#include <QPixmap>
#include <array>
#include <vector>

class PictureButton;

class TResh1 : public QDialog {
    Q_OBJECT
  public:
    // When the record cannot be read, status() says why and the window must not be shown.
    TResh1(QWidget* owner, int32_t offset);
    const TestStatus& status() const { return m_status; }

    void B1Click(int option);
    void Button2Click(); // OK: the verdict
    void Button3Click(); // help

    int Right = 0, Options = 0;
    int Selected = -1;
    std::array<PictureButton*, 9> B{};
    PictureButton *Button2, *Button3, *OptionBox972;
    std::vector<QPixmap> List; // 20 pictures of 32x31

  private:
    void redraw();
    int32_t m_offset;
    TestStatus m_status;
};
