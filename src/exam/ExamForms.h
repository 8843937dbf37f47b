// What the exam and exercise windows share: their look, their drawn pictures (titles, button
// faces, task buttons, option faces), picture buttons, the task viewers and their pictures.
#pragma once

#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QToolButton>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

struct TestStatus;
class BookViewer;
class QBoxLayout;
class QLabel;
class QVBoxLayout;

// The colours and face of the task viewers and the report. Today these are the windows' own;
// the one place to take them from the reader's appearance settings when those reach here.
struct ExamLook {
    QColor taskBackground{0xFF, 0xFF, 0xF4}; // 0xF4FFFF
    QColor reportBackground{Qt::white};
    QColor text{0x00, 0x38, 0x71}; // 0x713800
    QString fontFace = QStringLiteral("Times New Roman");
    QColor timer{Qt::red};
};
ExamLook examLook();

// A record of "test.dat" that could not be read: the message, with the exam's caption or the
// exercise's.
void showTestFileError(const TestStatus& status, bool exam);

// ---- pictures, drawn when a window is made ----------------------------------------------------

// A title band with its text in capitals, as the windows' headings show them.
QPixmap titlePicture(const QString& text, int width, int height = 34);
// A button face with its text.
QPixmap buttonFace(const QString& text, int width = 110, int height = 30);
// The task button pictures of one kind ('A', 'B' or 'C'): count pictures of the given size, the
// number of the task on each; answered ones filled.
std::vector<QPixmap> taskButtonList(char kind, bool answered, int count, QSize size);
// Option faces: picture 2k is option k (from 0) selected, 2k + 1 plain; count pictures.
std::vector<QPixmap> optionList(int count, QSize size);

// ---- controls ----------------------------------------------------------------------------

// A picture button without a frame: what the windows' buttons and option pictures are.
class PictureButton : public QToolButton {
    Q_OBJECT
  public:
    PictureButton(const QString& name, QWidget* parent);
    void setPicture(const QPixmap& picture);
};

// A button whose click closes its dialog with a result, or sets the result first and then runs a
// handler (which may reset it).
PictureButton* resultButton(QDialog* dialog, const QString& name, const QString& text, int result);

// The fixed-dialog frame of these windows: the background and no help button.
void setUpExamDialog(QDialog& dialog, const QString& caption);
// The task windows' title picture "ЗАДАЧА" with the task's name (the label Name) over its end.
QLabel* taskTitle(QDialog* dialog, const QString& name, QLabel*& nameLabel);
// The top of both task windows: caption, title with the task's name, and the question shown in
// Htm. Returns the window's column for the rest.
QVBoxLayout* taskWindowTop(QDialog& dialog, const std::string& question1251, const QString& name,
                           QLabel*& img, QLabel*& nameLabel, BookViewer*& htm);
// Adds a centred row of buttons to a column.
void addCentredRow(QBoxLayout* column, std::initializer_list<QWidget*> widgets);
// Centres the window on its screen.
void centreOnScreen(QWidget& window);

// ---- task viewers ----------------------------------------------------------------------------

// Sets a viewer up with the task look; its pictures come from the book's "image" folder, white
// GIF pixels recoloured to the background when recolour is set.
void setUpTaskViewer(BookViewer& viewer, bool recolour, bool report = false);
// The picture a task text names, from the "image" folder of pagesPath; nothing when missing.
std::optional<QByteArray> taskPicture(const std::string& pagesPath, const std::string& name1251,
                                      bool recolour);
// The picture a name gives relative to folder (ending with a backslash), never outside it.
std::optional<QByteArray> pictureIn(const std::string& folder, const std::string& name1251,
                                    bool recolour);
// Wraps an HTML fragment into a page, writes it to <UserPath><file> and loads it.
void showFragment(BookViewer& viewer, const std::string& fragment1251, const char* file);
// Height of the viewer's document in pixels.
int documentHeight(const BookViewer& viewer);
