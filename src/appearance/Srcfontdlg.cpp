/*
 * Holds the font dialog and the small helpers it shares with the appearance dialog. TFontDlg keeps
 * references to the caller's font and background colour. It edits its own copies, m_example and
 * m_exampleBack, and each change repaints the sample. The caller's values are written only by
 * Button1Click, which OK reaches. done restores the caller's font from m_kept whenever the dialog
 * closes without acceptance.
 */
#include "appearance/Srcfontdlg.h"

#include "appearance/Appearance.h"
#include "platform/text.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

void paintSwatch(QToolButton* button, int32_t colour) {
    QPixmap pm(28, 16);
    pm.fill(appearanceColour(colour));
    button->setIcon(QIcon(pm));
    // The icon size is set to the pixmap's size so that the button does not scale the swatch.
    button->setIconSize(pm.size());
}

void paintSample(QPlainTextEdit* memo, const AppFont& font, int32_t background) {
    QPalette p = memo->palette();
    p.setColor(QPalette::Base, appearanceColour(background));
    // The font's colour is stored unsigned and is converted to int32_t for appearanceColour.
    p.setColor(QPalette::Text, appearanceColour(int32_t(font.colour)));
    memo->setPalette(p);
    memo->setFont(appearanceFont(font));
}

bool chooseColour(QWidget* owner, int32_t& colour) {
    const QColor c = QColorDialog::getColor(appearanceColour(colour), owner);
    // On cancel QColorDialog returns an invalid colour, and the caller's value is left untouched.
    if (!c.isValid()) return false;
    colour = colourValue(c);
    return true;
}

TFontDlg::TFontDlg(QWidget* owner, int32_t& colour, AppFont& font)
    : QDialog(owner), m_colour(colour), m_font(font), m_kept(font), m_example(font),
      m_exampleBack(colour) {
    setObjectName(QStringLiteral("FontDlg"));
    setWindowTitle(QStringLiteral("Выбор шрифта"));
    auto* grid = new QGridLayout(this);
    FontComboBox1 = new QFontComboBox(this);
    // The controls get their starting values before the signals are connected, so filling them
    // does not run the change handlers.
    FontComboBox1->setCurrentFont(QFont(toQString(font.face)));
    Size = new QComboBox(this);
    Size->setEditable(true);
    for (const char* s : {"8", "10", "12", "14", "18", "24"})
        Size->addItem(QString::fromLatin1(s));
    // The size box is editable, so a size missing from the list still shows as typed.
    Size->setEditText(QString::number(font.size));
    But = new QToolButton(this);
    ButFon = new QToolButton(this);
    paintSwatch(But, int32_t(font.colour));
    paintSwatch(ButFon, colour);
    Bold = new QCheckBox(QStringLiteral("Жирный"), this);
    Bold->setChecked(font.bold);
    Example = new QPlainTextEdit(QStringLiteral("Строка текста"), this);
    Example->setReadOnly(true);
    Example->setMinimumHeight(70);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button1 = new QPushButton(QStringLiteral("Попробовать"), this);
    // This button stays hidden, so OK is the only visible way to write the caller's values.
    Button1->hide();

    grid->addWidget(new QLabel(QStringLiteral("Название шрифта"), this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Размер:"), this), 0, 2);
    grid->addWidget(FontComboBox1, 1, 0, 1, 2);
    grid->addWidget(Size, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Цвет:"), this), 2, 0);
    grid->addWidget(But, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Цвет фона:"), this), 3, 0);
    grid->addWidget(ButFon, 3, 1);
    grid->addWidget(Bold, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Образец"), this), 4, 0, 1, 3);
    grid->addWidget(Example, 5, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 6, 0, 1, 3);
    showExample();

    connect(BitBtn1, &QPushButton::clicked, this, &TFontDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TFontDlg::Button1Click);
    connect(FontComboBox1, &QFontComboBox::currentFontChanged, this,
            &TFontDlg::FontComboBox1Change);
    connect(Size, &QComboBox::currentTextChanged, this, &TFontDlg::SizeExit);
    connect(But, &QToolButton::clicked, this, &TFontDlg::ButClick);
    connect(ButFon, &QToolButton::clicked, this, &TFontDlg::ButFonClick);
    connect(Bold, &QCheckBox::toggled, this, &TFontDlg::BoldClick);
}

void TFontDlg::showExample() {
    paintSample(Example, m_example, m_exampleBack);
}

void TFontDlg::FontComboBox1Change() {
    m_example.face = fromQString(FontComboBox1->currentFont().family());
    showExample();
}

void TFontDlg::SizeExit() {
    // Runs on every edit of the text, so the sample follows each keystroke.
    m_example.size = readDecimal(fromQString(Size->currentText()));
    showExample();
}

void TFontDlg::BoldClick() {
    m_example.bold = Bold->isChecked();
    showExample();
}

void TFontDlg::ButClick() {
    // The colour dialog works on a signed copy, and the result is stored back unsigned.
    int32_t c = int32_t(m_example.colour);
    if (!chooseColour(this, c)) return;
    m_example.colour = uint32_t(c);
    paintSwatch(But, c);
    showExample();
}

void TFontDlg::ButFonClick() {
    if (!chooseColour(this, m_exampleBack)) return;
    paintSwatch(ButFon, m_exampleBack);
    showExample();
}

void TFontDlg::Button1Click() {
    // Writes through the caller's references; closing without OK still restores the font through
    // done.
    m_font = m_example;
    m_colour = m_exampleBack;
}

void TFontDlg::BitBtn1Click() {
    Button1Click();
    accept();
}

void TFontDlg::done(int result) {
    // Only the font is restored here, because m_colour is written nowhere except Button1Click.
    if (result != Accepted) m_font = m_kept;
    QDialog::done(result);
}
