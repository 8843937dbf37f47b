// What every desktop reader offers beside the book's own commands: going back to where the book
// was left, history keys and mouse buttons, the page's type size, full screen, and Space that
// reads on past the end of a page.
#include "app/Main.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "reading/pageassembly.h"
#include "reading/readerstate.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// Sees the window's events before its widgets do: the mouse's back and forward buttons anywhere
// in the window, and Space on a page scrolled to its end.
class ComfortFilter : public QObject {
  public:
    explicit ComfortFilter(TForm1& form) : m_form(form) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress) return false;
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != &m_form)
            return false;
        if (type == QEvent::MouseButtonPress) {
            const Qt::MouseButton b = static_cast<QMouseEvent*>(event)->button();
            if (b == Qt::BackButton) m_form.N41Click();
            if (b == Qt::ForwardButton) m_form.N40Click();
            return b == Qt::BackButton || b == Qt::ForwardButton;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
        auto* view = qobject_cast<BookViewer*>(watched);
        if (!view || view->verticalScrollBar()->value() < view->verticalScrollBar()->maximum())
            return false; // Space pages down as usual
        return m_form.continueAtPageEnd();
    }

  private:
    TForm1& m_form;
};

} // namespace

void TForm1::buildComforts() {
    // The icon and the name of the menu entry scripts/desktop.sh installs, which the desktop
    // matches the running window with.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/talmaran-ebook.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("talmaran-ebook"));
    connectCommand(Cmd::ResumeReading, [this] { ResumeReading(); });

    // Window-wide keys; the menu entries for Back and Forward are hidden, so their own
    // shortcuts would not fire.
    auto key = [this](QList<QKeySequence> keys, std::function<void()> run) {
        auto* a = new QAction(this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, std::move(run));
    };
    key({QKeySequence(Qt::ALT | Qt::Key_Left)}, [this] { N41Click(); });
    key({QKeySequence(Qt::ALT | Qt::Key_Right)}, [this] { N40Click(); });
    key({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [this] { zoomBy(1); });
    key({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { zoomBy(-1); });
    key({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { zoomBy(0); });
    key({QKeySequence(Qt::Key_F11)}, [this] { toggleFullScreen(); });
    connect(Viewer, &BookViewer::zoomRequested, this, &TForm1::zoomBy);

    m_comfortFilter = std::make_unique<ComfortFilter>(*this);
    qApp->installEventFilter(m_comfortFilter.get());
}

void TForm1::enterBook() {
    m_keptZoom = loadPageZoom(bookKeyPath(RegKey));
    Viewer->setZoom(m_keptZoom);
}

void TForm1::leaveBook() {
    // Kept when the book is left rather than at each change: a registry write waits for the disc.
    if (RegKey.empty()) return;
    const std::string key = bookKeyPath(RegKey);
    if (Viewer->zoom() != m_keptZoom && savePageZoom(key, Viewer->zoom()))
        m_keptZoom = Viewer->zoom();
    if (Book.contents().count() == 0) return;
    if (const auto place = placeToKeep(Book.history, Viewer->scrollPosition()))
        saveReadingPlace(key, *place);
}

void TForm1::ResumeReading() {
    const auto place = loadReadingPlace(bookKeyPath(RegKey));
    if (!place || !placeFits(*place, Book.contents())) return;
    // A page file that went away since is not opened: the page on screen stays.
    if (place->isPageFile() && !isReadable(confinedPageFile(PagesPath(), place->pageName))) return;
    HistoryEntry page;
    page.start = place->start;
    page.end = place->end;
    page.pageName = place->pageName;
    page.scroll = place->scroll;
    page.contentsEntry = place->entry;
    showHistoryEntry(page, true); // a step of reading like any other: Back returns from it
    Viewer->setFocus(Qt::OtherFocusReason);
}

void TForm1::zoomBy(int steps) {
    const int percent = steps == 0 ? kZoomDefault : stepZoom(Viewer->zoom(), steps);
    if (percent == Viewer->zoom()) return;
    Viewer->setZoom(percent);
}

void TForm1::toggleFullScreen() {
    // The maximized flag stays set under full screen, so leaving it restores the window as it was.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

bool TForm1::continueAtPageEnd() {
    if (!Book.contents().nextPage(Book.currentEntry)) return false;
    ViewerHotSpotTargetClick(std::string(kContinuationHref));
    return true;
}
