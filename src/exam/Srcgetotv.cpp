#include "exam/Srcgetotv.h"

#include "exam/ExamForms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TGetOtv::TGetOtv(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("GetOtv"));
    setUpExamDialog(*this, QStringLiteral("Ответ"));
    auto* column = new QVBoxLayout(this);
    auto* img = new QLabel(this);
    img->setPixmap(titlePicture(QStringLiteral("ВВЕДИТЕ ОТВЕТ"), 320, 36));
    column->addWidget(img, 0, Qt::AlignHCenter);
    Otvet = new QLineEdit(this);
    Otvet->setObjectName(QStringLiteral("Otvet"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(12);
    f.setBold(true);
    Otvet->setFont(f);
    Otvet->setMaxLength(255); // a short answer is at most 255 bytes
    column->addWidget(Otvet);
    OptionBox971 = resultButton(this, QStringLiteral("OptionBox971"), QStringLiteral("ОК"), 1);
    OptionBox972 = resultButton(this, QStringLiteral("OptionBox972"), QStringLiteral("ОТМЕНА"), 2);
    addCentredRow(column, {OptionBox971, OptionBox972});
    // Enter confirms (the default button), Esc cancels.
    connect(Otvet, &QLineEdit::returnPressed, this, [this] { done(1); });
    Otvet->setFocus();
    // Not placed here: shown, the dialog centres itself over its owner at its laid-out size.
}
