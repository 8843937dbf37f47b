// The timed exam: instructions, one picture button per task in row blocks A, B and C, the
// countdown, and the finish that writes the report.
#pragma once

#include "exam/examrules.h"
#include "exam/testfile.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <vector>

class BookViewer;
class PictureButton;
class QLabel;
class QTimer;

class TExam : public QDialog {
    Q_OBJECT
  public:
    // n: the instructions page "<BasePath><n>.htm"; offset: the exam record in "test.dat". When
    // the record cannot be read, status() says why and the window must not be shown.
    TExam(QWidget* owner, int n, int32_t offset);
    const TestStatus& status() const { return m_status; }

    void A1Click(PictureButton* button);
    void Timer1Timer();
    void Button1Click();

    // The millisecond tick the countdown reads (a steady clock; tests move it).
    std::function<uint32_t()> TickCount;

    ExamRecord Exam;
    ExamAnswers Answers;
    int64_t StartTick = -1;
    int Remaining = 1;

    BookViewer* Instr;
    QLabel* Timer;
    QTimer* Timer1;
    PictureButton* OptionBox972; // finish
    std::vector<PictureButton*> ButtonsA, ButtonsB, ButtonsC;
    std::vector<QPixmap> ListA1, ListB1, ListC1, ListA2, ListB2, ListC2;

    // Window width and the tops of the task rows.
    static constexpr int kWidth = 640;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void makeButtons(TaskKind kind, std::vector<PictureButton*>& buttons,
                     const std::vector<QPixmap>& pictures);
    void openTaskA(size_t position);
    void openTaskBC(TaskKind kind, size_t position);

    TestStatus m_status;
    QPointer<QDialog> m_openTask; // the task window on screen, closed when the time is over
    bool m_finishing = false;
};
