/*
 * Runs the word and phrase search in two modal steps. TFindWord previews the stems of the typed
 * text as it changes and enables searching only once some stem is recognised. On search it
 * lemmatizes the text again, keeping hyphenated words whole this time, to collect the lemma
 * numbers. TIntSrc then shows a frameless notice and, on a timer tick, starts the query on a
 * worker through std::async. When the worker posts finish back to the window thread, finish writes
 * the results through ShowResults and closes the notice. While the query is pending, the notice
 * ignores keys and close requests, and its destructor waits for the worker.
 */
#include "search/Srcword.h"

#include "app/Main.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "search/Fndrez.h"
#include "search/evaluate.h"
#include "search/historybox.h"
#include "search/query.h"
#include "search/queryhistory.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFindWord::TFindWord(const std::string& historyPath, QWidget* parent)
    : QDialog(parent), m_historyPath(historyPath) {
    setObjectName(QStringLiteral("FindWord"));
    setWindowTitle(QStringLiteral("Поиск слова или фразы"));
    auto* column = new QVBoxLayout(this);

    auto* dataBox = new QGroupBox(QStringLiteral("Введите фразу для поиска:"), this);
    auto* dataLayout = new QVBoxLayout(dataBox);
    Data = new QComboBox(dataBox);
    Data->setObjectName(QStringLiteral("Data"));
    setUpHistoryBox(*Data, 40);
    dataLayout->addWidget(Data);
    column->addWidget(dataBox);

    auto* osnovBox = new QGroupBox(QStringLiteral("Найденные основы:"), this);
    auto* osnovLayout = new QVBoxLayout(osnovBox);
    Osnov = new QListWidget(osnovBox);
    Osnov->setObjectName(QStringLiteral("Osnov"));
    Osnov->setEnabled(false);
    Osnov->setMinimumHeight(90);
    osnovLayout->addWidget(Osnov);
    column->addWidget(osnovBox);

    Ann = new QCheckBox(QStringLiteral("Показывать аннотацию в результатах поиска"), this);
    Ann->setObjectName(QStringLiteral("Ann"));
    column->addWidget(Ann);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Поиск"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setEnabled(false);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    column->addLayout(buttons);

    std::string bytes;
    if (readFile(m_historyPath, bytes)) m_history = parseQueryHistory(bytes);
    listHistory(*Data, m_history);

    Ann->setChecked(Form1 && Form1->ShowExResult);
    // When Pelvar is set, the annotation box is unchecked and hidden, so a search writes false
    // into ShowExResult.
    if (Pelvar) {
        Ann->setChecked(false);
        Ann->hide();
    }

    connect(Data, &QComboBox::editTextChanged, this, &TFindWord::DataChange);
    connect(Button1, &QPushButton::clicked, this, &TFindWord::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    Data->setFocus();
}

void TFindWord::DataChange() {
    // The preview splits at hyphens; the search itself keeps hyphenated words whole.
    Osnov->clear();
    const std::string text = fromQString(Data->currentText());
    for (const QueryTerm& t : lemmatizeQuery(text, false))
        Osnov->addItem(toQString(t.lemma));
    // Searching stays disabled until the preview recognises at least one stem.
    Button1->setEnabled(Osnov->count() > 0);
}

void TFindWord::Button1Click() {
    // The stem list is rebuilt from the search lemmatization, which can differ from the preview
    // where words are hyphenated.
    m_terms.clear();
    Osnov->clear();
    if (Form1) Form1->ShowExResult = Ann->isChecked();
    const std::string text = fromQString(Data->currentText());
    for (const QueryTerm& t : lemmatizeQuery(text, true)) {
        Osnov->addItem(toQString(t.lemma));
        m_terms.push_back(t.number);
    }
    rememberQuery(m_history, text);
    writeFileAtomic(m_historyPath, queryHistoryBytes(m_history));
    accept();
}

// ---- TIntSrc -----------------------------------------------------------------------------

TIntSrc::TIntSrc(std::vector<int32_t> terms, std::string indexBase, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
      m_terms(std::move(terms)), m_indexBase(std::move(indexBase)) {
    setObjectName(QStringLiteral("IntSrc"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(24, 18, 24, 18);
    Label1 = new QLabel(QStringLiteral("Подождите... Производится отбор документов"), this);
    Label1->setAlignment(Qt::AlignCenter);
    frame->addWidget(Label1);
    // The selector uses the object name, so only the dialog's own frame gets the border, not its
    // label.
    setStyleSheet(QStringLiteral("#IntSrc { border: 2px outset palette(mid); }"));
    Timer1 = new QTimer(this);
    // The first timeout lets exec() show the notice before the query begins; Timer1Timer stops the
    // timer then, so it fires only once.
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &TIntSrc::Timer1Timer);
    Timer1->start();
}

TIntSrc::~TIntSrc() {
    // This blocks until a query started by Timer1Timer has returned, because the worker holds
    // this.
    if (m_running.valid()) m_running.wait();
}

void TIntSrc::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The notice is sized to its label and then centred on its screen, or on the primary screen
    // when it has none.
    adjustSize();
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

void TIntSrc::Timer1Timer() {
    Timer1->stop();
    // The worker gets its own copies, so it reads none of the dialog's members.
    std::vector<int32_t> terms = m_terms;
    std::string base = m_indexBase;
    // The query runs beside the window thread; its end is handed back through the event queue.
    m_running =
        std::async(std::launch::async, [this, terms = std::move(terms), base = std::move(base)] {
            QueryOutcome outcome = evaluateQuery(terms, base);
            // Because the call is queued, finish runs on the window thread. It can arrive before
            // the lambda has returned; get() then waits for the outcome.
            QMetaObject::invokeMethod(this, &TIntSrc::finish, Qt::QueuedConnection);
            return outcome;
        });
}

void TIntSrc::finish() {
    // get() leaves m_running invalid, so the destructor no longer waits and closeEvent stops
    // refusing.
    const QueryOutcome outcome = m_running.get();
    HighlightInputs hits;
    hits.lemmas = m_terms;
    ShowResults(outcome.documents, hits);
    // Results are shown even when no document was found; the dialog's result only records whether
    // any was.
    done(outcome.documents.empty() ? Rejected : Accepted);
}

void TIntSrc::keyPressEvent(QKeyEvent* event) {
    // Nothing closes the notice while the query runs.
    event->ignore();
}

void TIntSrc::closeEvent(QCloseEvent* event) {
    // Closing is refused until the timer has fired and finish has taken the outcome.
    if (m_running.valid() || Timer1->isActive())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// ---- the command -------------------------------------------------------------------------

void WordSearchCommand() {
    if (!Form1) return;
    TForm1& form = *Form1;
    // cbs.txt holds the query history, and the index files are named from BasePath plus "index".
    const std::string historyPath = form.UserPath() + "cbs.txt";
    const std::string indexBase = form.BasePath() + "index";
    TFindWord dialog(historyPath, &form);
    if (dialog.exec() != QDialog::Accepted) return;
    TIntSrc progress(dialog.terms(), indexBase, &form);
    // exec() returns once finish calls done.
    progress.exec();
}
