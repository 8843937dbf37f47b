/*
 * Opens the window a task link names: kinds 1 to 4 build exercise windows, 5 the exam and 6 its
 * help, each on the stack with the main form as owner, shown modally only when its record was
 * read, and gone when it closes.
 */
#include "exam/ExamCommands.h"

#include "app/Main.h"
#include "exam/ExamForms.h"
#include "exam/Screxam.h"
#include "exam/Srcexotch.h"
#include "exam/Srcpom.h"
#include "exam/Srcresh1.h"
#include "exam/Srcresh2.h"

namespace {

// A window reads its record when it is made; one that could not is not shown.
template <typename Window> void run(Window& window, bool exam) {
    if (window.status().ok())
        window.exec();
    else
        showTestFileError(window.status(), exam);
}

} // namespace

void openTaskWindow(int k, int32_t n, int m) {
    // Nothing opens while the main form is absent.
    if (!Form1) return;
    TForm1* owner = Form1;
    switch (k) {
    case 1: {
        TResh1 w(owner, n);
        run(w, false);
        break;
    }
    case 2: {
        TPom w(owner, 1, n);
        run(w, false);
        break;
    }
    case 3: {
        TResh2 w(owner, n);
        run(w, false);
        break;
    }
    case 4: {
        TPom w(owner, 2, n);
        run(w, false);
        break;
    }
    case 5: {
        // The exam takes the instructions page before the record offset, the reverse of the link's
        // order.
        TExam w(owner, m, n);
        run(w, true);
        break;
    }
    case 6:
        showExamHelp(owner, n);
        break;
    default:
        break; // other kinds open nothing
    }
}

void connectExamCommands(TForm1& form) {
    form.openTask = [](int k, int n, int m) { openTaskWindow(k, n, m); };
}
