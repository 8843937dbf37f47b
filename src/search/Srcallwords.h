// The pattern search: the dialog TFindAllWords lists the words of the book's word dictionary
// that match a pattern with "*" and "?" and collects the documents that hold them.
#pragma once

#include "search/glossary.h"

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class TFindAllWords : public QDialog {
    Q_OBJECT
  public:
    // historyPath: the pattern history file; basePath: the book's data folder (reader paths).
    // documentCount: the book's documents; dictionary entries naming others are left out.
    TFindAllWords(const std::string& historyPath, const std::string& basePath, size_t documentCount,
                  QWidget* parent = nullptr);

    // After OK: the matching documents' numbers in ascending order, and the matching words in
    // dictionary order.
    std::vector<int32_t> documents() const;
    std::vector<std::string> words() const;

    QLabel *Label1, *Label2;
    QComboBox* Word;
    QListWidget* List;
    QCheckBox* Ann;
    QPushButton *BitBtn1, *BitBtn3, *BitBtn2;

  private:
    void computeMatches();
    void BitBtn3Click();

    std::string m_historyPath;
    std::vector<std::string> m_history;
    Glossary m_dictionary;
    std::vector<size_t> m_matches;    // dictionary positions of the listed words
    std::vector<uint8_t> m_selection; // one flag per document index
    size_t m_selected = 0;
};

// The "Поиск слова (термина) по шаблону" command.
void PatternSearchCommand();
