/*
 * Builds the answer exercise window: a title picture above a row of three picture buttons, and
 * opens the help window for the record at the same offset when the answer or the solution is asked
 * for. The constructor reads the record only to fill status(). Each click handler sets the dialog
 * result, runs the help window modally in its own mode, and then closes with that same result.
 */
#include "exam/Srcresh2.h"

#include "app/Main.h"
#include "exam/ExamForms.h"
#include "exam/Srcpom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TResh2::TResh2(QWidget* owner, int32_t offset) : QDialog(owner), m_offset(offset) {
    setObjectName(QStringLiteral("Resh2"));
    setUpExamDialog(*this, QStringLiteral("Упражнение"));
    AnswerRecord record;
    // With no main form nothing is read, and the status stays Ok.
    if (Form1) m_status = readAnswerRecord(Form1->BasePath(), offset, record);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 20, 14, 16);
    column->setSpacing(20);
    auto* img = new QLabel(this);
    img->setObjectName(QStringLiteral("Img"));
    img->setPixmap(
        titlePicture(QStringLiteral("РЕШИТЕ ЗАДАЧУ И СРАВНИТЕ СВОЙ ОТВЕТ С ПРАВИЛЬНЫМ"), 440, 44));
    column->addWidget(img, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    Button2 = new PictureButton(QStringLiteral("Button2"), this);
    Button2->setPicture(buttonFace(QStringLiteral("ОТВЕТ")));
    Button3 = new PictureButton(QStringLiteral("Button3"), this);
    Button3->setPicture(buttonFace(QStringLiteral("ПОМОЩЬ")));
    OptionBox972 = resultButton(this, QStringLiteral("OptionBox972"), QStringLiteral("ЗАКРЫТЬ"), 2);
    connect(Button2, &QToolButton::clicked, this, &TResh2::Button2Click);
    connect(Button3, &QToolButton::clicked, this, &TResh2::Button3Click);
    for (PictureButton* b : {Button2, Button3, OptionBox972})
        row->addWidget(b);
    row->addStretch(1);
    column->addLayout(row);
    setFixedSize(sizeHint());
    centreOnScreen(*this);
}

void TResh2::help(int mode) {
    // Mode and offset go to the help window. When it cannot read its record, its message is shown
    // instead of the window.
    TPom pom(this, mode, m_offset);
    if (pom.status().ok())
        pom.exec();
    else
        showTestFileError(pom.status(), false);
}

void TResh2::Button2Click() {
    setResult(1);
    help(3);
    done(1);
}

void TResh2::Button3Click() {
    setResult(2);
    help(2);
    done(2);
}
