/*
 * Binds the add-bookmark and bookmark-list commands of the main window to their handlers.
 */
#include "bookmarks/BookmarkCommands.h"

#include "app/Main.h"
#include "bookmarks/Adzakl.h"
#include "bookmarks/Zakl.h"

void connectBookmarkCommands(TForm1& form) {
    form.connectCommand(Cmd::AddBookmark, AddBookmarkCommand);
    form.connectCommand(Cmd::BookmarkList, ListBookmarksCommand);
}
