/*
 * Builds the help window of an exercise, with every widget placed at a fixed position. The
 * constructor reads a choice record in mode 1 or an answer record in modes 2 and 3. It fills one
 * or two viewers, stacks them with the label in a box inside the scroll area, and widens the
 * window when a page is wider than the designed viewer. fitPage makes each viewer as tall as its
 * page, so the viewers never scroll themselves. Wheel events on the dialog, the viewers and the
 * scroll area all go to scrollByWheel, which moves the scroll area's bar.
 */
#include "exam/Srcpom.h"

#include "app/Main.h"
#include "exam/ExamForms.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// The viewer width of 580 is 20 pixels narrower than the 600-pixel scroll area.
constexpr int kWidth = 640, kScrTop = 64, kScrHeight = 380, kViewerWidth = kWidth - 60;

// A viewer as wide as its page's widest table or picture (at least the designed width) and as
// tall as its page, so the scroll box alone scrolls.
void fitPage(BookViewer& viewer) {
    QTextDocument* doc = viewer.document();
    // The first pass at the designed width lets idealWidth report what the page's tables and
    // pictures need. The text is always kept 8 pixels narrower than the viewer. For example, an
    // ideal width of 700 gives a viewer 708 wide.
    doc->setTextWidth(kViewerWidth - 8);
    const int width = std::max(kViewerWidth, int(std::ceil(doc->idealWidth())) + 8);
    doc->setTextWidth(width - 8);
    viewer.setFixedWidth(width);
    // The fixed height is the page's height plus 5 and both frames, so the viewer never needs its
    // own scroll bar.
    viewer.setFixedHeight(documentHeight(viewer) + 5 + 2 * viewer.frameWidth());
}

} // namespace

TPom::TPom(QWidget* owner, int mode, int32_t offset) : QDialog(owner) {
    setObjectName(QStringLiteral("Pom"));
    setUpExamDialog(*this, QStringLiteral("Помощь"));
    // The window is 64 + 380 + 56 = 500 pixels high, which leaves room under the scroll area for
    // the close button.
    setFixedSize(kWidth, kScrTop + kScrHeight + 56);

    Img1 = new QLabel(this);
    Img1->setObjectName(QStringLiteral("Img1"));
    Img1->setPixmap(titlePicture(QStringLiteral("РЕШЕНИЕ"), 300, 40));
    Img2 = new QLabel(this);
    Img2->setObjectName(QStringLiteral("Img2"));
    Img2->setPixmap(titlePicture(QStringLiteral("ОТВЕТ"), 300, 40));
    Img1->adjustSize();
    Img2->adjustSize();
    Img1->move((kWidth - Img1->width()) / 2, 14);
    Img2->move((kWidth - Img2->width()) / 2, 14);

    Scr = new QScrollArea(this);
    Scr->setObjectName(QStringLiteral("Scr"));
    Scr->setGeometry(20, kScrTop, kWidth - 40, kScrHeight);
    auto* box = new QWidget;
    box->setAutoFillBackground(true);
    QPalette paper = box->palette();
    paper.setColor(QPalette::Window, examLook().taskBackground);
    box->setPalette(paper);
    Label2 = new QLabel(QStringLiteral("Правильный вариант ответа :"), box);
    Label2->setObjectName(QStringLiteral("Label2"));
    Otv = new QLabel(box);
    Otv->setObjectName(QStringLiteral("Otv"));
    QFont bold = Label2->font();
    bold.setBold(true);
    bold.setPointSize(11);
    Label2->setFont(bold);
    Otv->setFont(bold);
    Htm = new BookViewer(box);
    Htm->setObjectName(QStringLiteral("Htm"));
    Htm2 = new BookViewer(box);
    Htm2->setObjectName(QStringLiteral("Htm2"));
    for (BookViewer* v : {Htm, Htm2}) {
        setUpTaskViewer(*v, true);
        v->setFixedWidth(kViewerWidth);
        v->setFrameShape(QFrame::NoFrame);
        v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Filtering each viewer's viewport sends its wheel events to eventFilter instead of the
        // viewer.
        v->viewport()->installEventFilter(this);
    }

    Button1 = resultButton(this, QStringLiteral("Button1"), QStringLiteral("ЗАКРЫТЬ"), 1);
    Button1->move((kWidth - 110) / 2, kScrTop + kScrHeight + 14);

    std::string question, answer;
    int32_t right = 0;
    // The window is built even when the read fails. status() tells the caller not to show it.
    if (mode == 1) {
        ChoiceRecord r;
        if (Form1) m_status = readChoiceRecord(Form1->BasePath(), offset, r, ChoiceUse::Help);
        question = r.question;
        right = r.right;
    } else {
        AnswerRecord r;
        if (Form1) m_status = readAnswerRecord(Form1->BasePath(), offset, r);
        question = r.question;
        answer = r.answer;
    }

    // y walks down the box: each placed widget adds its height plus 5.
    int y = 5;
    if (mode == 1) {
        // In mode 1 the right option number is shown on the label's line, and the answer viewer is
        // not used.
        Otv->setText(QString::number(right));
        Htm2->hide();
        Img2->hide();
    } else {
        Otv->hide();
        Img1->hide();
        Label2->setText(QStringLiteral("Правильный ответ"));
        showFragment(*Htm2, answer, "tmp2.htm");
        fitPage(*Htm2);
        // Mode 3 shows only the answer viewer, starting at the top of the box.
        if (mode == 3) {
            Label2->hide();
            Htm->hide();
        }
    }
    if (mode != 3) {
        showFragment(*Htm, question, "tmp1.htm");
        fitPage(*Htm);
        Htm->move(5, y);
        y += Htm->height() + 5;
        Label2->adjustSize();
        Label2->move(5, y);
        Otv->adjustSize();
        // Otv sits 6 pixels to the right of the label, on the same line.
        Otv->move(5 + Label2->width() + 6, y);
        y += Label2->height() + 5;
    }
    if (mode != 1) {
        Htm2->move(5, y);
        y += Htm2->height() + 5;
    }
    // The box is as wide as the widest visible viewer (at least kViewerWidth) plus 5-pixel margins
    // on both sides. For example, a 708-pixel viewer gives a 718-pixel box.
    int content = kViewerWidth;
    for (BookViewer* v : {Htm, Htm2})
        if (!v->isHidden()) content = std::max(content, v->width());
    box->resize(content + 10, y);
    Scr->setWidget(box);
    Scr->viewport()->installEventFilter(this);
    // Only a page wider than the designed viewer makes the window grow.
    if (content > kViewerWidth) widenFor(box->width());
    centreOnScreen(*this);
}

void TPom::widenFor(int range) {
    // The scroll box takes the page's width (and its own frame and bar), the window grows as
    // much, as far as the screen allows; the titles and the button stay centred.
    const bool tall = Scr->widget()->height() > kScrHeight - 2 * Scr->frameWidth();
    const int bar = tall ? Scr->verticalScrollBar()->sizeHint().width() : 0;
    // For example, a 718-pixel box with 1-pixel frames and a 16-pixel bar wants 741 pixels. That
    // is 141 more than the 600-pixel scroll area, if the screen allows it.
    const int wanted = range + 5 + 2 * Scr->frameWidth() + bar;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int most = screen ? screen->availableGeometry().width() - 20 : kWidth;
    // The growth is never negative, and it never makes the window wider than the screen's free
    // width less 20.
    const int grow = std::clamp(wanted - Scr->width(), 0, std::max(0, most - kWidth));
    if (grow == 0) return;
    const int width = kWidth + grow;
    setFixedSize(width, height());
    Scr->resize(Scr->width() + grow, Scr->height());
    for (QWidget* w :
         {static_cast<QWidget*>(Img1), static_cast<QWidget*>(Img2), static_cast<QWidget*>(Button1)})
        w->move((width - w->width()) / 2, w->y());
}

void TPom::scrollByWheel(int delta) {
    QScrollBar* bar = Scr->verticalScrollBar();
    // A positive delta scrolls up by 30 pixels, and zero or a negative delta scrolls down by 30.
    // The value is clamped to the bar's range.
    const int step = delta <= 0 ? 30 : -30;
    bar->setValue(std::clamp(bar->value() + step, 0, bar->maximum()));
}

void TPom::wheelEvent(QWheelEvent* event) {
    scrollByWheel(event->angleDelta().y());
    event->accept();
}

bool TPom::eventFilter(QObject* watched, QEvent* event) {
    // The viewers are as tall as their pages: the wheel anywhere scrolls the box.
    if (event->type() == QEvent::Wheel) {
        scrollByWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        // The event is consumed, so the viewer under the wheel does not also handle it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
