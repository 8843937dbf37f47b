// The report window: an exam's report or help page, with printing.
#pragma once

#include <QDialog>
#include <string>

class BookViewer;
class PictureButton;
class QLabel;

class TExOtch : public QDialog {
    Q_OBJECT
  public:
    // path: the page (reader path); help: the help page's title instead of the report's.
    TExOtch(QWidget* owner, const std::string& path, bool help);

    void Button2Click(); // print

    QLabel *Img1, *Img2;
    BookViewer* Htm;
    PictureButton *Button1, *Button2;
};

// Task link 6: writes the help page of the exam at offset and shows it.
void showExamHelp(QWidget* owner, int32_t offset);
