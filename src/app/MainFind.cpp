// The contents search and the in-page search: one find dialog at a time for both.
#include "app/Main.h"
#include "platform/formplacement.h"
#include "platform/help.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "reading/contentsfind.h"
#include "search/Fnddlg.h"

#include <QCheckBox>
#include <QTreeWidget>

// Both commands share one opener: true gives the contents search and false gives the in-page
// search.
void TForm1::connectFind() {
    connectCommand(Cmd::ContentsSearch, [this] { openFindDialog(true); });
    connectCommand(Cmd::FindInPage, [this] { openFindDialog(false); });
}

void TForm1::openFindDialog(bool contents) {
    // FindDialogFlag is set just below and handed to the dialog. While it is set, either command
    // only brings the open dialog forward, whichever kind that dialog is.
    if (FindDialogFlag) {
        // No second dialog; the open one comes back if it was minimized or hidden behind.
        if (auto* open = findChild<TKontFnd*>(QString(), Qt::FindDirectChildrenOnly))
            showReusedWindow(*open);
        return;
    }
    FindDialogFlag = true;
    // The dialog's parent is the main window, so the findChild call above can find it again.
    auto* dlg = new TKontFnd(this, FindDialogFlag);
    dlg->HelpContext = 100;
    setHelpContext(*dlg, dlg->HelpContext);
    // Each kind hides the option its routine ignores. The contents search drops the case flag, and
    // the page search drops the whole-word flag.
    if (contents) {
        dlg->setWindowTitle(QStringLiteral("Поиск по оглавлению"));
        dlg->Case->hide();
        dlg->routine = [this](const QString& text, bool wholeWord, bool upward, bool) {
            return KatalogFind(text, wholeWord, upward);
        };
    } else {
        dlg->setWindowTitle(QStringLiteral("Поиск внутри страницы"));
        dlg->Full->hide();
        // The dialog is captured so that after each hit it can move clear of the selected text on
        // screen.
        dlg->routine = [this, dlg](const QString& text, bool, bool upward, bool matchCase) {
            if (!Viewer->findText(text, matchCase, upward)) return false;
            dlg->keepClearOf(Viewer->selectionOnScreen()); // the found word stays in view
            return true;
        };
    }
    dlg->show();
}

bool TForm1::KatalogFind(const QString& text, bool wholeWord, bool upward) {
    const QList<QTreeWidgetItem*> selected = Katalog->selectedItems();
    // With nothing selected the search starts from -1. Otherwise it starts from the first selected
    // entry's index in the book's contents.
    const int from = selected.isEmpty() ? -1 : KatalogFiller::indexOf(selected.first());
    const int found =
        findContentsEntry(Book.contents(), from, fromQString(text), wholeWord, upward);
    // A miss returns false and leaves the selection and focus unchanged. A hit selects the entry
    // and focuses the tree.
    if (found < 0) return false;
    KatalogFill->select(found);
    Katalog->setFocus();
    return true;
}
