// The search windows' commands on the main window's menus, pop-up menus and toolbar.
#pragma once

class TForm1;

void connectSearchCommands(TForm1& form);
