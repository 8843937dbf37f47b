/*
 * Builds the sample books by running the bookmake program with "install" and keeps each result in
 * a function-local static, so a book is built at most once per test process. installCopy turns a
 * built book into a test's own copy: it copies the files, writes a new RegKey into the copy's
 * ebook.ini, and duplicates the book's HKEY_LOCAL_MACHINE key under that RegKey with the paths
 * moved to the copy. startIn makes the test folder the process's current folder and then opens the
 * main window, so copies must be installed before it is called.
 */
#include "books.h"

#include "app/Main.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// dir is declared first, so it is built before the two paths inside it and destroyed after them.
struct Built {
    TempDir dir;
    std::string sample, pageFile;
};

// Both books are built at once: the builder spends most of its time loading the dictionary.
// They live until the process ends, and their folder goes with them.
const Built& built() {
    // The lambda runs on the first call only. If it throws, the static stays uninitialized and the
    // next call tries the build again.
    static const std::unique_ptr<Built> b = [] {
        auto out = std::make_unique<Built>();
        out->sample = out->dir.file("sample");
        out->pageFile = out->dir.file("pagefile");
        const QString bookmake = QString::fromStdString(programPath("bookmake"));
        // Both processes are started before either is waited on, so the two builds run side by
        // side.
        QProcess one, two;
        one.start(bookmake,
                  {QStringLiteral("install"), QStringLiteral(EBOOK_SOURCE_DIR "/samples/book"),
                   QString::fromStdString(out->sample)});
        two.start(bookmake,
                  {QStringLiteral("install"), QStringLiteral(EBOOK_SOURCE_DIR "/samples/pagefile"),
                   QString::fromStdString(out->pageFile)});
        for (QProcess* p : {&one, &two}) {
            // Waits up to 300000 ms (five minutes) for each build. A timeout or a nonzero exit
            // code throws with that process's standard error.
            if (!p->waitForFinished(300000) || p->exitCode() != 0)
                throw std::runtime_error("bookmake failed: " +
                                         p->readAllStandardError().toStdString());
        }
        return out;
    }();
    return *b;
}

} // namespace

const std::string& sampleBook() {
    return built().sample;
}
const std::string& pageFileBook() {
    return built().pageFile;
}
const std::string& guideBook() {
    // Built only by the tests that read it.
    static const TempDir dir;
    // dir is declared before guide, so the folder exists when the lambda writes into it and
    // outlives the string.
    static const std::string guide = [] {
        const std::string out = dir.file("guide");
        QProcess make;
        make.start(QString::fromStdString(programPath("bookmake")),
                   {QStringLiteral("install"), QStringLiteral(EBOOK_SOURCE_DIR "/samples/guide"),
                    QString::fromStdString(out)});
        if (!make.waitForFinished(300000) || make.exitCode() != 0)
            throw std::runtime_error("bookmake failed: " + make.readAllStandardError().toStdString());
        return out;
    }();
    return guide;
}

std::string installCopy(const std::string& book, const TempDir& dir, const std::string& regKey,
                        const std::string& folder) {
    const std::string copy = dir.file(folder);
    fs::create_directories(copy);
    // overwrite_existing lets a test install over a folder that already holds files.
    fs::copy(book, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The copy gets its own RegKey, so the reader looks up the new machine key rather than the
    // built book's key.
    TIniFile(readerPath(copy + "/ebook.ini")).WriteString("Description", "RegKey", regKey);
    // The copy's paths: the original's with the folder replaced.
    TRegistry from(HKEY_LOCAL_MACHINE);
    const std::string original =
        TIniFile(readerPath(book + "/ebook.ini")).ReadString("Description", "RegKey", "");
    // The built book's machine key must exist; its values are the source of every path written
    // below.
    if (!from.OpenKeyReadOnly("SOFTWARE\\talmaran\\" + original))
        throw std::runtime_error("no key for the built book");
    TRegistry to(HKEY_LOCAL_MACHINE);
    to.OpenKey("SOFTWARE\\talmaran\\" + regKey, true);
    const std::string oldRoot = readerPath(book), newRoot = readerPath(copy);
    // Only these five values are carried over to the new key.
    for (const char* name : {"BasePath", "IndexFile", "PagesPath", "UserPath", "RootPath"}) {
        std::string v = from.ReadString(name);
        // rfind(oldRoot, 0) == 0 is a prefix test. For example, "<old>\base" becomes "<new>\base".
        // A value outside the old root is written unchanged.
        if (v.rfind(oldRoot, 0) == 0) v = newRoot + v.substr(oldRoot.size());
        to.WriteString(name, v);
    }
    return copy;
}

std::unique_ptr<TForm1> startIn(const TempDir& dir) {
    // This changes the current folder for the whole process, and later tests rely on it being
    // reset.
    QDir::setCurrent(QString::fromStdString(dir.path()));
    auto form = std::make_unique<TForm1>();
    form->show();
    // The window is shown before settling so its first queued events, such as layouts, run before
    // the test looks at it.
    settle();
    return form;
}

void settle() {
    // Makes a fixed three passes rather than waiting until idle. Events posted while an earlier
    // pass was handled get two more chances to run.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

std::string viewerText(const TForm1& form) {
    return form.Viewer->toPlainText().toStdString();
}
