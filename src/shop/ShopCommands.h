// The e-library's commands on the main window's menus, pop-up menu and toolbar.
#pragma once

class TForm1;

void connectShopCommands(TForm1& form);

// "INFO-Сервис (ON-LINE)".
void N64Click();
