// The search dialogs' text boxes: an editable combo box that takes what is typed in upper case,
// has no length limit and lists the dialog's history.
#pragma once

#include <QValidator>
#include <string>
#include <vector>

class QComboBox;

// Upper-cases text as it is typed, character by character (the length stays).
class UpperCaseValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Makes box editable, upper case and unlimited; an item chosen from the list brings back its
// whole text.
void setUpHistoryBox(QComboBox& box, int minimumContentsLength);

// Lists the history (Windows-1251) in box, keeping the text being edited and sending no change
// signals. A very long item is listed shortened (a list wider than the screen would not open).
void listHistory(QComboBox& box, const std::vector<std::string>& history);
