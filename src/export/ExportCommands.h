// The export, print and comfortable-reading commands on the main window's menus, pop-up menus
// and toolbar.
#pragma once

#include "export/exportpage.h"

class QPrinter;
class TForm1;

void connectExportCommands(TForm1& form);

// The colours and font the exported page takes: those of the current colouring mode. Until the
// appearance state provides them, the viewer's default colours and the default font.
ExportLook currentExportLook(const TForm1& form);

void ToolButton4Click(TForm1& form);  // export the page to the word processor
void ToolButton3Click(TForm1& form);  // print, after the print dialog
void ToolButton19Click(TForm1& form); // comfortable reading: start at the current entry
void ToolButton25Click(TForm1& form); // comfortable reading: continue

// While an export is being converted (a second one waits for it).
bool exportRunning();

// The viewer's document on the printer, pages from..to as the print dialog left them (all pages:
// 1 to 9999), with the viewer's margins of 2 cm on every side.
void printShownPage(TForm1& form, QPrinter& printer);
