// The search dialogs' text boxes: an editable combo box that takes what is typed in upper case,
// has no length limit and lists the dialog's history.
#pragma once

#include <QValidator>
#include <string>
#include <vector>

class QComboBox;

// What a search box takes, typed or pasted, before anything else sees it: one line (line breaks
// and tabs become blanks, a CR LF one blank; U+FFFC, the picture of pasted images, goes), upper
// case by the Windows-1251 rules. A character Windows-1251 lacks is refused (the edit is undone)
// and a message says so: it could never match a book's text, and as "?" it would be a wildcard.
class UpperCaseValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;

  private:
    void sayRefused(QChar c) const;
    mutable bool m_saying = false; // a message is on its way (validate runs more than once)
};


// Makes box editable, upper case and unlimited; an item chosen from the list brings back its
// whole text.
void setUpHistoryBox(QComboBox& box, int minimumContentsLength);

// Lists the history (Windows-1251) in box, keeping the text being edited and sending no change
// signals. A very long item is listed shortened (a list wider than the screen would not open).
void listHistory(QComboBox& box, const std::vector<std::string>& history);
