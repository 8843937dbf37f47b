/*
 * Builds the window for a task A: the shared top from taskWindowTop, then one row with four option
 * buttons and the OK and cancel buttons made by resultButton with results 1 and 2. Choice holds
 * the picked option index. Each option click stores its index, enables OK and repaints all four
 * options from List.
 */
#include "exam/Srca.h"

#include "exam/ExamForms.h"
#include "platform/viewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TZadA::TZadA(QWidget* owner, int preselected, const ExamTask& task, const QString& name)
    : QDialog(owner), Choice(preselected) {
    setObjectName(QStringLiteral("ZadA"));
    // taskWindowTop fills Img, Name and Htm through its reference arguments, so they must not be
    // used before this call.
    QVBoxLayout* column = taskWindowTop(*this, task.question, name, Img, Name, Htm);
    resize(720, 520);

    Work = new QWidget(this);
    Work->setObjectName(QStringLiteral("Work"));
    auto* row = new QHBoxLayout(Work);
    row->setContentsMargins(0, 0, 0, 0);
    List = optionList(8, {40, 39});
    PictureButton** options[4] = {&B1, &B2, &B3, &B4};
    for (int k = 0; k < 4; ++k) {
        *options[k] = new PictureButton(QStringLiteral("B%1").arg(k + 1), Work);
        connect(*options[k], &QToolButton::clicked, this, [this, k] { B1Click(k); });
        row->addWidget(*options[k]);
    }
    row->addSpacing(40);
    Button2 = resultButton(this, QStringLiteral("Button2"), QStringLiteral("ОК"), 1);
    OptionBox972 = resultButton(this, QStringLiteral("OptionBox972"), QStringLiteral("ОТМЕНА"), 2);
    // Reparented into Work so that the row layout can hold them next to the options.
    Button2->setParent(Work);
    OptionBox972->setParent(Work);
    row->addWidget(Button2);
    row->addWidget(OptionBox972);
    column->addWidget(Work, 0, Qt::AlignHCenter);

    // OK stays disabled while nothing is chosen, so a window opened with -1 can only end with OK
    // after a click.
    Button2->setEnabled(Choice >= 0);
    redraw();
    centreOnScreen(*this);
}

void TZadA::B1Click(int option) {
    Choice = option;
    Button2->setEnabled(true);
    redraw();
}

void TZadA::redraw() {
    PictureButton* const options[4] = {B1, B2, B3, B4};
    for (int k = 0; k < 4; ++k)
        options[k]->setPicture(List[size_t(2 * k + (k == Choice ? 0 : 1))]);
}
