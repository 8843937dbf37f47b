// The answer exercise: solve on paper, then look at the answer or the whole solution.
#pragma once

#include "exam/testfile.h"

#include <QDialog>
#include <cstdint>

class PictureButton;

class TResh2 : public QDialog {
    Q_OBJECT
  public:
    // The window shows no text of its record, but reads it so that a damaged one gives its
    // message at once: when it cannot be read, status() says why and the window must not be shown.
    TResh2(QWidget* owner, int32_t offset);
    const TestStatus& status() const { return m_status; }

    void Button2Click(); // the answer alone
    void Button3Click(); // question and answer

    PictureButton *Button2, *Button3, *OptionBox972;

  private:
    void help(int mode);
    int32_t m_offset;
    TestStatus m_status;
};
