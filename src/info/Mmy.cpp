/*
 * Builds the modal developer window. It holds a titled group box with one large label, bold, red
 * and centred, and an OK button that accepts the window.
 */
#include "info/Mmy.h"

#include "platform/text.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TMy::TMy(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("My"));
    setWindowTitle(toQString(w1251("Разработчик")));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    GroupBox1 =
        new QGroupBox(toQString(w1251("Разработчик программной оболочки и конвертеров:")), this);
    auto* inner = new QVBoxLayout(GroupBox1);
    Label1 = new QLabel(toQString(w1251("Группа разработки ИД «Тальмаран»")), GroupBox1);
    // The label's own font is copied, so its family is kept and only the size and weight change.
    QFont big = Label1->font();
    big.setPointSize(16);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setStyleSheet(QStringLiteral("color: #d00000;"));
    Label1->setAlignment(Qt::AlignCenter);
    inner->addWidget(Label1);
    layout->addWidget(GroupBox1);
    Button1 = new QPushButton(toQString(w1251("ОК")), this);
    Button1->setDefault(true);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    // Default and cancel button at once: Enter presses it, and Esc closes the window as it does.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // With the layout's size fixed, the window takes the size its contents need and cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
