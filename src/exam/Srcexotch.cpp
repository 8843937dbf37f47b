/*
 * Shows a page file in a BookViewer under one of two titles, chosen by help, with a close button
 * and a print button. showExamHelp reads the exam record at an offset and writes its help page to
 * a numbered file under the user path. It then opens this window on that file in help mode.
 * Printing needs an installed printer and goes to the default one.
 */
#include "exam/Srcexotch.h"

#include "app/Main.h"
#include "exam/ExamForms.h"
#include "exam/examrules.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

TExOtch::TExOtch(QWidget* owner, const std::string& path, bool help) : QDialog(owner) {
    setObjectName(QStringLiteral("ExOtch"));
    setUpExamDialog(*this, help ? QStringLiteral("Помощь") : QStringLiteral("Отчет"));
    setSizeGripEnabled(true);
    resize(720, 600);
    auto* column = new QVBoxLayout(this);
    Img1 = new QLabel(this);
    Img1->setObjectName(QStringLiteral("Img1"));
    Img1->setPixmap(titlePicture(QStringLiteral("ОТЧЁТ ПО ЭКЗАМЕНУ"), 400, 40));
    Img2 = new QLabel(this);
    Img2->setObjectName(QStringLiteral("Img2"));
    Img2->setPixmap(titlePicture(QStringLiteral("ПОМОЩЬ"), 400, 40));
    // Both titles are always in the layout, and only one of them is visible.
    Img1->setVisible(!help);
    Img2->setVisible(help);
    column->addWidget(Img1, 0, Qt::AlignHCenter);
    column->addWidget(Img2, 0, Qt::AlignHCenter);

    Htm = new BookViewer(this);
    Htm->setObjectName(QStringLiteral("Htm"));
    Htm->setFrameShape(QFrame::Box);
    setUpTaskViewer(*Htm, false, true);
    Htm->loadFile(path);
    column->addWidget(Htm, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Close ends the dialog with 2.
    Button1 = resultButton(this, QStringLiteral("Button1"), QStringLiteral("ЗАКРЫТЬ"), 2);
    Button2 = new PictureButton(QStringLiteral("Button2"), this);
    Button2->setPicture(buttonFace(QStringLiteral("ПЕЧАТЬ")));
    connect(Button2, &QToolButton::clicked, this, &TExOtch::Button2Click);
    row->addWidget(Button1);
    row->addSpacing(24);
    row->addWidget(Button2);
    row->addStretch(1);
    column->addLayout(row);
    centreOnScreen(*this);
}

void TExOtch::Button2Click() {
    // Printing without a printer would print nothing and still say it was done.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        messageBox(w1251("Принтер не установлен"), w1251("Отчет"), MsgIcon::Stop);
        return;
    }
    QPrinter printer;
    printer.setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    // Pages 1 to 99999 are asked for, so a report of any ordinary length is printed whole.
    Htm->printRange(printer, 1, 99999);
    messageBox(w1251("Печать закончена"), w1251("Отчет"), MsgIcon::None);
}

void showExamHelp(QWidget* owner, int32_t offset) {
    // Without the main form there are no base or user paths, so nothing is shown.
    if (!Form1) return;
    ExamRecord exam;
    // When the record cannot be read, the error is shown and no window opens.
    if (const TestStatus s = readExamRecord(Form1->BasePath(), offset, exam); !s.ok()) {
        showTestFileError(s, true);
        return;
    }
    const std::string path = writeNumberedPage(Form1->UserPath(), "help", examHelpPage(exam));
    // An empty path means the page could not be written, so an error is shown instead of an empty
    // window.
    if (path.empty()) {
        messageBox(w1251("Не могу создать файл отчета"), w1251("Экзамен"), MsgIcon::Stop);
        return;
    }
    TExOtch window(owner, path, true);
    window.exec();
}
