/*
 * Builds the exercise window from a choice record: up to nine option buttons in one or two centred
 * rows, then OK, help and close. An option click stores its index in Selected and enables OK. OK
 * shows TPrav with the verdict and ends with 1. Help opens TPom in mode 1 on the same offset and
 * ends with 2.
 */
#include "exam/Srcresh1.h"

#include "app/Main.h"
#include "exam/ExamForms.h"
#include "exam/Srcpom.h"
#include "exam/Srcprav.h"
#include "exam/examrules.h"

#include <QLabel>

namespace {

// The designed window: options in rows at 90 and 124, buttons at 170.
constexpr int kWidth = 360, kHeight = 215;
// kOneRowLift is how far the buttons and the window's foot rise when the options fit in one row.
constexpr int kRow1 = 90, kRow2 = 124, kButtonsTop = 170, kOneRowLift = 36;
constexpr QSize kOption(32, 31);

} // namespace

TResh1::TResh1(QWidget* owner, int32_t offset) : QDialog(owner), m_offset(offset) {
    setObjectName(QStringLiteral("Resh1"));
    setUpExamDialog(*this, QStringLiteral("Упражнение"));
    ChoiceRecord record;
    if (Form1) m_status = readChoiceRecord(Form1->BasePath(), offset, record, ChoiceUse::Exercise);
    Right = record.right;
    // A failed read gives zero options, so no option is shown and OK can never be enabled.
    Options = m_status.ok() ? record.options : 0;

    auto* img = new QLabel(this);
    img->setObjectName(QStringLiteral("Img"));
    img->setPixmap(
        titlePicture(QStringLiteral("ВЫБЕРИТЕ ПРАВИЛЬНЫЙ ВАРИАНТ ОТВЕТА"), kWidth - 20, 44));
    img->move(10, 20);

    // List holds two pictures per option: 2k when chosen and 2k+1 when not.
    List = optionList(20, kOption);
    // The first row holds firstOptionRowCount(Options) buttons, and the rest go in the second row.
    const int first = firstOptionRowCount(Options);
    for (int k = 0; k < 9; ++k) {
        B[size_t(k)] = new PictureButton(QStringLiteral("B%1").arg(k + 1), this);
        connect(B[size_t(k)], &QToolButton::clicked, this, [this, k] { B1Click(k); });
        B[size_t(k)]->setVisible(k < Options);
        if (k >= Options) continue;
        const bool firstRow = k < first;
        const int inRow = firstRow ? first : Options - first;
        const int at = firstRow ? k : k - first;
        // Each row is centred by optionRowLeft, with buttons 3 pixels apart. For example, the
        // third button of a row sits 2 × 35 = 70 pixels right of the row's left edge.
        B[size_t(k)]->move(optionRowLeft(kWidth, kOption.width(), inRow) +
                               at * (kOption.width() + 3),
                           firstRow ? kRow1 : kRow2);
    }

    Button2 = new PictureButton(QStringLiteral("Button2"), this);
    Button2->setPicture(buttonFace(QStringLiteral("ОК"), 100));
    Button3 = new PictureButton(QStringLiteral("Button3"), this);
    Button3->setPicture(buttonFace(QStringLiteral("ПОМОЩЬ"), 100));
    OptionBox972 = resultButton(this, QStringLiteral("OptionBox972"), QStringLiteral("ЗАКРЫТЬ"), 2);
    OptionBox972->setPicture(buttonFace(QStringLiteral("ЗАКРЫТЬ"), 100));
    connect(Button2, &QToolButton::clicked, this, &TResh1::Button2Click);
    connect(Button3, &QToolButton::clicked, this, &TResh1::Button3Click);
    // With one row of options the buttons and the window's foot move up.
    const int lift = Options < 6 ? kOneRowLift : 0;
    // Three 100-pixel buttons with two 10-pixel gaps leave (360 - 320) / 2 = 20 pixels on the
    // left, so the buttons sit at 20, 130 and 240.
    int left = (kWidth - 3 * 100 - 2 * 10) / 2;
    for (PictureButton* b : {Button2, Button3, OptionBox972}) {
        b->move(left, kButtonsTop - lift);
        left += 110;
    }
    // With four options the lift is 36, so the buttons sit at 134 and the window is 179 pixels
    // high.
    setFixedSize(kWidth, kHeight - lift);
    // OK stays disabled until an option is chosen, so Selected is never -1 in Button2Click.
    Button2->setEnabled(false);
    redraw();
    centreOnScreen(*this);
}

void TResh1::B1Click(int option) {
    Selected = option;
    Button2->setEnabled(true);
    redraw();
}

void TResh1::redraw() {
    for (int k = 0; k < Options; ++k)
        B[size_t(k)]->setPicture(List[size_t(2 * k + (k == Selected ? 0 : 1))]);
}

void TResh1::Button2Click() {
    setResult(1);
    // Selected is counted from 0 and Right from 1, hence the + 1.
    TPrav verdict(this, Selected + 1 != Right);
    verdict.exec();
    done(1);
}

void TResh1::Button3Click() {
    setResult(2);
    TPom help(this, 1, m_offset);
    if (help.status().ok())
        help.exec();
    else
        showTestFileError(help.status(), false);
    done(2);
}
