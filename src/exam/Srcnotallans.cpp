/*
 * Builds the question shown before an exam is finished with tasks left unanswered. Two title
 * pictures sit one above the other, over OK and cancel buttons made by resultButton with results 1
 * and 2.
 */
#include "exam/Srcnotallans.h"

#include "exam/ExamForms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TNotAll::TNotAll(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("NotAll"));
    setUpExamDialog(*this, QStringLiteral("Экзамен"));
    auto* column = new QVBoxLayout(this);
    auto* img1 = new QLabel(this);
    // The question is split over two 400-pixel title pictures, one line each, so that each line
    // fits its picture.
    img1->setPixmap(titlePicture(QStringLiteral("ВЫ ОТВЕТИЛИ НЕ НА ВСЕ ВОПРОСЫ."), 400, 34));
    auto* img2 = new QLabel(this);
    img2->setPixmap(titlePicture(QStringLiteral("ДЕЙСТВИТЕЛЬНО ХОТИТЕ ЗАКОНЧИТЬ?"), 400, 34));
    column->addWidget(img1, 0, Qt::AlignHCenter);
    column->addWidget(img2, 0, Qt::AlignHCenter);
    OptionBox971 = resultButton(this, QStringLiteral("OptionBox971"), QStringLiteral("ОК"), 1);
    OptionBox972 = resultButton(this, QStringLiteral("OptionBox972"), QStringLiteral("ОТМЕНА"), 2);
    addCentredRow(column, {OptionBox971, OptionBox972});
    // Not placed here: shown, the dialog centres itself over its owner at its laid-out size.
}
