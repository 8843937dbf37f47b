/*
 * Opens files and addresses with the desktop's handlers and starts other programs, taking text in
 * Windows-1251 and converting it for Qt. While a hook is set through setShellHook, each call is
 * handed to it as a ShellCall instead, and its result is returned. Without a hook, browseUrl runs
 * xdg-open asynchronously and reports failure through its callback, while shellOpen and
 * startProgram return at once.
 */
#include "platform/shell.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace {

// One hook shared by all three entry points; an empty one means the real desktop is used.
ShellHook& hookSlot() {
    static ShellHook hook;
    return hook;
}

// A URL stays a URL; anything else is a file, resolved like every reader path and made absolute
// against the working folder.
QUrl targetUrl(std::string_view target1251, std::string_view workDir1251) {
    const QString t = toQString(target1251);
    const QUrl asUrl(t);
    // A one-letter scheme is not taken as a URL, so text like "C:/x" goes on to be handled as a
    // file path.
    if (asUrl.isValid() && asUrl.scheme().size() > 1) return asUrl;
    QString native = QString::fromStdString(nativePath(target1251));
    // Without a working folder, absoluteFilePath resolves a relative path against the process's
    // current directory.
    if (QFileInfo(native).isRelative() && !workDir1251.empty())
        native = QString::fromStdString(nativePath(std::string(workDir1251) + "/" +
                                                   std::string(target1251)));
    return QUrl::fromLocalFile(QFileInfo(native).absoluteFilePath());
}

} // namespace

bool shellOpen(std::string_view target1251, std::string_view workDir1251) {
    if (hookSlot())
        return hookSlot()(ShellCall{ShellCall::Open, std::string(target1251), {},
                                    std::string(workDir1251), {}});
    return QDesktopServices::openUrl(targetUrl(target1251, workDir1251));
}

void browseUrl(std::string_view url1251, std::function<void()> failed) {
    if (hookSlot()) {
        // failed may be empty, so it is checked before the call, here and below.
        if (!hookSlot()(ShellCall{ShellCall::Open, std::string(url1251), {}, {}, {}}) && failed)
            failed();
        return;
    }
    const QUrl url(toQString(url1251));
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Without xdg-open, only the immediate result of openUrl can be reported.
        if (!QDesktopServices::openUrl(url) && failed) failed();
        return;
    }
    // The desktop's opener tells by its exit status whether a browser took the address; it may
    // wait for the browser it started, so its end is awaited without blocking.
    auto* process = new QProcess(qApp);
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && failed) failed();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         // Only a failed start is handled here; a process that ran reports through
                         // finished.
                         if (error != QProcess::FailedToStart) return;
                         if (failed) failed();
                         process->deleteLater();
                     });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
}

bool startProgram(std::string_view program1251, const std::vector<std::string>& args1251,
                  std::string_view workDir1251, const std::vector<std::string>& env1251) {
    if (hookSlot())
        return hookSlot()(ShellCall{ShellCall::Start, std::string(program1251), args1251,
                                    std::string(workDir1251), env1251});
    QStringList args;
    for (const auto& a : args1251) args << toQString(a);
    QProcess process;
    process.setProgram(QString::fromStdString(nativePath(program1251)));
    process.setArguments(args);
    process.setWorkingDirectory(QString::fromStdString(nativePath(workDir1251)));
    // Entries like "LANG=C" override the inherited environment; one with no "=" or an empty name
    // (eq <= 0) is skipped.
    if (!env1251.empty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const std::string& e : env1251) {
            const QString pair = toQString(e);
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq > 0) env.insert(pair.left(eq), pair.mid(eq + 1));
        }
        process.setProcessEnvironment(env);
    }
    // Only tells whether the program launched; it keeps running after this object is destroyed.
    return process.startDetached();
}

ShellHook setShellHook(ShellHook hook) {
    // The previous hook is returned so the caller can put it back later.
    ShellHook previous = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return previous;
}
