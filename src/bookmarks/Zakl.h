// The bookmark list dialog and the list command.
#pragma once

#include "bookmarks/bookmarkfile.h"

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

class TListZakl : public QDialog {
    Q_OBJECT
  public:
    // The closing result of "Добавить": the caller runs the add command.
    static constexpr int kAddResult = 10;

    // path: the bookmark file (reader path); marks: its records as read.
    TListZakl(std::string path, std::vector<Bookmark> marks, QWidget* owner = nullptr);

    // The bookmark of the selected row, or nullptr.
    const Bookmark* selected() const;
    // The records of the rows in their order.
    std::vector<Bookmark> rows() const;
    // False when the file could not be written on closing.
    bool saved() const { return m_saved; }

    QTreeWidget* List;
    QPushButton *Button1, *Button2, *Button3, *Button4;

    void done(int result) override;

  private:
    void updateButtons();
    void Button4Click();

    std::string m_path;
    std::vector<Bookmark> m_marks; // rows keep their record's index in the item data
    bool m_saved = true;
};

// "Закладки...": the list of the open book's bookmarks; opens the chosen one.
void ListBookmarksCommand();
