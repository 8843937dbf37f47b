/*
 * Shows a task's worked answer in a viewer under a title and asks whether the user's own solution
 * matches it. ДА ends the dialog with 6 and НЕТ with 7. TZadB::Button2Click counts only 6 as
 * right.
 */
#include "exam/Srcotv.h"

#include "exam/ExamForms.h"
#include "platform/viewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TOtvB::TOtvB(QWidget* owner, const std::string& answer1251) : QDialog(owner) {
    setObjectName(QStringLiteral("OtvB"));
    setUpExamDialog(*this, QStringLiteral("Ответ"));
    resize(640, 420);
    auto* column = new QVBoxLayout(this);
    auto* img = new QLabel(this);
    img->setObjectName(QStringLiteral("Img"));
    img->setPixmap(titlePicture(QStringLiteral("ПРАВИЛЬНОЕ РЕШЕНИЕ"), 360, 40));
    column->addWidget(img, 0, Qt::AlignHCenter);
    Htm = new BookViewer(this);
    Htm->setObjectName(QStringLiteral("Htm"));
    setUpTaskViewer(*Htm, true);
    // The answer fragment reaches the viewer through the temporary page name tmp2.htm.
    showFragment(*Htm, answer1251, "tmp2.htm");
    column->addWidget(Htm, 1);
    auto* question = new QLabel(this);
    question->setPixmap(
        titlePicture(QStringLiteral("ВАШЕ РЕШЕНИЕ СОВПАДАЕТ С ПРАВИЛЬНЫМ?"), 420, 30));
    column->addWidget(question, 0, Qt::AlignHCenter);
    // The results 6 and 7 are used here rather than 1 and 2, and the caller tests for 6.
    Button2 = resultButton(this, QStringLiteral("Button2"), QStringLiteral("ДА"), 6);
    OptionBox971 = resultButton(this, QStringLiteral("OptionBox971"), QStringLiteral("НЕТ"), 7);
    addCentredRow(column, {Button2, OptionBox971});
    centreOnScreen(*this);
}
