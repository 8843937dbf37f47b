/*
 * Shows a dialog for a bookmark's name and chapter and, when it is accepted, appends the current
 * place in the open book to the user's bookmark file. The name starts as a selected default and
 * the chapter as the caption on screen; Cancel writes nothing.
 */
#include "bookmarks/Adzakl.h"

#include "app/Main.h"
#include "bookmarks/bookmarkfile.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAddZakl::TAddZakl(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AddZakl"));
    setWindowTitle(QStringLiteral("Добавить закладку"));
    Label1 = new QLabel(QStringLiteral("Название закладки:"), this);
    Name = new QLineEdit(QStringLiteral("Закладка"), this);
    Name->setObjectName(QStringLiteral("Name"));
    Label1->setBuddy(Name);
    Label2 = new QLabel(QStringLiteral("Название главы:"), this);
    Glav = new QLineEdit(this);
    Glav->setObjectName(QStringLiteral("Glav"));
    Label2->setBuddy(Glav);
    auto* buttons = new QDialogButtonBox(this);
    Button1 = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(Name);
    column->addWidget(Label2);
    column->addWidget(Glav);
    column->addSpacing(8);
    column->addWidget(buttons);
    Name->setMinimumWidth(320);
    Name->selectAll(); // typing replaces the default name
}

void AddBookmarkCommand() {
    TForm1& form = *Form1;
    TAddZakl dialog(&form);
    // The chapter starts as the caption shown above the text, trimmed, and can be edited before
    // OK.
    dialog.Glav->setText(form.CaptView->text().trimmed());
    if (dialog.exec() != QDialog::Accepted) return;

    Bookmark mark;
    mark.name = oneLine(fromQString(dialog.Name->text()));
    mark.chapter = oneLine(fromQString(dialog.Glav->text()));
    // A page-file book is located by its current page name, any other by its current entry number
    // in decimal, such as "12".
    mark.location = form.Book.layout() == BookLayout::PageFile
                        ? form.Book.currentPageName
                        : std::to_string(form.Book.currentEntry);
    // The scroll offset is kept as decimal text; opening the bookmark reads it back to restore the
    // position.
    mark.position = std::to_string(form.Viewer->scrollPosition());
    const std::string path = form.UserPath() + kBookmarkFileName;
    // A failed append only reports the path; what was typed is not kept.
    if (!appendBookmark(path, mark))
        messageBox(w1251("Не могу записать файл ") + path, w1251("Ошибка"), MsgIcon::Stop);
}
