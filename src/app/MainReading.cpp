// The main window's reading wiring: the contents tree, showing pages, the viewer's requests,
// clicked links and the reading history.
#include "app/Main.h"
#include "appearance/Appearance.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const std::string& appTitle() {
    static const std::string title = w1251("ИД \"Тальмаран\"");
    return title;
}

// Found words take the appearance's search-hit colour.
HighlightInputs withHitColour(const HighlightInputs& hits) {
    HighlightInputs h = hits;
    if (!h.empty()) h.colourHtml = htmlColourText(searchHitColour(currentAppearance()));
    return h;
}

} // namespace

void TForm1::connectReading() {
    KatalogFill = std::make_unique<KatalogFiller>(Katalog);
    KatalogFill->setIcons(ForTree);
    KatalogDraw = new KatalogDelegate(Katalog);
    Katalog->setItemDelegate(KatalogDraw);
    // A double click anywhere on the tree opens the selected entry, also beside the entries.
    KatalogFill->onDoubleClick([this] { KatalogDblClick(); });

    Viewer->setImageRequest([this](const std::string& s) { return ViewerImageRequest(s); });
    Viewer->setStreamRequest([this](const std::string& s) { return ViewerStreamRequest(s); });
    Viewer->setStyleSheetRequest([this](const std::string& s) { return styleSheetRequest(s); });
    Viewer->setBackgroundRequest([this](const std::string& s) { return backgroundRequest(s); });
    connect(Viewer, &BookViewer::hotSpotClicked, this,
            [this](const QByteArray& href) { ViewerHotSpotTargetClick(href.toStdString()); });
    connect(Viewer, &BookViewer::historyChanged, this, &TForm1::ViewerHistoryChange);
}

// ---- pages -------------------------------------------------------------------------------

void TForm1::ShowPage(int32_t start, int32_t end, const std::string& anchor, bool record,
                      const HighlightInputs& hits) {
    Colours.background = uint32_t(colourValue(Viewer->defaultBackground()));
    const PageShow show = Book.ShowPage(start, end, anchor, record, Viewer->scrollPosition(),
                                        withHitColour(hits), Colours);
    carryOut(show);
    followShownPage(show);
}

void TForm1::ShowPageFile(const std::string& name, const std::string& anchor, bool record,
                          const HighlightInputs& hits, bool followContents) {
    const PageShow show = Book.ShowPageFile(name, anchor, record, Viewer->scrollPosition(),
                                            withHitColour(hits), followContents);
    // The caption strip names the page's entry, or the page itself when the contents lack it.
    if (show.load && followContents)
        CaptView->setText(show.entry >= 0
                              ? toQString(Book.contents().EntryPath(show.entry))
                              : toQString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
    carryOut(show);
    followShownPage(show);
}

void TForm1::followShownPage(const PageShow& show) {
    if (show.load) {
        m_shownCaption = CaptView->text();
    } else {
        // The page on screen stays, and so do its caption and entry.
        if (!show.missingFile.empty())
            messageBox(w1251("Не могу открыть файл ") + utf8ToCp1251(nativePath(show.missingFile)),
                       w1251("Ошибка"), MsgIcon::Stop);
        CaptView->setText(m_shownCaption);
    }
    KatalogFill->select(show.entry); // the tree follows the page on screen
}

void TForm1::carryOut(const PageShow& show) {
    if (show.writeFailed)
        messageBox(w1251("Не могу записать файл ") + show.path, w1251("Ошибка"), MsgIcon::Stop);
    if (show.load) Viewer->loadFile(show.path, show.loadAnchor);
    if (!show.positionAnchor.empty()) Viewer->positionToAnchor(show.positionAnchor);
    ViewerHistoryChange();
}

// ---- contents tree -----------------------------------------------------------------------

void TForm1::KatalogDblClick() {
    QTreeWidgetItem* item = Katalog->currentItem();
    if (!item || !item->isSelected()) return;
    const auto page = Book.contents().resolve(KatalogFiller::indexOf(item));
    if (page) openResolved(*page);
}

void TForm1::openResolved(const ResolvedPage& page) {
    CaptView->setText(toQString(Book.contents().EntryPath(page.entry)));
    Book.currentEntry = page.entry;
    ShowPage(page.start, page.end, "", true);
    // The reader lands a little into the page, as three presses of Down would take it.
    Viewer->setFocus(Qt::OtherFocusReason);
    activateWindow();
    Viewer->pressDown(3);
}

void TForm1::N45Click() {
    KatalogFill->expandAll();
    ToolbarButton9713->show();
    ToolbarButton9717->hide();
    ArrangeToolbar(ToolBar1);
}

void TForm1::N46Click() {
    KatalogFill->collapseAll();
    ToolbarButton9713->hide();
    ToolbarButton9717->show();
    ArrangeToolbar(ToolBar1);
}

// ---- reading history ---------------------------------------------------------------------

void TForm1::N41Click() {
    if (const HistoryEntry* e = Book.history.back(Viewer->scrollPosition()))
        showHistoryEntry(HistoryEntry(*e));
}

void TForm1::N40Click() {
    if (const HistoryEntry* e = Book.history.forward(Viewer->scrollPosition()))
        showHistoryEntry(HistoryEntry(*e));
}

void TForm1::showHistoryEntry(const HistoryEntry& entry, bool record) {
    if (entry.isPageFile()) {
        ShowPageFile(entry.pageName, entry.anchor, record);
    } else {
        Book.currentEntry = entry.contentsEntry;
        KatalogFill->select(entry.contentsEntry);
        CaptView->setText(toQString(Book.contents().EntryPath(entry.contentsEntry)));
        ShowPage(entry.start, entry.end, entry.anchor, record);
    }
    Viewer->setScrollPosition(entry.scroll); // the place the user left wins over the anchor
    ViewerHistoryChange();
}

void TForm1::ViewerHistoryChange() {
    const bool back = Book.history.canGoBack();
    const bool forward = Book.history.canGoForward();
    ToolbarButton973->setEnabled(back);
    Pop1Back->setEnabled(back);
    MenuBack->setEnabled(back);
    ToolbarButton974->setEnabled(forward);
    Pop1Forward->setEnabled(forward);
    MenuForward->setEnabled(forward);
}

// ---- links -------------------------------------------------------------------------------

void TForm1::ViewerHotSpotTargetClick(const std::string& address) {
    const LinkAction act = classifyLink(address, Book.linkContext());
    if (act.doNothing) return;
    switch (act.kind) {
    case LinkKind::Continuation:
        // Select the next entry with a page and open it as a double click does.
        Book.currentEntry = act.page.entry;
        KatalogFill->select(act.page.entry);
        KatalogDblClick();
        break;
    case LinkKind::Task:
        if (act.task.valid && openTask) openTask(act.task.k, act.task.n, act.task.m);
        break;
    case LinkKind::Anchor:
        Viewer->positionToAnchor(act.anchor);
        break;
    case LinkKind::Web:
    case LinkKind::ShellDocument:
    case LinkKind::OutsideFile:
        shellOpen(act.target, act.workFolder);
        break;
    case LinkKind::Video:
        if (!act.targetReadable) {
            messageBox(act.message, w1251("Ошибка"), MsgIcon::Stop);
            break;
        }
        shellOpen(act.target, act.workFolder);
        break;
    case LinkKind::NumberedEntry:
        Book.currentEntry = act.page.entry;
        CaptView->setText(toQString(Book.contents().EntryPath(act.page.entry)));
        ShowPage(act.page.start, act.page.end, act.anchor, true);
        break;
    case LinkKind::RelativePage:
        ShowPageFile(act.target, act.anchor, true);
        break;
    case LinkKind::PageFile:
        ShowPageFile(act.target, act.anchor, true);
        break;
    }
}

// ---- viewer requests ---------------------------------------------------------------------

QByteArray TForm1::backdropBitmap() const {
    // The viewer draws the backdrop itself behind the page, fixed while it scrolls; the page's
    // own background picture is a transparent pixel so that the drawing shows through.
    static const QByteArray pixel = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return bytes;
    }();
    return pixel;
}

namespace {

// The bytes of the file an answer names; nothing for any other answer or an unreadable file.
std::optional<QByteArray> fileBytes(const ImageAnswer& a) {
    std::string bytes;
    if (a.kind != ImageAnswer::File || !readFile(a.path, bytes)) return std::nullopt;
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

std::optional<QByteArray> TForm1::ViewerImageRequest(const std::string& src) {
    const ImageAnswer a = mapImageRequest(src, Book.requestContext());
    switch (a.kind) {
    case ImageAnswer::None:
        return std::nullopt;
    case ImageAnswer::Backdrop:
        return backdropBitmap();
    case ImageAnswer::File:
        return fileBytes(a);
    case ImageAnswer::Missing:
        noteMissing(a.message);
        return std::nullopt;
    }
    return std::nullopt;
}

void TForm1::noteMissing(const std::string& name) {
    // The viewer asks for all of a page's pictures while it loads it: the one report comes
    // once that is done, however many are missing.
    if (m_missing.add(name))
        QTimer::singleShot(0, this, [this] {
            if (!m_missing.empty()) messageBox(m_missing.takeMessage(), appTitle(), MsgIcon::None);
        });
}

std::optional<QByteArray> TForm1::backgroundRequest(const std::string& src) {
    // Found like a picture; one that is missing is left out without a message.
    return fileBytes(mapImageRequest(src, Book.requestContext()));
}

std::optional<QByteArray> TForm1::styleSheetRequest(const std::string& src) {
    const ImageAnswer a = mapStyleSheetRequest(src, Book.requestContext());
    std::string bytes;
    if (a.kind != ImageAnswer::File || !readFile(a.path, bytes)) return std::nullopt;
    const std::string css = rebaseStyleSheet(bytes, src);
    return QByteArray(css.data(), qsizetype(css.size()));
}

std::optional<QByteArray> TForm1::ViewerStreamRequest(const std::string& src) {
    const ImageAnswer a = mapStreamRequest(src, Book.requestContext());
    if (a.kind == ImageAnswer::Missing) {
        noteMissing(a.message);
        return std::nullopt;
    }
    return fileBytes(a);
}
