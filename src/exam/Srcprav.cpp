/*
 * Shows the verdict of a choice exercise as one of two drawn pictures at the same place, with a
 * close button that ends the dialog with 2. Enter presses that button instead of passing through
 * the dialog's own key handling.
 */
#include "exam/Srcprav.h"

#include "exam/ExamForms.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {

// Draws the text centred on a 300 x 70 rounded panel. The panel has a lighter fill and a darker
// edge of the given colour. Outside the panel the picture stays transparent.
QPixmap verdictPicture(const QString& text, const QColor& colour) {
    QPixmap pm(300, 70);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(130), 2));
    p.setBrush(colour.lighter(185));
    p.drawRoundedRect(QRectF(2, 2, 296, 66), 10, 10);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour.darker(110));
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return pm;
}

} // namespace

TPrav::TPrav(QWidget* owner, bool wrong) : QDialog(owner) {
    setObjectName(QStringLiteral("Prav"));
    setUpExamDialog(*this, QStringLiteral("Ответ"));
    setFixedSize(340, 150);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Both pictures are placed at the same point. Image2 is created later, so when it is visible
    // it lies on top and hides Image1.
    Image1->setPixmap(verdictPicture(QStringLiteral("ПРАВИЛЬНО"), QColor(0x2E, 0x8B, 0x57)));
    Image1->move(20, 16);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(verdictPicture(QStringLiteral("НЕПРАВИЛЬНО"), QColor(0xC0, 0x39, 0x2B)));
    Image2->move(20, 16);
    Image2->setVisible(wrong);
    OptionBox972 = resultButton(this, QStringLiteral("OptionBox972"), QStringLiteral("ЗАКРЫТЬ"), 2);
    OptionBox972->move((340 - 110) / 2, 104);
    centreOnScreen(*this);
}

void TPrav::keyPressEvent(QKeyEvent* event) {
    // The one button is the default one: Enter closes the verdict.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The click runs the button's own handling, which ends the dialog with 2.
        OptionBox972->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
