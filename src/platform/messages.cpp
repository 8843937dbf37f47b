/*
 * Shows the reader's message boxes and the copyable-address box, or hands them to an installed
 * hook instead. Each call first checks the hook. If one is set, it gets a MessageRecord of the
 * Windows-1251 texts and nothing is shown. Otherwise the texts are converted with toQString and a
 * modal Qt dialog runs over the active window, its button mapped back to a Windows-style answer.
 * The hook is held in a function-local static, so setMessageHook works before any box is shown.
 */
#include "platform/messages.h"

#include "platform/text.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Pixels added to the caption's width.
constexpr int kTitleBarButtons = 120; // the window menu, minimize and close buttons of a title bar

MessageHook& hookSlot() {
    static MessageHook hook;
    return hook;
}

QMessageBox::StandardButtons buttonsOf(MsgButtons b) {
    switch (b) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    // Reached only by a value outside the enumeration.
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(MsgIcon i) {
    switch (i) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Stop: return QMessageBox::Critical;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

int answerOf(int button) {
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Ignore: return IDIGNORE;
    // Any button not listed above, Cancel included, answers IDCANCEL.
    default: return IDCANCEL;
    }
}

} // namespace

int messageBox(std::string_view text1251, std::string_view caption1251, MsgIcon icon,
               MsgButtons buttons) {
    // The hook's return value is passed back unchecked, even when it is not one of the offered
    // buttons.
    if (hookSlot())
        return hookSlot()(MessageRecord{std::string(text1251), std::string(caption1251), icon,
                                        buttons});
    const QString caption = toQString(caption1251);
    QMessageBox box(iconOf(icon), caption, toQString(text1251), buttonsOf(buttons),
                    QApplication::activeWindow());
    // A short text makes a narrow box whose title bar cuts the caption off: the box is made
    // wide enough for the caption in a title bar's (bold) type and the bar's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        QFont bold = box.font();
        bold.setBold(true);
        const int width = QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarButtons;
        // A zero-height spacer on a new last row, spanning all columns, forces at least this
        // width. A caption 200 px wide in bold gives 320 px.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return answerOf(box.exec());
}

void addressBox(std::string_view text1251, std::string_view caption1251,
                std::string_view address1251) {
    // The hook's answer is ignored here; the record carries Information and Ok.
    if (hookSlot()) {
        hookSlot()(MessageRecord{std::string(text1251), std::string(caption1251),
                                 MsgIcon::Information, MsgButtons::Ok, std::string(address1251)});
        return;
    }
    // Every widget and layout below is parented to box and destroyed with it when the function
    // returns.
    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("AddressBox"));
    box.setWindowTitle(toQString(caption1251));
    auto* text = new QLabel(toQString(text1251), &box);
    text->setWordWrap(true);
    auto* field = new QLineEdit(toQString(address1251), &box);
    field->setObjectName(QStringLiteral("Address"));
    field->setReadOnly(true);
    field->setMinimumWidth(420);
    auto* copy = new QPushButton(QStringLiteral("Копировать"), &box);
    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setDefault(true);
    // The field is the connection's context, so the slot goes away with the field.
    QObject::connect(copy, &QPushButton::clicked, field, [field] {
        QGuiApplication::clipboard()->setText(field->text());
        field->selectAll();
    });
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(text);
    layout->addWidget(field);
    layout->addLayout(buttons);
    // The address is selected and focused before exec so it can be copied with the keyboard at
    // once.
    field->selectAll();
    field->setFocus();
    box.exec();
}

MessageHook setMessageHook(MessageHook hook) {
    // The old hook is moved out before the new one goes in. A test can pass the returned hook back
    // to restore it, and an empty hook brings back the real boxes.
    MessageHook previous = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return previous;
}
