// The help commands and F1: the reader's guide, a book read in a reader window of its own.
#include "app/Main.h"
#include "app/guide.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

void TForm1::setUpHelp() {
    setHelpContext(*Katalog, 60);
    setHelpContext(*Viewer, 70);
    // F1 in any window of the program, modal dialogs included, comes here first.
    qApp->installEventFilter(this);
}

bool TForm1::helpKey(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    // The key goes to the part in focus.
    const QWidget* part = qobject_cast<const QWidget*>(receiver);
    if (!part) part = QApplication::focusWidget();
    const int context = helpContextOf(part);
    showHelp(context > 0 ? HelpCommand::Context : HelpCommand::Contents, context);
    return true;
}

void TForm1::helpContents() {
    showHelp(HelpCommand::Contents);
}

void TForm1::helpSearch() {
    showHelp(HelpCommand::Search);
}

void TForm1::showHelp(HelpCommand command, int context) {
    const std::string request = helpRequest(command, context);
    if (m_showsGuide)
        openGuideAt(request);
    else
        openGuide(HelpFile, SchemeFolder, request);
}

void TForm1::openGuideAt(const std::string& request) {
    m_showsGuide = true;
    if (request == "search") {
        // The window is on screen first; the search dialog is modal.
        QTimer::singleShot(0, this, [this] {
            if (auto it = m_handlers.find(Cmd::WordSearch); it != m_handlers.end()) it->second();
        });
        return;
    }
    const BookContents& contents = Book.contents();
    const int entry = guideEntry(contents, request);
    const auto page = contents.resolve(entry);
    if (!page) return;
    // Opened at the section's own anchor, with no move below it.
    Book.currentEntry = page->entry;
    KatalogFill->select(page->entry);
    CaptView->setText(toQString(contents.EntryPath(page->entry)));
    ShowPage(page->start, page->end, "", true);
}
