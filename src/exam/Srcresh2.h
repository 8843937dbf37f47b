// The answer exercise: solve on paper, then look at the answer or the whole solution.
#pragma once

#include <QDialog>
#include <cstdint>

class PictureButton;

class TResh2 : public QDialog {
    Q_OBJECT
  public:
    TResh2(QWidget* owner, int32_t offset);

    void Button2Click(); // the answer alone
    void Button3Click(); // question and answer

    PictureButton *Button2, *Button3, *OptionBox972;

  private:
    void help(int mode);
    int32_t m_offset;
};
