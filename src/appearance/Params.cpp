/*
 * Runs the "Оформление" dialog, which edits a working copy of the current appearance: text and
 * contents fonts, their backgrounds, the search-hit colour, the hand-set flag and the scheme. The
 * constructor fills the scheme list from the scheme folder and copies the current values twice,
 * once into the working fields and once into the m_ fields that Cancel restores. Each edit
 * repaints the samples through showSamples. apply writes the working values into the current
 * appearance, loads a newly chosen scheme, applies it and rebuilds the open page. OK, Apply and
 * Cancel all go through apply, and Cancel first puts the opening values back.
 */
#include "appearance/Params.h"

#include "app/Main.h"
#include "appearance/Appearance.h"
#include "appearance/Srcfontdlg.h"
#include "platform/help.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFParam::TFParam(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FParam"));
    setHelpContext(*this, 120);
    setWindowTitle(QStringLiteral("Оформление"));
    auto* column = new QVBoxLayout(this);

    auto* schemeBox = new QGroupBox(QStringLiteral("Цветовая схема"), this);
    auto* sb = new QVBoxLayout(schemeBox);
    Schema = new QComboBox(schemeBox);
    sb->addWidget(Schema);
    column->addWidget(schemeBox);

    Hand = new QCheckBox(QStringLiteral("Настроить цвета самостоятельно"), this);
    column->addWidget(Hand);

    Panel1 = new QWidget(this);
    auto* panes = new QHBoxLayout(Panel1);
    panes->setContentsMargins(0, 0, 0, 0);
    auto* contentsBox = new QGroupBox(QStringLiteral("Окно содержания"), Panel1);
    auto* cb = new QVBoxLayout(contentsBox);
    FName2 = new QPlainTextEdit(QStringLiteral("Пример названия главы"), contentsBox);
    Button1 = new QPushButton(QStringLiteral("Изменить..."), contentsBox);
    cb->addWidget(FName2);
    cb->addWidget(Button1, 0, Qt::AlignRight);
    cb->addStretch(1);
    auto* textBox = new QGroupBox(QStringLiteral("Окно текста"), Panel1);
    auto* tb = new QVBoxLayout(textBox);
    FName1 = new QPlainTextEdit(QStringLiteral("ЗАГОЛОВОК\nПример  строки текста"), textBox);
    Button2 = new QPushButton(QStringLiteral("Изменить..."), textBox);
    tb->addWidget(FName1);
    tb->addWidget(Button2, 0, Qt::AlignRight);
    auto* sel = new QHBoxLayout;
    selCol = new QToolButton(textBox);
    sel->addWidget(selCol);
    sel->addWidget(new QLabel(QStringLiteral("Цвет найденных по поиску слов"), textBox), 1);
    tb->addLayout(sel);
    for (QPlainTextEdit* memo : {FName1, FName2}) {
        memo->setReadOnly(true);
        memo->setFixedHeight(80);
    }
    panes->addWidget(contentsBox);
    panes->addWidget(textBox);
    column->addWidget(Panel1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button5 = new QPushButton(QStringLiteral("OK"), this);
    Button5->setDefault(true);
    Button6 = new QPushButton(QStringLiteral("Отмена"), this);
    Button3 = new QPushButton(QStringLiteral("Применить"), this);
    buttons->addWidget(Button5);
    buttons->addWidget(Button6);
    buttons->addWidget(Button3);
    column->addLayout(buttons);

    // The schemes of the scheme folder, in the order the file system gives them.
    const AppearanceState& s = currentAppearance();
    // The match with the scheme in force ignores case, so a stored "Blue.SCH" still selects the
    // file "blue.sch".
    const std::string current = lowerCp1251(s.schemeName);
    const QDir dir(QString::fromStdString(nativePath(SchemeFolder)));
    const QStringList files = dir.entryList({QStringLiteral("*.sch")}, QDir::Files, QDir::Unsorted);
    for (const QString& file : files) {
        const std::string name = utf8ToCp1251(file.toStdString());
        // The list shows the name up to its last dot, so "Blue.sch" is listed as "Blue"; apply
        // adds ".sch" back.
        Schema->addItem(toQString(name.substr(0, name.rfind('.'))));
        if (lowerCp1251(name) == current) {
            Schema->setCurrentIndex(Schema->count() - 1);
            // Remembered so that Cancel can select the opening scheme again.
            openingSelection = Schema->count() - 1;
        }
    }
    // QComboBox selects the first item it is given, so without a match the selection is cleared
    // and apply leaves the scheme alone.
    if (openingSelection < 0) Schema->setCurrentIndex(-1);

    m_font1 = font1 = s.textFont;
    m_font2 = font2 = s.contentsFont;
    // A text background of -1 shows the scheme's own text background in the sample, and apply then
    // writes that value back.
    m_back1 = back1 = s.textBackground == -1 ? s.schemeTextBackground : s.textBackground;
    m_back2 = back2 = s.contentsBackground;
    m_sel = selColour = s.selectColor;
    m_hand = s.handColor;
    showSamples();
    Hand->setChecked(s.handColor);
    // Sets the panel's enabled state to match the box, since setChecked emits no clicked signal.
    HandClick();

    connect(Button5, &QPushButton::clicked, this, &TFParam::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TFParam::Button6Click);
    connect(Button3, &QPushButton::clicked, this, &TFParam::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TFParam::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFParam::Button2Click);
    connect(selCol, &QToolButton::clicked, this, &TFParam::selColClick);
    connect(Hand, &QCheckBox::clicked, this, &TFParam::HandClick);
    // The layout is complete here, so its size hint fixes the dialog's size.
    setFixedSize(sizeHint());
}

void TFParam::showSamples() {
    paintSample(FName1, font1, back1);
    paintSample(FName2, font2, back2);
    paintSwatch(selCol, selColour);
}

void TFParam::HandClick() {
    Panel1->setEnabled(Hand->isChecked());
}

namespace {

int execFontDialog(QDialog& dialog) {
    // When tests set runFontDialog, it answers in place of the user, and the modal exec is
    // skipped.
    return TFParam::runFontDialog ? TFParam::runFontDialog(dialog) : dialog.exec();
}

} // namespace

// font and background are the dialog's own working fields, so TFontDlg writes its result straight
// into them. The samples are repainted whatever the outcome.
void TFParam::editSample(AppFont& font, int32_t& background, bool boldAllowed) {
    TFontDlg dialog(this, background, font);
    if (!boldAllowed) {
        // Unchecking here emits toggled, so the font dialog's example also loses its bold before
        // it is shown.
        dialog.Bold->setChecked(false);
        dialog.Bold->setEnabled(false);
    }
    execFontDialog(dialog);
    showSamples();
}

void TFParam::Button2Click() {
    // The text window's font is never bold: the page's markup decides.
    editSample(font1, back1, false);
}

void TFParam::Button1Click() {
    editSample(font2, back2, true);
}

void TFParam::selColClick() {
    // A cancelled colour dialog leaves selColour as it was and skips the repaint.
    if (chooseColour(this, selColour)) showSamples();
}

bool TFParam::apply() {
    AppearanceState& s = currentAppearance();
    // The fonts and colours are written before the scheme is tried, so they are already stored
    // when a failed load returns false.
    s.textFont = font1;
    s.textBackground = back1;
    s.contentsFont = font2;
    s.contentsBackground = back2;
    s.selectColor = selColour;
    // With no scheme listed there is nothing to change to.
    if (Schema->currentIndex() >= 0) {
        const std::string name = fromQString(Schema->currentText()) + ".sch";
        if (name != s.schemeName) {
            const std::string previous = s.schemeName;
            s.schemeName = name;
            if (!loadScheme(schemePath(name))) {
                // The scheme in force stays the one named, so it is the one kept.
                s.schemeName = previous;
                return false;
            }
        }
    }
    s.handColor = Hand->isChecked();
    applyAppearance();
    if (!Form1) return true;
    TForm1& form = *Form1;
    const ReadingHistory& history = form.Book.history;
    // The position is checked against the history's bounds, so an empty history or an out-of-range
    // position rebuilds nothing.
    if (history.position() >= 0 && history.position() < history.count()) {
        // The page is built anew for its colour markers; the reader stays where they were.
        const HistoryEntry entry = history.at(history.position());
        // The scroll offset is read before the page is rebuilt and set again afterwards, because
        // the rebuild would otherwise move the view.
        const int scroll = form.Viewer->scrollPosition();
        if (entry.isPageFile())
            form.ShowPageFile(entry.pageName, entry.anchor, false);
        else
            form.ShowPage(entry.start, entry.end, entry.anchor, false);
        form.Viewer->setScrollPosition(scroll);
    }
    // Repaints the contents tree so that it picks up the new colours and fonts.
    form.Katalog->viewport()->update();
    return true;
}

void TFParam::Button3Click() {
    apply();
}

void TFParam::Button5Click() {
    // A scheme that cannot be loaded keeps the dialog open: the user chooses again.
    if (apply()) done(1);
}

void TFParam::Button6Click() {
    // Puts back the values from opening, and apply below then undoes anything an earlier Apply
    // stored.
    font1 = m_font1;
    font2 = m_font2;
    back1 = m_back1;
    back2 = m_back2;
    selColour = m_sel;
    showSamples();
    Hand->setChecked(m_hand);
    HandClick();
    // An opening selection of -1 clears the list, and apply then leaves the scheme in force
    // unchanged.
    Schema->setCurrentIndex(openingSelection);
    // The result of apply is not checked, so the dialog closes even if the opening scheme fails to
    // load.
    apply();
    done(2);
}

void TFParam::reject() {
    Button6Click();
}
