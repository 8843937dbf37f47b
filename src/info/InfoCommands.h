// The about command of the help menu.
#pragma once

class TForm1;

void connectInfoCommands(TForm1& form);
