/*
 * Implements the main window's export, print and comfort-reading commands, and connects them to
 * the form's command slots. Export takes the current page from a page file or from the book's
 * store, hands it to a LibreOffice Writer conversion, and opens the document and lists pictures
 * not found when the conversion reports back. g_exportRunning blocks a second export while a
 * conversion is in progress. Printing applies fixed margins and the chosen page range to the
 * viewer. Comfort reading starts a separate program with a token for the current entry, taken from
 * a table that is reloaded when the book changes.
 */
#include "export/ExportCommands.h"

#include "app/Main.h"
#include "appearance/Appearance.h"
#include "export/launcher.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/office.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <set>

namespace {

// Set when a conversion starts and cleared in its callback. ToolButton4Click returns at once while
// it is set.
bool g_exportRunning = false;

constexpr qreal kPrintMarginMm = 20.0;

std::string exportCaption() {
    return w1251("Экспорт страницы");
}

void reportMissing(const std::vector<std::string>& missing) {
    if (missing.empty()) return;
    std::string text = w1251("Не найдены рисунки страницы; в документ они не попали:");
    for (const std::string& name : missing)
        text += "\r\n" + name;
    messageBox(text, exportCaption(), MsgIcon::Warning);
}

void openInWriter(const OfficeResult& result, const std::vector<std::string>& earlierMissing,
                  const std::string& workDir) {
    std::vector<std::string> missing = earlierMissing;
    // Pictures are compared by their upper-case file names, so a picture missing in both lists is
    // reported once.
    std::set<std::string> named;
    for (const std::string& m : missing)
        named.insert(upperCp1251(pictureFileName(m)));
    for (const std::string& m : result.missing)
        if (named.insert(upperCp1251(pictureFileName(m))).second) missing.push_back(m);

    // Only a finished conversion goes on to open Writer. Both failures show their message and skip
    // the missing-picture list.
    switch (result.kind) {
    case OfficeResult::NoOffice:
        messageBox(w1251("Для экспорта страницы нужен текстовый процессор LibreOffice Writer. "
                         "Установите пакет ") +
                       std::string(kOfficePackage) + ".",
                   exportCaption(), MsgIcon::Stop);
        return;
    case OfficeResult::Failed:
        messageBox(result.message, exportCaption(), MsgIcon::Stop);
        return;
    case OfficeResult::Done:
        break;
    }
    const std::string program = officeProgram();
    // When the office shows no windows, the document is still reported as saved and the missing
    // list still follows. Only a failed start returns early.
    if (!officeHasWindows(program)) {
        messageBox(w1251("Страница сохранена как документ ") +
                       readerPath(nativePath(result.document)) +
                       w1251(", но установленный LibreOffice не показывает окон. Установите "
                             "пакет ") +
                       std::string(kOfficePackage) + ".",
                   exportCaption(), MsgIcon::Information);
    } else if (!startProgram(program, writerOpenArguments(result.document), workDir)) {
        messageBox(w1251("Не удалось запустить LibreOffice Writer"), exportCaption(),
                   MsgIcon::Stop);
        return;
    }
    reportMissing(missing);
}

// The token table belongs to the open book: a book with other paths or contents reads its own.
TokenTable g_tokens;
// Key of the book whose tokens g_tokens holds: the base path and the contents entry count, joined
// by a newline.
std::string g_tokenBook;

void startComfortReading(const TForm1& form, const std::optional<std::string>& token) {
    const std::string program =
        comfortProgram(QCoreApplication::applicationDirPath().toStdString());
    if (!startProgram(program, comfortArguments(form.PagesPath(), token, form.UserPath()),
                      WorkFolder))
        messageBox(w1251("Не удалось запустить программу комфортного чтения ") + program,
                   w1251("Комфортное чтение"), MsgIcon::Stop);
}

} // namespace

ExportLook currentExportLook(const TForm1& form) {
    // The appearance gives the viewer the colours of the mode in force; the face and size are
    // those of the mode's text font.
    const AppearanceState& state = currentAppearance();
    const AppFont& font = state.handColor ? state.textFont : state.schemeTextFont;
    ExportLook look;
    look.markers = form.Colours;
    look.background = uint32_t(colourValue(form.Viewer->defaultBackground()));
    look.text = uint32_t(colourValue(form.Viewer->defaultText()));
    look.face = font.face;
    look.pointSize = font.size;
    return look;
}

bool exportRunning() {
    return g_exportRunning;
}

void ToolButton4Click(TForm1& form) {
    if (g_exportRunning) return;
    const ReadingBook& book = form.Book;
    ExportResult exported;
    std::string root;
    // A page-file book exports its page file with PagesPath as root. Any other book exports a
    // slice of its store, with UserPath as root.
    if (book.layout() == BookLayout::PageFile) {
        exported = exportPageFile(form.PagesPath(), book.currentPageName);
        root = form.PagesPath();
    } else {
        std::string_view page;
        if (const auto range = book.contents().resolve(book.currentEntry)) {
            const std::string& store = book.store();
            // Range ends are clamped into the store: negatives go to 0, and the end never falls
            // below the start. Start 50 and end 20 on a 100-byte store give an empty page, and an
            // unresolved entry also exports an empty page.
            const size_t from = std::min<size_t>(size_t(std::max(0, range->start)), store.size());
            const size_t to =
                std::clamp<size_t>(size_t(std::max(0, range->end)), from, store.size());
            page = std::string_view(store).substr(from, to - from);
        }
        exported =
            exportStorePage(page, currentExportLook(form), form.PagesPath(), form.UserPath());
        root = form.UserPath();
    }
    if (!exported.failure.empty()) {
        messageBox(exported.failure, exportCaption(), MsgIcon::Stop);
        return;
    }
    // The word processor takes the look from a style sheet, not from the head's font element.
    const ExportLook look = currentExportLook(form);
    OfficeRequest request{exported.path,
                          root,
                          form.UserPath(),
                          {},
                          bodyStyleOf(look.face, look.pointSize, htmlColourText(look.text))};
    // The flag and the wait cursor are set just before the conversion and undone in its callback,
    // so each export pairs one override with one restore.
    g_exportRunning = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string workDir = form.UserPath();
    // The callback captures copies of the missing list and the work folder, so it does not rely on
    // this function's locals.
    convertForWriterAsync(request, [missing = exported.missing, workDir](OfficeResult result) {
        QApplication::restoreOverrideCursor();
        g_exportRunning = false;
        openInWriter(result, missing, workDir);
    });
}

void printShownPage(TForm1& form, QPrinter& printer) {
    // The viewer's own margins, 2.0 (centimetres) on every side, whatever the printer's were:
    // a printer cannot reach the paper's very edge.
    printer.setPageMargins(
        QMarginsF(kPrintMarginMm, kPrintMarginMm, kPrintMarginMm, kPrintMarginMm),
        QPageLayout::Millimeter);
    // Without a chosen range the viewer prints pages 1 to 9999, the same upper bound the dialog
    // allows.
    const bool range = printer.printRange() == QPrinter::PageRange;
    form.Viewer->printRange(printer, range ? printer.fromPage() : 1,
                            range ? printer.toPage() : 9999);
}

void ToolButton3Click(TForm1& form) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog PrintDlg1(&printer, &form);
    PrintDlg1.setObjectName(QStringLiteral("PrintDlg1"));
    PrintDlg1.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                         QAbstractPrintDialog::PrintShowPageSize);
    PrintDlg1.setMinMax(1, 9999);
    setHelpContext(PrintDlg1, 230);
    // A cancelled dialog prints nothing.
    if (PrintDlg1.exec() != QDialog::Accepted) return;
    printShownPage(form, printer);
}

void ToolButton19Click(TForm1& form) {
    const int entries = form.Book.contents().count();
    const std::string key = form.BasePath() + '\n' + std::to_string(entries);
    // The table is loaded on first use, and again whenever the base path or the entry count
    // differs from the ones it was loaded for.
    if (!g_tokens.loaded() || g_tokenBook != key) {
        g_tokens.load(form.BasePath(), entries);
        g_tokenBook = key;
    }
    startComfortReading(form, g_tokens.token(form.Book.currentEntry));
}

void ToolButton25Click(TForm1& form) {
    // Continuing passes no token, so the program is not sent to a particular entry.
    startComfortReading(form, std::nullopt);
}

void connectExportCommands(TForm1& form) {
    form.connectCommand(Cmd::ExportWord, [&form] { ToolButton4Click(form); });
    form.connectCommand(Cmd::Print, [&form] { ToolButton3Click(form); });
    form.connectCommand(Cmd::ComfortStart, [&form] { ToolButton19Click(form); });
    form.connectCommand(Cmd::ComfortContinue, [&form] { ToolButton25Click(form); });
}
