#include "platform/messages.h"

#include "platform/text.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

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
    default: return IDCANCEL;
    }
}

} // namespace

int messageBox(std::string_view text1251, std::string_view caption1251, MsgIcon icon,
               MsgButtons buttons) {
    if (hookSlot())
        return hookSlot()(MessageRecord{std::string(text1251), std::string(caption1251), icon,
                                        buttons});
    QMessageBox box(iconOf(icon), toQString(caption1251), toQString(text1251), buttonsOf(buttons),
                    QApplication::activeWindow());
    return answerOf(box.exec());
}

void addressBox(std::string_view text1251, std::string_view caption1251,
                std::string_view address1251) {
    if (hookSlot()) {
        hookSlot()(MessageRecord{std::string(text1251), std::string(caption1251),
                                 MsgIcon::Information, MsgButtons::Ok, std::string(address1251)});
        return;
    }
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
    field->selectAll();
    field->setFocus();
    box.exec();
}

MessageHook setMessageHook(MessageHook hook) {
    MessageHook previous = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return previous;
}
