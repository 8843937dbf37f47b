// Task window for a task A: the question and four option pictures.
#pragma once

#include "exam/testfile.h"

#include <QDialog>
#include <QPixmap>
#include <vector>

class BookViewer;
class PictureButton;
class QLabel;
class QWidget;

class TZadA : public QDialog {
    Q_OBJECT
  public:
    // preselected: the option index chosen before (0 to 3), or -1. Closes with 1 and Choice set.
    TZadA(QWidget* owner, int preselected, const ExamTask& task, const QString& name);

    void B1Click(int option);

    int Choice = -1;
    QLabel* Img;
    QLabel* Name;
    BookViewer* Htm;
    QWidget* Work;
    PictureButton *B1, *B2, *B3, *B4;
    PictureButton *Button2, *OptionBox972;
    std::vector<QPixmap> List; // 8 pictures of 40x39

  private:
    void redraw();
};
