// The main window's life: creation, opening a book, the medium watch, closing.
#include "app/Main.h"

#include "app/Icons.h"
#include "app/MediumWatch.h"
#include "appearance/Appearance.h"
#include "info/Ssplash.h"
#include "platform/fonts.h"
#include "platform/formplacement.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "shop/shopstate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

TForm1* Form1 = nullptr;
std::string SchemeFolder;
std::string WorkFolder;
bool Pelvar = false;
bool FirstOpening = true;
std::string FirstRegKey;
std::string FirstUserPath;

namespace {

QString caption1251(const std::string& title1251) {
    return QStringLiteral("ИД \"ТАЛЬМАРАН\" ") + toQString(title1251);
}

void registryMessage() {
    messageBox(w1251("Отсутствуют данные в регистрационной базе данных. Переустановите программу."),
               w1251("ТЕВАН"), MsgIcon::Stop);
}

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    resize(1000, 700);
    ForTree = treeImages();
    SchemeIcons = ForTree;
    buildLayout();
    buildToolbar();
    buildMenus();
    buildPopups();
    registerCommandEntries();
    connectFind();
    connectReading();
    buildComforts();
    setUpHelp();
    m_watch = std::make_unique<MediumWatch>([this] { Timer1Timer(); });
    connect(qApp, &QApplication::focusChanged, this, &TForm1::updateCaptionFocus);
    updateCaptionFocus();

    // The working folder: the "book" sub-folder of the current folder when there is one.
    WorkFolder = enterBookSubfolder();
    HelpFile = WorkFolder + "\\book.hlp";
    Book.history.reset();
    BookUnavailable = false;
    ShowExResult = false;

    if (isReadable("slash.bmp")) {
        TSplash splash(this);
        splash.exec();
    }
    if (!fileExists("stopbibl.bin"))
        loadQuietShopSettings();
    else
        MenuShopEntry->setVisible(false); // the toolbar's e-library button stays

    Book.close();
    m_starting = true;
    OpenBook(WorkFolder);
    m_starting = false;
}

TForm1::~TForm1() {
    // Focus changes while the widgets go must not reach this half-destroyed window.
    disconnect(qApp, nullptr, this, nullptr);
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::loadQuietShopSettings() {
    // Quiet: "connect.ini" when there is one, never the settings dialog.
    readShopSettings(FirstUserPath);
}

void TForm1::OpenBook(std::string folder) {
    leaveBook();
    folder = bookFolderText(std::move(folder));
    QDir::setCurrent(QString::fromStdString(nativePath(folder)));
    InstallBookFonts(folder);
    // Watched before the test below: after a failed opening the watch asks for this book.
    EbookIni = folder + "ebook.ini";
    m_watch->setPath(EbookIni);
    if (!isReadable(EbookIni)) {
        // The disc message does not say where the reader looked: the caption strip does.
        if (m_starting)
            CaptView->setText(
                QStringLiteral("  Книга не найдена: в папке %1 нет файла ebook.ini")
                    .arg(QDir::cleanPath(QString::fromStdString(nativePath(folder)))));
        return;
    }

    const BookDescription d = readBookDescription(EbookIni);
    setWindowTitle(caption1251(d.Title));
    RegKey = d.RegKey;
    Pelvar = d.Pelvar;
    enterBook();
    Book.history.reset();
    if (FirstOpening) {
        FirstRegKey = RegKey;
        appearanceOpeningBegins(RegKey);
    }
    ReadBookPaths(RegKey);
    if (FirstOpening) appearanceOpeningEnds();
    FirstOpening = false;
    if (BookUnavailable) return; // the medium watch closes the window

    const ReadStatus opened = Book.open(m_paths, WorkFolder, Pelvar);
    KatalogFill->load(Book.contents());
    if (!opened) {
        // A damaged contents file: the opening stops here, the page on screen stays and the
        // commands stay as they were. At start-up the program ends.
        messageBox(opened.message, w1251("ИД \"Тальмаран\""), MsgIcon::Stop);
        if (m_starting) BookUnavailable = true;
        ViewerHistoryChange(); // the history was emptied for the new book
        return;
    }
    // Without its page store the book shows empty pages: say once which file is missing.
    if (!Book.missingStore().empty())
        messageBox(w1251("Не могу открыть файл ") + utf8ToCp1251(nativePath(Book.missingStore())),
                   w1251("Ошибка"), MsgIcon::Stop);
    Viewer->clearPage();
    CaptView->setText(toQString(Book.contents().validEntry(0) ? Book.contents().entries[0].caption
                                                              : std::string()));
    m_shownCaption = CaptView->text();
    Book.currentEntry = 0;
    const ResolvedPage first = Book.firstPage();
    ShowPage(first.start, first.end, "", true);
    FindDialogFlag = false;
    applyCommandSwitches();
}

void TForm1::ReadBookPaths(const std::string& regKey) {
    // The window's placement lives under the user book key; the first book's key places the
    // window before it is shown.
    m_placementKey = bookKeyPath(regKey);
    if (FirstOpening) restoreFormPlacement(*this, m_placementKey);
    const BookPathsStatus status = readBookPaths(regKey, m_paths);
    if (status == BookPathsStatus::KeyMissing) {
        registryMessage();
        BookUnavailable = true;
        return;
    }
    if (FirstOpening) {
        FirstUserPath = m_paths.UserPath;
        appearanceOpeningReads(regKey);
    }
    if (status == BookPathsStatus::PathEmpty) {
        registryMessage();
        BookUnavailable = true;
    }
}

void TForm1::InstallBookFonts(const std::string& folder) {
    // Every plain file of the book's "fonts" folder goes to the user's font folder; one already
    // there is neither copied nor registered again.
    const QDir dir(QString::fromStdString(nativePath(folder + "fonts")));
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : files) {
        if (f.fileName().startsWith(QLatin1Char('.'))) continue;
        const std::string file = readerPath(f.absoluteFilePath().toStdString());
        if (confinedPath(folder + "fonts", file).empty()) continue; // a link out of the book
        installFontFile(file);
    }
}

void TForm1::applyCommandSwitches() {
    const auto& p = Book.paths();
    const bool bookTxt = isReadable(p.PagesPath + "book.txt");
    const bool gloss = isReadable(p.BasePath + "\\gloss.dat");
    const bool allGloss = isReadable(p.BasePath + "\\allgloss.dat");
    ToolbarButton9714->setVisible(bookTxt);
    MenuComfortEntry->setVisible(bookTxt);
    MenuComfortSep->setVisible(bookTxt);
    MenuTermSearch->setVisible(gloss);
    Pop1TermSearch->setVisible(gloss);
    ToolbarButton977->setVisible(allGloss);
    MenuPatternSearch->setVisible(allGloss);
    MenuSearchSep->setVisible(gloss || allGloss);
    ToolbarButton973->setEnabled(false);
    ToolbarButton974->setEnabled(false);
    Pop1Back->setEnabled(false);
    Pop1Forward->setEnabled(false);
    MenuBack->setEnabled(false);
    MenuForward->setEnabled(false);
    setInfoServiceAllowed(RegKey != "kovrex_arhiv");
    ArrangeToolbar(ToolBar1);
}

void TForm1::Timer1Timer() {
    if (BookUnavailable && isVisible()) close();
}

void TForm1::updateCaptionFocus() {
    // The panel that has the focus shows its caption as active.
    const QWidget* focus = QApplication::focusWidget();
    const bool treeActive = focus && (focus == Katalog || Katalog->isAncestorOf(focus));
    paintCaptionStrips(*this, treeActive);
}

void TForm1::FormClose() {
    // The appearance values go under the first book's key; the window placement under the user
    // book key of the last ReadBookPaths.
    saveAppearance();
    // A registry file that cannot be read is not written over: the user hears of it.
    if (!m_placementKey.empty() && !saveFormPlacement(*this, m_placementKey))
        messageBox(w1251("Не могу записать файл ") + readerPath(registryFile(HKEY_CURRENT_USER)),
                   w1251("Ошибка"), MsgIcon::Stop);
    leaveBook();
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (helpKey(watched, event)) return true;
    if (watched == ToolBar1 && event->type() == QEvent::Resize) {
        const int h = std::max(0, ToolBar1->height() - 4);
        for (QObject* child : ToolBar1->children())
            if (auto* b = qobject_cast<QToolButton*>(child)) b->resize(b->width(), h);
    }
    return QMainWindow::eventFilter(watched, event);
}
