/*
 * Builds the window for tasks B and C. Its OK runs Button2Click, which either shows the worked
 * answer for the user to judge or asks for a typed answer and checks it, then ends with 1 and
 * leaves State and AnswerText for the caller. Cancel ends with 2.
 */
#include "exam/Srcb.h"

#include "exam/ExamForms.h"
#include "exam/Srcgetotv.h"
#include "exam/Srcotv.h"
#include "exam/examrules.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TZadB::TZadB(QWidget* owner, const ExamTask& task, const QString& name)
    : QDialog(owner), m_answer(task.answer) {
    setObjectName(QStringLiteral("ZadB"));
    QVBoxLayout* column = taskWindowTop(*this, task.question, name, Img, Name, Htm);
    resize(720, 480);
    Button2 = new PictureButton(QStringLiteral("Button2"), this);
    Button2->setPicture(buttonFace(QStringLiteral("ОТВЕТИТЬ")));
    connect(Button2, &QToolButton::clicked, this, &TZadB::Button2Click);
    OptionBox972 = resultButton(this, QStringLiteral("OptionBox972"), QStringLiteral("ОТМЕНА"), 2);
    addCentredRow(column, {Button2, OptionBox972});
    centreOnScreen(*this);
}

void TZadB::Button2Click() {
    // The result is 1 while a nested dialog runs. A cancelled entry sets it back to 0 below.
    setResult(1);
    AnswerText.clear();
    if (isWorkedAnswer(m_answer)) {
        TOtvB otv(this, m_answer);
        // TOtvB ends with 6 when the user says his solution agrees. Any other close counts as
        // wrong, and AnswerText stays empty for a worked answer.
        State = otv.exec() == 6 ? 1 : 2;
        done(1);
        return;
    }
    TGetOtv get(this);
    // Anything but 1 from the entry, such as cancel, leaves State and AnswerText untouched and
    // keeps this window open.
    if (get.exec() != 1) {
        setResult(0); // the task stays on screen
        return;
    }
    const std::string typed = fromQString(get.Otvet->text());
    State = shortAnswerRight(typed, m_answer) ? 1 : 2;
    AnswerText = shortAnswerText(typed);
    done(1);
}
