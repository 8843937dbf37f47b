// The word and phrase search: the query dialog TFindWord with its stem preview and history, and
// the progress window TIntSrc that runs the query and writes the results page.
#pragma once

#include "search/evaluate.h"

#include <QDialog>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

class TFindWord : public QDialog {
    Q_OBJECT
  public:
    // historyPath: the query history file (Windows-1251 reader path).
    TFindWord(const std::string& historyPath, QWidget* parent = nullptr);

    // After OK: the lemma numbers of the recognised query words, in query order.
    const std::vector<int32_t>& terms() const { return m_terms; }

    QComboBox* Data;
    QListWidget* Osnov;
    QCheckBox* Ann;
    QPushButton *Button1, *Button2;

  private:
    void DataChange();
    void Button1Click();

    std::string m_historyPath;
    std::vector<std::string> m_history;
    std::vector<int32_t> m_terms;
};

// Runs the query on the index while a small notice is up, then writes and shows the results
// page; closes with OK when documents were found. The query runs beside the user-interface
// thread so every window keeps painting.
class TIntSrc : public QDialog {
    Q_OBJECT
  public:
    // indexBase: BasePath + "index".
    TIntSrc(std::vector<int32_t> terms, std::string indexBase, QWidget* parent = nullptr);
    ~TIntSrc() override;

    QLabel* Label1;
    QTimer* Timer1;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Timer1Timer();
    void finish();

    std::vector<int32_t> m_terms;
    std::string m_indexBase;
    std::future<QueryOutcome> m_running;
};

// The "Поиск слова или фразы" command.
void WordSearchCommand();
