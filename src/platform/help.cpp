/*
 * Finds the guide folder beside the help file and starts this program on it, passing the request
 * in an environment variable. Widgets carry their help context as a Qt property, which the F1
 * lookup finds by walking up the parent chain.
 */
#include "platform/help.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* kContextProperty = "helpContext";

} // namespace

std::string guideFolder(const std::string& helpFile) {
    const size_t cut = helpFile.find_last_of("/\\");
    // Everything up to and including the last slash or backslash is kept: "C:\r\book.hlp" gives
    // "C:\r\guide\", and a bare file name gives just "guide\".
    return (cut == std::string::npos ? std::string() : helpFile.substr(0, cut + 1)) + "guide\\";
}

std::string helpRequest(HelpCommand command, int context) {
    switch (command) {
    case HelpCommand::Contents:
        return "contents";
    case HelpCommand::Search:
        return "search";
    case HelpCommand::Context:
        // A context of zero or below has no section, so the contents are asked for instead.
        return context > 0 ? std::to_string(context) : "contents";
    }
    return "contents";
}

void openGuide(const std::string& helpFile, const std::string& schemeFolder,
               const std::string& request) {
    const std::string folder = guideFolder(helpFile);
    const std::string caption = w1251("Помощь");
    // The guide counts as installed only when its ebook.ini can be read.
    if (!isReadable(folder + "ebook.ini")) {
        const QString shown =
            QDir::toNativeSeparators(QDir::cleanPath(QString::fromStdString(nativePath(folder))));
        messageBox(
            w1251("Справка недоступна: руководство пользователя не установлено (нет папки ") +
                fromQString(shown) + ").",
            caption, MsgIcon::Information);
        return;
    }
    const std::string program = readerPath(QCoreApplication::applicationFilePath().toStdString());
    if (!startProgram(program, {schemeFolder}, folder,
                      {std::string(kHelpRequestVariable) + "=" + request}))
        messageBox(w1251("Не удалось запустить программу для просмотра справки ") + program,
                   caption, MsgIcon::Stop);
}

void setHelpContext(QWidget& part, int context) {
    part.setProperty(kContextProperty, context);
}

int helpContextOf(const QWidget* part) {
    // Only positive values count; a part whose property is missing or zero passes the question on
    // to its parent.
    for (; part; part = part->parentWidget())
        if (const int context = part->property(kContextProperty).toInt(); context > 0)
            return context;
    return 0;
}
