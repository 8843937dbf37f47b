// Task links of the pages ("$k,n[,m]") open the exercise and exam windows.
#pragma once

#include <cstdint>

class TForm1;

void connectExamCommands(TForm1& form);

// Opens the window of a task link: kind k, record offset n, instructions page m (exam).
void openTaskWindow(int k, int32_t n, int m);
