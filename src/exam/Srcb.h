// Task window for tasks B and C: the question; OK checks the answer, typed or judged.
#pragma once

#include "exam/testfile.h"

#include <QDialog>
#include <string>

class BookViewer;
class PictureButton;
class QLabel;

class TZadB : public QDialog {
    Q_OBJECT
  public:
    TZadB(QWidget* owner, const ExamTask& task, const QString& name);

    void Button2Click();

    int State = 0;          // after 1: 1 right, 2 wrong
    std::string AnswerText; // the typed answer with "." for ","
    QLabel* Img;
    QLabel* Name;
    BookViewer* Htm;
    PictureButton *Button2, *OptionBox972;

  private:
    std::string m_answer;
};
