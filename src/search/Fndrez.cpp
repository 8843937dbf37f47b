/*
 * Writes a results page for a list of document numbers into the user folder and shows it in a
 * single results window, g_window, which is created on first use and reused after that. The page
 * bytes come from one of two writers, chosen by the book layout. The page-file layout names
 * documents through a document table. The single-store layout cuts each document's text out of the
 * book store between two consecutive contents records. The window keeps the query's highlight
 * inputs; a link clicked on the page opens that document in the main window with those hits
 * marked. Its placement is saved on hide and on destruction, and restored when it is next created.
 */
#include "search/Fndrez.h"

#include "app/Main.h"
#include "platform/formplacement.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "search/doctable.h"
#include "search/extracttext.h"
#include "search/resultspage.h"

#include <QLabel>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// When the window takes new hits, lemma numbers beyond this count are dropped.
constexpr size_t kMaxLemmas = 255;
const char* const kPlacementPrefix = "SrcRez";

// QPointer turns null when the window is destroyed along with its owner, and the callers then
// create a new one.
QPointer<TSrcRez> g_window;

std::string resultsPath() {
    return Form1->UserPath() + "search1.htm";
}

// An empty RegKey gives an empty key, which turns off saving and restoring the placement.
std::string placementKey() {
    return Form1->RegKey.empty() ? std::string() : bookKeyPath(Form1->RegKey);
}

std::string pageBytes(const std::vector<int32_t>& documents) {
    const TForm1& form = *Form1;
    const ReadingBook& book = form.Book;
    if (book.layout() == BookLayout::PageFile) {
        DocumentTable table;
        table.open(form.BasePath()); // without a table no document can be named
        return resultsPagePageFile(documents, table, form.PagesPath(), form.ShowExResult);
    }
    const BookContents& contents = book.contents();
    const std::string_view store = book.store();
    // This yields document n's caption and its slice of the store. Both ends are clamped into the
    // store, and the end is never below the start. Example: in a 1000 byte store, records 900 and
    // 1200 give a 100 byte slice starting at 900, while records 500 and 400 give an empty slice at
    // 500.
    auto entry = [&](int32_t n, std::string& caption, std::string_view& text) {
        if (!contents.validEntry(n)) return false;
        caption = contents.entries[size_t(n)].caption;
        const int64_t size = int64_t(store.size());
        const int64_t from = std::clamp<int64_t>(contents.record(n).value, 0, size);
        const int64_t to = std::clamp<int64_t>(contents.record(n + 1).value, from, size);
        text = store.substr(size_t(from), size_t(to - from));
        return true;
    };
    return resultsPageSingleStore(documents, entry, form.ShowExResult);
}

} // namespace

TSrcRez::TSrcRez(QWidget* owner, const HighlightInputs& hits, const std::string& pagePath)
    : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("SrcRez"));
    setWindowTitle(QStringLiteral("Результаты поиска"));
    resize(420, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    Viewer = new BookViewer(this);
    Viewer->setObjectName(QStringLiteral("Viewer"));
    column->addWidget(Viewer);
    // Without the main window, no colours, font or placement are taken, and m_placementKey stays
    // empty.
    if (Form1) {
        const BookViewer& main = *Form1->Viewer;
        Viewer->setDefaultColours(main.defaultBackground(), main.defaultText());
        Viewer->setLinkColour(main.defaultText());
        Viewer->setDefaultFontFace(main.font());
        m_placementKey = placementKey();
        // The first time it stands at the right of the main window, over the page.
        if (!restoreFormPlacement(*this, m_placementKey, kPlacementPrefix))
            move(Form1->geometry().right() - width() - 16, Form1->geometry().top() + 100);
    }
    connect(Viewer, &BookViewer::hotSpotClicked, this, &TSrcRez::ViewerHotSpotClick);
    take(hits, pagePath);
}

void TSrcRez::update(const HighlightInputs& hits, const std::string& pagePath) {
    take(hits, pagePath);
}

void TSrcRez::take(const HighlightInputs& hits, const std::string& pagePath) {
    m_hits = hits;
    // Only the first kMaxLemmas lemma numbers are kept.
    if (m_hits.lemmas.size() > kMaxLemmas) m_hits.lemmas.resize(kMaxLemmas);
    // The page as written, its extracts shown as text.
    std::string page;
    // If the page cannot be read, the viewer keeps whatever it showed before.
    if (readFile(pagePath, page))
        Viewer->loadHtml(QByteArray::fromStdString(resultsPageForDisplay(page)));
}

TSrcRez::~TSrcRez() {
    // The program ends with the window open: it opens there next time.
    if (!isHidden()) savePlacement();
}

void TSrcRez::savePlacement() {
    if (!m_placementKey.empty()) saveFormPlacement(*this, m_placementKey, kPlacementPrefix);
}

// Closing only hides this window, since WA_DeleteOnClose is not set, so saving here keeps its
// place across closes.
void TSrcRez::hideEvent(QHideEvent* event) {
    savePlacement();
    QWidget::hideEvent(event);
}

void TSrcRez::ViewerHotSpotClick(const QByteArray& href) {
    if (!Form1) return;
    TForm1& form = *Form1;
    const std::string target = href.toStdString();
    const BookContents& contents = form.Book.contents();
    if (form.Book.layout() == BookLayout::PageFile) {
        // In this layout the caption view shows the first contents entry's caption whichever page
        // is opened.
        if (contents.validEntry(0)) form.CaptView->setText(toQString(contents.entries[0].caption));
        // The target is relative to "out\"; pages are named relative to "out\tree\". A target
        // inside "tree" is named the way the contents name it, so the tree follows the page.
        const std::string lower = lowerCp1251(target.substr(0, 5));
        // The comparison is case-folded. Example: "Tree/a.htm" opens "a.htm", while "doc/b.htm"
        // opens "..\doc/b.htm". A target shorter than five characters never matches.
        const bool inTree = lower == "tree/" || lower == "tree\\";
        form.ShowPageFile(inTree ? target.substr(5) : "..\\" + target, "word1", true, m_hits,
                          false);
        return;
    }
    // In the single-store layout the link target is a decimal entry number, and the page text runs
    // from that entry's record to the next entry's record.
    const int n = readDecimal(target);
    if (!contents.validEntry(n)) return; // a page not written for this book
    // The book's current entry, the catalogue selection and the caption are all updated before the
    // page is shown.
    form.Book.currentEntry = n;
    form.KatalogFill->select(n);
    form.CaptView->setText(toQString(contents.entries[size_t(n)].caption));
    form.ShowPage(contents.record(n).value, contents.record(n + 1).value, "word1", true, m_hits);
}

TSrcRez* SrcRez() {
    return g_window;
}

void ShowResults(const std::vector<int32_t>& documents, const HighlightInputs& hits) {
    if (!Form1) return;
    const std::string path = resultsPath();
    // The page is made again by the next search; it is replaced whole without waiting for the
    // disk.
    if (!writeFileAtomic(path, pageBytes(documents), Durability::Scratch)) {
        messageBox(w1251("Не могу записать файл ") + path, w1251("Ошибка"), MsgIcon::Stop);
        return;
    }
    // The first results create the window as a child of the main window; later results swap in the
    // new hits and page.
    if (!g_window)
        g_window = new TSrcRez(Form1, hits, path);
    else
        g_window->update(hits, path);
    showReusedWindow(*g_window);
}

void SearchResultsCommand() {
    if (!Form1) return;
    const std::string path = resultsPath();
    if (!fileExists(path)) {
        messageBox(w1251("Результаты отсутствуют"), w1251("Результаты поиска"), MsgIcon::Stop);
        return;
    }
    // If a page is left on disk but no window exists yet, the window opens with empty hits. If a
    // window already exists, it is shown as it is, without reloading.
    if (!g_window) g_window = new TSrcRez(Form1, {}, path);
    showReusedWindow(*g_window);
}

// In the page-file layout, record 0 of the table is not a document, so a table of 11 records gives
// 10. A table that cannot be opened, or an empty one, gives 0.
size_t bookDocumentCount(const TForm1& form) {
    if (form.Book.layout() != BookLayout::PageFile) return size_t(form.Book.contents().count());
    DocumentTable table;
    if (!table.open(form.BasePath()) || table.recordCount() == 0) return 0;
    return table.recordCount() - 1;
}
