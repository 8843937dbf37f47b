/*
 * Runs the pattern search. A modal dialog matches a typed pattern containing * and ? against every
 * word of the book's glossary, lists the matches, and sets a per-document flag for each document
 * any matching word occurs in. Matches are recomputed on every edit, on the show-words button, and
 * again just before accepting, so the result reflects the final pattern text. The command then
 * passes the flagged documents to ShowResults, with the matched words as literal highlight terms.
 * Patterns are kept in a history file whether or not they found anything.
 */
#include "search/Srcallwords.h"

#include "app/Main.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "search/Fndrez.h"
#include "search/historybox.h"
#include "search/queryhistory.h"
#include "search/wordpattern.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFindAllWords::TFindAllWords(const std::string& historyPath, const std::string& basePath,
                             size_t documentCount, QWidget* parent)
    : QDialog(parent), m_historyPath(historyPath), m_selection(documentCount, 0) {
    setObjectName(QStringLiteral("FindAllWords"));
    setWindowTitle(QStringLiteral("Поиск по шаблону"));
    auto* column = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Введите слово используя символы шаблона (*,?)"), this);
    column->addWidget(Label1);
    Word = new QComboBox(this);
    Word->setObjectName(QStringLiteral("Word"));
    setUpHistoryBox(*Word, 36);
    column->addWidget(Word);
    Label2 = new QLabel(QStringLiteral("Найденные слова:"), this);
    column->addWidget(Label2);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setMinimumHeight(160);
    List->setUniformItemSizes(true); // a pattern like "*" lists the whole dictionary
    column->addWidget(List);
    Ann = new QCheckBox(QStringLiteral("Показывать аннотацию в результатах поиска"), this);
    Ann->setObjectName(QStringLiteral("Ann"));
    column->addWidget(Ann);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Показать слова"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("Искать"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);
    column->addLayout(buttons);

    std::string bytes;
    // A missing or unreadable history file leaves the history empty.
    if (readFile(m_historyPath, bytes)) m_history = parseQueryHistory(bytes);
    listHistory(*Word, m_history);
    loadGlossary(basePath, "allgloss", m_dictionary);
    // The annotation box starts from the main window's ShowExResult and writes back to it only
    // when a search is started.
    Ann->setChecked(Form1 && Form1->ShowExResult);

    // Every edit of the pattern rescans the whole dictionary.
    connect(Word, &QComboBox::editTextChanged, this, &TFindAllWords::computeMatches);
    connect(BitBtn1, &QPushButton::clicked, this, &TFindAllWords::computeMatches);
    connect(BitBtn3, &QPushButton::clicked, this, &TFindAllWords::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    Word->setFocus();
}

void TFindAllWords::computeMatches() {
    List->clear();
    m_matches.clear();
    std::fill(m_selection.begin(), m_selection.end(), 0);
    m_selected = 0;
    const WordPattern pattern = compilePattern(fromQString(Word->currentText()));
    QStringList shown;
    for (size_t i = 0; i < m_dictionary.entries.size(); ++i) {
        if (!matchesPattern(pattern, m_dictionary.entries[i].text)) continue;
        m_matches.push_back(i);
        shown += toQString(m_dictionary.entries[i].text);
        // A document counts once towards m_selected however many matching words it holds. Indexes
        // outside 0..documentCount-1 are skipped, so with 10 documents an index of 10 or -1 adds
        // nothing.
        for (const int32_t d : m_dictionary.documentsOf(i)) {
            if (d < 0 || size_t(d) >= m_selection.size() || m_selection[size_t(d)]) continue;
            m_selection[size_t(d)] = 1;
            ++m_selected;
        }
    }
    // The list is filled in one call after the scan, rather than item by item.
    List->addItems(shown);
}

void TFindAllWords::BitBtn3Click() {
    if (Form1) Form1->ShowExResult = Ann->isChecked();
    // Recomputing here makes the selection match the text as it stands when the search starts.
    computeMatches();
    // The history keeps a pattern even when it found nothing.
    const std::string text = fromQString(Word->currentText());
    if (!text.empty()) {
        rememberQuery(m_history, text);
        writeFileAtomic(m_historyPath, queryHistoryBytes(m_history));
        listHistory(*Word, m_history);
    }
    // If no document is flagged, the dialog stays open, whether no word matched or every match
    // named documents out of range.
    if (m_selected == 0) {
        messageBox(w1251("По данному шаблону слов не найдено"), w1251("Поиск по шаблону"),
                   MsgIcon::Stop);
        // Back to the pattern, selected, so the next one can be typed over it.
        Word->setFocus();
        Word->lineEdit()->selectAll();
        return;
    }
    accept();
}

// Flag index i becomes document number i + 1, so flags set at 0, 2 and 3 give 1, 3 and 4.
std::vector<int32_t> TFindAllWords::documents() const {
    std::vector<int32_t> out;
    out.reserve(m_selected);
    for (size_t i = 0; i < m_selection.size(); ++i)
        if (m_selection[i]) out.push_back(int32_t(i + 1));
    return out;
}

std::vector<std::string> TFindAllWords::words() const {
    std::vector<std::string> out;
    out.reserve(m_matches.size());
    for (const size_t i : m_matches)
        out.push_back(m_dictionary.entries[i].text);
    return out;
}

// ---- the command -------------------------------------------------------------------------

void PatternSearchCommand() {
    if (!Form1) return;
    TForm1& form = *Form1;
    // css.txt in the user folder holds the pattern history.
    TFindAllWords dialog(form.UserPath() + "css.txt", form.BasePath(), bookDocumentCount(form),
                         &form);
    if (dialog.exec() != QDialog::Accepted) return;
    HighlightInputs hits;
    // Only literal words go into the hits; this search sets no lemma numbers.
    hits.literals = dialog.words();
    ShowResults(dialog.documents(), hits);
}
