#include "bookmarks/Zakl.h"

#include "app/Main.h"
#include "bookmarks/Adzakl.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A list cell shows at most what one line of the file was meant to hold; the record keeps the
// whole line for the rewrite.
QString cell(const std::string& text) {
    constexpr size_t kShown = 254;
    return toQString(std::string_view(text).substr(0, kShown));
}

// Opens the place a bookmark keeps. A location or position that is not a number reads as 0, and
// so does an entry the contents do not have (a bookmark of another edition of the book).
void openBookmark(TForm1& form, const Bookmark& mark) {
    const BookContents& contents = form.Book.contents();
    const int position = readDecimal(mark.position);
    if (form.Book.layout() == BookLayout::PageFile) {
        // The caption names the book's first entry and the current entry is 0: the tree shows
        // that entry too, so what follows the current entry starts where the tree says.
        if (contents.validEntry(0)) form.CaptView->setText(toQString(contents.entries[0].caption));
        form.Book.currentEntry = 0;
        form.ShowPageFile(mark.location, "", true, {}, false);
        form.Viewer->setScrollPosition(position);
        return;
    }
    int entry = readDecimal(mark.location);
    if (!contents.validEntry(entry)) entry = 0;
    if (contents.validEntry(entry))
        form.CaptView->setText(toQString(contents.entries[size_t(entry)].caption));
    form.Book.currentEntry = entry;
    form.ShowPage(contents.record(entry).value, contents.record(entry + 1).value, "", true);
    form.Viewer->setScrollPosition(position);
    form.KatalogFill->select(entry);
}

} // namespace

TListZakl::TListZakl(std::string path, std::vector<Bookmark> marks, QWidget* owner)
    : QDialog(owner), m_path(std::move(path)), m_marks(std::move(marks)) {
    setObjectName(QStringLiteral("ListZakl"));
    setWindowTitle(QStringLiteral("Закладки"));
    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setHeaderLabels({QStringLiteral("Закладка"), QStringLiteral("Глава"),
                           QStringLiteral("Файл"), QStringLiteral("Позиция"),
                           QStringLiteral("Книга")});
    const int widths[] = {150, 200, 100, 100, 100};
    for (int c = 0; c < 5; ++c) List->setColumnWidth(c, widths[c]);
    List->header()->setStretchLastSection(false);
    for (size_t i = 0; i < m_marks.size(); ++i) {
        const Bookmark& m = m_marks[i];
        auto* item = new QTreeWidgetItem(List, {cell(m.name), cell(m.chapter), cell(m.location),
                                                cell(m.position), cell(m.book)});
        item->setData(0, Qt::UserRole, int(i));
    }

    Button1 = new QPushButton(QStringLiteral("ОК"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Добавить"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button4 = new QPushButton(QStringLiteral("Удалить"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    for (QPushButton* b : {Button2, Button3, Button4}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* column = new QVBoxLayout(this);
    column->addWidget(List);
    column->addLayout(buttons);
    resize(680, 360);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, [this] { done(kAddResult); });
    connect(Button4, &QPushButton::clicked, this, &TListZakl::Button4Click);
    connect(List, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    // The buttons follow the selection once the list has settled after each change.
    connect(List, &QTreeWidget::itemSelectionChanged, this, &TListZakl::updateButtons,
            Qt::QueuedConnection);
    if (QTreeWidgetItem* first = List->topLevelItem(0)) {
        List->setCurrentItem(first);
        first->setSelected(true);
        List->setFocus();
    }
    updateButtons();
}

const Bookmark* TListZakl::selected() const {
    const QList<QTreeWidgetItem*> items = List->selectedItems();
    if (items.isEmpty()) return nullptr;
    return &m_marks[size_t(items.front()->data(0, Qt::UserRole).toInt())];
}

std::vector<Bookmark> TListZakl::rows() const {
    std::vector<Bookmark> out;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        out.push_back(m_marks[size_t(List->topLevelItem(i)->data(0, Qt::UserRole).toInt())]);
    return out;
}

void TListZakl::updateButtons() {
    const bool any = !List->selectedItems().isEmpty();
    Button1->setEnabled(any);
    Button4->setEnabled(any);
}

void TListZakl::Button4Click() {
    const QList<QTreeWidgetItem*> items = List->selectedItems();
    if (items.isEmpty()) return;
    if (messageBox(w1251("Удалить выделенную закладку?"), w1251("ТЕВАН"), MsgIcon::Question,
                   MsgButtons::OkCancel) != IDOK)
        return;
    delete items.front();
}

void TListZakl::done(int result) {
    // Every way of closing rewrites the file from the list, so deletions hold even on Cancel.
    m_saved = rewriteBookmarks(m_path, rows());
    QDialog::done(result);
}

void ListBookmarksCommand() {
    TForm1& form = *Form1;
    const std::string path = form.UserPath() + kBookmarkFileName;
    std::vector<Bookmark> marks;
    switch (loadBookmarks(path, marks)) {
    case BookmarkLoad::Missing:
        messageBox(w1251("Закладки отсутствуют"), w1251("Закладки"), MsgIcon::None);
        return;
    case BookmarkLoad::Failed:
        // Never rewrite a file that could not be read: its bookmarks would be lost.
        messageBox(w1251("Не могу открыть файл ") + path, w1251("Ошибка"), MsgIcon::Stop);
        return;
    case BookmarkLoad::Read:
        break;
    }
    TListZakl dialog(path, std::move(marks), &form);
    const int result = dialog.exec();
    if (!dialog.saved())
        messageBox(w1251("Не могу записать файл ") + path, w1251("Ошибка"), MsgIcon::Stop);
    if (result == QDialog::Accepted) {
        if (const Bookmark* mark = dialog.selected()) openBookmark(form, *mark);
    } else if (result == TListZakl::kAddResult) {
        AddBookmarkCommand();
    }
}
