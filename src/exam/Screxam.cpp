/*
 * Runs the timed exam window: the instructions page and a countdown sit below three rows of
 * numbered task buttons, A, B and C, whose pictures swap to filled ones once a task is answered.
 * The clock starts on the first task click; each second Timer1Timer recomputes Remaining from
 * StartTick through TickCount, and at zero it reports time over and rejects the task window held
 * in m_openTask along with the dialogs inside it. Button1Click confirms unanswered tasks, writes a
 * dated report page, shows it and closes.
 */
#include "exam/Screxam.h"

#include "app/Main.h"
#include "exam/ExamForms.h"
#include "exam/Srca.h"
#include "exam/Srcb.h"
#include "exam/Srcexotch.h"
#include "exam/Srcnotallans.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTimer>
#include <chrono>

namespace {

constexpr QSize kSizeA(29, 28), kSizeB(28, 27), kSizeC(28, 28);
// Rows: A at 43 and 74 (ten each), B at 148 and 176 (six each), C at 259.
constexpr int kTopA1 = 43, kTopA2 = 74, kTopB1 = 148, kTopB2 = 176, kTopC = 259;
constexpr int kInstrTop = 300, kInstrHeight = 330;

uint32_t steadyTick() {
    using namespace std::chrono;
    // Milliseconds of the steady clock cut to 32 bits, so the value wraps after about 49.7 days;
    // changes to the wall clock do not move it.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void timeOver() {
    messageBox(w1251("Время отведенное для экзамена закончилось!"), w1251("Экзамен"),
               MsgIcon::Stop);
}

QString taskName(TaskKind kind, size_t position) {
    // Task windows name tasks A with the Cyrillic letter, B and C with the Latin ones.
    const QString letter = kind == TaskKind::A   ? QStringLiteral("А")
                           : kind == TaskKind::B ? QStringLiteral("B")
                                                 : QStringLiteral("C");
    return letter + QString::number(position + 1);
}

} // namespace

TExam::TExam(QWidget* owner, int n, int32_t offset) : QDialog(owner), TickCount(steadyTick) {
    setObjectName(QStringLiteral("Exam"));
    setUpExamDialog(*this, QStringLiteral("Экзамен"));
    setFixedSize(kWidth, kInstrTop + kInstrHeight + 56);

    Instr = new BookViewer(this);
    Instr->setObjectName(QStringLiteral("Instr"));
    Instr->setGeometry(20, kInstrTop, kWidth - 40, kInstrHeight);
    setUpTaskViewer(*Instr, true);
    // The instructions are a page of the data folder: its pictures stand beside it, not in the
    // task texts' "image" folder.
    const auto beside = [](const std::string& name) -> std::optional<QByteArray> {
        if (!Form1) return std::nullopt;
        return pictureIn(Form1->BasePath(), name, true);
    };
    Instr->setImageRequest(beside);
    Instr->setBackgroundRequest(beside);
    // The page is <BasePath><n>.htm, and the viewer is cleared when it cannot be loaded; without a
    // main form nothing is loaded.
    if (Form1 && !Instr->loadFile(Form1->BasePath() + std::to_string(n) + ".htm"))
        Instr->clearPage();

    Timer = new QLabel(QStringLiteral("240:00"), this);
    Timer->setObjectName(QStringLiteral("Timer"));
    QFont clock(QStringLiteral("Arial"));
    clock.setPixelSize(22);
    clock.setBold(true);
    Timer->setFont(clock);
    QPalette red = Timer->palette();
    red.setColor(QPalette::WindowText, examLook().timer);
    Timer->setPalette(red);
    Timer->setGeometry(24, kInstrTop + kInstrHeight + 12, 120, 32);

    OptionBox972 = new PictureButton(QStringLiteral("OptionBox972"), this);
    OptionBox972->setPicture(buttonFace(QStringLiteral("ЗАКОНЧИТЬ ЭКЗАМЕН"), 190, 32));
    OptionBox972->move(kWidth - 190 - 24, kInstrTop + kInstrHeight + 12);
    connect(OptionBox972, &QToolButton::clicked, this, &TExam::Button1Click);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TExam::Timer1Timer);

    // m_status stays at its default without a main form; the caller checks it through status
    // before running the window.
    if (Form1) m_status = readExamRecord(Form1->BasePath(), offset, Exam);
    Answers = ExamAnswers(Exam.tasks.size());

    // Pictures are made for the largest count of each kind; the lists ending in 1 are unanswered
    // faces and those ending in 2 answered, index for index.
    ListA1 = taskButtonList('A', false, kMaxTasksA, kSizeA);
    ListB1 = taskButtonList('B', false, kMaxTasksB, kSizeB);
    ListC1 = taskButtonList('C', false, kMaxTasksC, kSizeC);
    ListA2 = taskButtonList('A', true, kMaxTasksA, kSizeA);
    ListB2 = taskButtonList('B', true, kMaxTasksB, kSizeB);
    ListC2 = taskButtonList('C', true, kMaxTasksC, kSizeC);
    makeButtons(TaskKind::A, ButtonsA, ListA1);
    makeButtons(TaskKind::B, ButtonsB, ListB1);
    makeButtons(TaskKind::C, ButtonsC, ListC1);
}

void TExam::makeButtons(TaskKind kind, std::vector<PictureButton*>& buttons,
                        const std::vector<QPixmap>& pictures) {
    const std::vector<int>& list = Exam.list(kind);
    // Rows hold 10 A, 6 B or 8 C buttons; a button's row picks its top from tops.
    const int perRow = kind == TaskKind::A ? 10 : kind == TaskKind::B ? 6 : 8;
    const int tops[2] = {kind == TaskKind::A   ? kTopA1
                         : kind == TaskKind::B ? kTopB1
                                               : kTopC,
                         kind == TaskKind::A ? kTopA2 : kTopB2};
    // The picture list must not be empty: its first picture's width spaces the row.
    const int width = pictures.front().width();
    for (size_t i = 0; i < list.size(); ++i) {
        const int row = int(i) / perRow;
        // The count in this button's row, so a short last row is centred on its own: with 8 B
        // tasks, row 0 holds 6 and row 1 holds min(6, 8 − 6) = 2.
        const int inRow = std::min<int>(perRow, int(list.size()) - row * perRow);
        auto* b = new PictureButton(taskName(kind, i), this);
        b->setPicture(pictures[i]);
        b->move(taskRowLeft(kWidth, width, inRow) + (int(i) % perRow) * (width + 2), tops[row]);
        connect(b, &QToolButton::clicked, this, [this, b] { A1Click(b); });
        buttons.push_back(b);
    }
}

void TExam::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The headings of the three row blocks.
    QPainter p(this);
    const int w = kWidth - 40;
    p.drawPixmap(20, 8, titlePicture(QStringLiteral("ЧАСТЬ А — ВЫБЕРИТЕ ОДИН ВАРИАНТ"), w, 28));
    p.drawPixmap(20, 113, titlePicture(QStringLiteral("ЧАСТЬ B — ВВЕДИТЕ КРАТКИЙ ОТВЕТ"), w, 28));
    p.drawPixmap(20, 224, titlePicture(QStringLiteral("ЧАСТЬ C — РЕШИТЕ ЗАДАЧУ"), w, 28));
}

void TExam::A1Click(PictureButton* button) {
    // StartTick −1 means the clock has not started; the first task click starts it.
    if (StartTick == -1) {
        StartTick = TickCount();
        Timer1->start();
    }
    if (Remaining == 0) {
        timeOver();
        return;
    }
    for (auto [kind, buttons] :
         {std::pair{TaskKind::A, &ButtonsA}, std::pair{TaskKind::B, &ButtonsB},
          std::pair{TaskKind::C, &ButtonsC}}) {
        const auto it = std::find(buttons->begin(), buttons->end(), button);
        if (it == buttons->end()) continue;
        const size_t position = size_t(it - buttons->begin());
        if (kind == TaskKind::A)
            openTaskA(position);
        else
            openTaskBC(kind, position);
        return;
    }
}

void TExam::openTaskA(size_t position) {
    const int t = Exam.listA[position];
    // The answer state stores choice + 1, so the window gets the earlier choice, or −1 for a state
    // of 0.
    TZadA zad(this, Answers.state[size_t(t)] - 1, Exam.tasks[size_t(t)],
              taskName(TaskKind::A, position));
    // The pointer lets Timer1Timer reach the window while exec waits; it is cleared after exec
    // returns, before zad goes out of scope.
    m_openTask = &zad;
    const int result = zad.exec();
    m_openTask = nullptr;
    // An answer counts only when the window closes with 1 and time is left; a window rejected at
    // time out keeps nothing.
    if (result != 1 || Remaining <= 0) return;
    Answers.state[size_t(t)] = int8_t(zad.Choice + 1);
    ButtonsA[position]->setPicture(ListA2[position]);
}

void TExam::openTaskBC(TaskKind kind, size_t position) {
    const int t = Exam.list(kind)[position];
    TZadB zad(this, Exam.tasks[size_t(t)], taskName(kind, position));
    m_openTask = &zad;
    const int result = zad.exec();
    m_openTask = nullptr;
    if (result != 1 || Remaining <= 0) return;
    // State and text are stored even for state 0; only a positive state fills the button's
    // picture.
    Answers.state[size_t(t)] = int8_t(zad.State);
    Answers.text[size_t(t)] = zad.AnswerText;
    if (zad.State > 0) {
        if (kind == TaskKind::B)
            ButtonsB[position]->setPicture(ListB2[position]);
        else
            ButtonsC[position]->setPicture(ListC2[position]);
    }
}

void TExam::Timer1Timer() {
    // Remaining is computed each second from the start tick and the current tick rather than by
    // counting ticks.
    Remaining = remainingSeconds(uint32_t(StartTick), TickCount());
    Timer->setText(QString::fromStdString(countdownText(Remaining)));
    if (Remaining != 0) return;
    Timer1->stop();
    timeOver();
    QPalette red = Timer->palette();
    red.setColor(QPalette::WindowText, examLook().timer);
    Timer->setPalette(red);
    // The task window on screen closes; what it held is not taken. The windows it opened go
    // first, so each closes inside its own wait.
    if (m_openTask) {
        // The dialogs found under the task window are walked in reverse, and each visible one is
        // rejected before the task window itself.
        const QList<QDialog*> inner = m_openTask->findChildren<QDialog*>();
        for (auto it = inner.rbegin(); it != inner.rend(); ++it)
            if ((*it)->isVisible()) (*it)->reject();
        m_openTask->reject();
    }
}

void TExam::Button1Click() {
    if (m_finishing) return; // the confirmation or the report is already on screen
    m_finishing = true;
    // Result 1 is set before asking, and set back to 0 when the finish is cancelled.
    setResult(1);
    // The confirmation appears only with unanswered tasks and time left; at time out the exam
    // finishes without asking.
    if (!Answers.allAnswered() && Remaining != 0) {
        TNotAll ask(this);
        if (ask.exec() != 1) {
            setResult(0);
            m_finishing = false;
            return;
        }
    }
    const std::string date =
        fromQString(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    // An empty path, from a failed write or a missing main form, brings the error message in place
    // of the report.
    const std::string path =
        Form1 ? writeNumberedPage(Form1->UserPath(), "report", examReportPage(Exam, Answers, date))
              : std::string();
    Timer1->stop();
    if (path.empty()) {
        messageBox(w1251("Не могу создать файл отчета"), w1251("Экзамен"), MsgIcon::Stop);
    } else {
        TExOtch report(this, path, false);
        report.exec();
    }
    done(1);
}

void TExam::keyPressEvent(QKeyEvent* event) {
    // Esc finishes, like the finish button; the title bar's close ends the exam without a report.
    if (event->key() == Qt::Key_Escape) {
        Button1Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
