/*
 * Builds a modeless find dialog that stays on top and passes each "find next" press to the search
 * routine its owner installs in routine, showing a message box when nothing is found. The owner's
 * flag is held by reference and cleared in done() before the window closes. Because
 * WA_DeleteOnClose is set, the object deletes itself after that, so the owner must learn that it
 * is gone from the flag alone. After a hit, the owner can call keepClearOf to move the dialog off
 * the found text.
 */
#include "search/Fnddlg.h"

#include "platform/messages.h"
#include "platform/text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

TKontFnd::TKontFnd(QWidget* owner, bool& dialogFlag)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_flag(dialogFlag) {
    setObjectName(QStringLiteral("KontFnd"));
    // The dialog is destroyed after it closes, so nothing may keep a pointer to it once the flag
    // reads false.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Поиск"));

    Label1 = new QLabel(QStringLiteral("Образец:"), this);
    FndTxt = new QLineEdit(this);
    FndTxt->setObjectName(QStringLiteral("FndTxt"));
    Label1->setBuddy(FndTxt);
    Button1 = new QPushButton(QStringLiteral("Найти далее"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As the default button, it is pressed when Enter is hit in the text field, which runs
    // Button1Click.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Закрыть"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Without this, the close button would become the default while it has focus, and Enter would
    // close the dialog instead of searching.
    Button2->setAutoDefault(false);
    Full = new QCheckBox(QStringLiteral("Только слово целиком"), this);
    Full->setObjectName(QStringLiteral("Full"));
    Case = new QCheckBox(QStringLiteral("С учетом регистра"), this);
    Case->setObjectName(QStringLiteral("Case"));
    Up = new QGroupBox(QStringLiteral("Направление поиска"), this);
    Up->setObjectName(QStringLiteral("Up"));
    UpUpward = new QRadioButton(QStringLiteral("Вверх"), Up);
    UpDownward = new QRadioButton(QStringLiteral("Вниз"), Up);
    // The search starts downward; Button1Click passes only UpUpward's state, as the upward
    // argument.
    UpDownward->setChecked(true);
    auto* upRow = new QHBoxLayout(Up);
    upRow->addWidget(UpUpward);
    upRow->addWidget(UpDownward);

    auto* options = new QVBoxLayout;
    options->addWidget(Full);
    options->addWidget(Case);
    options->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    // There are four columns: the label, the text spanning columns 1 and 2 with the options under
    // 0 and 1 and the direction under 2, and the buttons in column 3 spanning both rows.
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(FndTxt, 0, 1, 1, 2);
    grid->addLayout(options, 1, 0, 1, 2);
    grid->addWidget(Up, 1, 2);
    grid->addLayout(buttons, 0, 3, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border
    FndTxt->setMinimumWidth(220);

    connect(Button1, &QPushButton::clicked, this, &TKontFnd::Button1Click);
    // Closing goes through reject and therefore through done(), so the owner's flag is cleared.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TKontFnd::Button1Click() {
    // Until a routine is installed, the button does nothing.
    if (!routine) return;
    // The arguments follow Routine's order: text, whole word, upward, match case.
    if (!routine(FndTxt->text(), Full->isChecked(), UpUpward->isChecked(), Case->isChecked()))
        messageBox(w1251("Образец не найден"), fromQString(windowTitle()), MsgIcon::None);
}

void TKontFnd::done(int result) {
    // Every way of closing (the button, Escape, the window's close box) ends here.
    m_flag = false;
    QDialog::done(result);
}

// Example: found (100,300)-(200,320) widened by the 24 pixel gap becomes (76,276)-(224,344). A
// frame 150 high on an area whose bottom is 1000 fits below it, since 344+150 ≤ 1000, so the
// dialog moves to y 345 and keeps its clamped left edge.
void TKontFnd::keepClearOf(const QRect& found) {
    constexpr int kGap = 24; // between the text and the dialog's frame
    const QRect text = found.adjusted(-kGap, -kGap, kGap, kGap);
    const QRect frame = frameGeometry();
    // A dialog that is already clear of the widened text stays where it is.
    if (!frame.intersects(text)) return;
    const QScreen* screen = this->screen();
    // When there is no screen, the frame's own rectangle is used as the area.
    const QRect area = screen ? screen->availableGeometry() : QRect(frame.topLeft(), frame.size());
    // This keeps the left edge inside the area. The max() stops the upper bound dropping below
    // area.left() when the frame is wider than the area, because std::clamp needs its lower bound
    // to be no greater than its upper bound.
    const int left = std::clamp(frame.left(), area.left(),
                                std::max(area.left(), area.right() - frame.width() + 1));
    QPoint to;
    // The order of preference is below, above, right, then left; the two side placements keep the
    // current top.
    if (text.bottom() + frame.height() <= area.bottom())
        to = QPoint(left, text.bottom() + 1);
    else if (text.top() - frame.height() >= area.top())
        to = QPoint(left, text.top() - frame.height());
    else if (text.right() + frame.width() <= area.right())
        to = QPoint(text.right() + 1, frame.top());
    else
        to = QPoint(std::max(area.left(), text.left() - frame.width()), frame.top());
    // move() places the frame's top left corner of a shown window.
    move(to);
}
