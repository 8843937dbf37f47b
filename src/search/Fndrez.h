// The results window: the last results page, and the documents it links to opened with their
// hits marked.
#pragma once

#include "search/highlight.h"

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class BookViewer;

class TSrcRez : public QWidget {
    Q_OBJECT
  public:
    // The query data is what a document opened from the page is highlighted with.
    TSrcRez(QWidget* owner, const HighlightInputs& hits, const std::string& pagePath);
    ~TSrcRez() override;

    void update(const HighlightInputs& hits, const std::string& pagePath);
    const HighlightInputs& hits() const { return m_hits; }

    BookViewer* Viewer;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void take(const HighlightInputs& hits, const std::string& pagePath);
    void savePlacement();
    void ViewerHotSpotClick(const QByteArray& href);

    HighlightInputs m_hits;
    std::string m_placementKey; // the main window's registry key, where the placement is kept
};

// The one results window, or nullptr before the first results (it goes with the main window).
TSrcRez* SrcRez();

// The results page writer shared by the searches: writes "search1.htm" in the user folder with
// the documents (document numbers in display order), then shows it in the results window, which
// keeps the query's lemma numbers and literal terms for highlighting.
void ShowResults(const std::vector<int32_t>& documents, const HighlightInputs& hits);

class TForm1;

// How many documents the open book has, the size of the term and pattern searches' selections.
// Documents are numbered from 1: contents entries in the single-store layout, records of the
// document table after record 0 in the page-file layout.
size_t bookDocumentCount(const TForm1& form);

// The "Результаты поиска" command.
void SearchResultsCommand();
