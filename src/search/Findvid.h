// The term search: the dialog TFindVid, where terms of the book's term dictionary are ticked and
// combined with "И" or "ИЛИ" while the number of matching documents follows every change.
#pragma once

#include "search/glossary.h"

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTimer;
class QAction;

class TFindVid : public QDialog {
    Q_OBJECT
  public:
    // selectionSize: the book's document count (document indices 0 .. selectionSize - 1; others
    // in the dictionary name no document and are left out). output gets one flag per document
    // index on OK. basePath: the book's BasePath, where "gloss.dat" and "gloss.ind" are.
    TFindVid(QWidget* owner, size_t selectionSize, std::vector<uint8_t>& output,
             const std::string& basePath, const QString& caption);

    // The chosen terms as the highlighter takes them: upper case, without the leading space.
    std::vector<std::string> chosenTerms() const;
    int found() const { return m_found; }

    QTabWidget* PageControl1;
    QWidget* Gloss;
    QListWidget* VidList;
    QLabel *Label1, *Label3;
    QComboBox* Comp;
    QListWidget* Rezult;
    QAction *N1, *Del1;
    QLineEdit* Quick;
    QLabel* Info;
    QCheckBox* Ann;
    QPushButton *Button1, *Button2, *Button3;
    QTimer* Timer1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class VidListDraw;

    void computeSelection();
    void VidListItemChanged(QListWidgetItem* item);
    void VidListDblClick(QListWidgetItem* item);
    bool VidListKey(int key, const QString& text);
    void Del1Click();
    void Button1Click();
    void Button3Click();
    void Timer1Timer();
    void clearQuick();
    void showState();

    Glossary m_gloss;
    std::vector<uint8_t>& m_output;
    // Each document's level while the selection is computed. Wider than a byte: with "И" the
    // level rises once per ticked term.
    std::vector<int32_t> m_selection;
    std::vector<bool> m_ticked; // per dictionary position
    int32_t m_level = 1;
    int m_found = 0;
    int m_lastIndex = -1;      // the VidList item last current
    std::vector<int> m_chosen; // per Rezult position, the dictionary position
    bool m_clearing = false;
    bool m_doubleOnCheck = false; // the last double click was on a check box
};

// The "Поиск по терминам" command.
void TermSearchCommand();
