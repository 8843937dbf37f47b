// The bookmark commands on the main window's menus, pop-up menus and toolbar.
#pragma once

class TForm1;

void connectBookmarkCommands(TForm1& form);
