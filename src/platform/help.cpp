#include "platform/help.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"

std::string helpDocument(const std::string& helpFile) {
    std::string base = helpFile;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && base.find_first_of("/\\", dot) == std::string::npos)
        base.erase(dot);
    for (const char* ext : {".htm", ".html", ".pdf"})
        if (isReadable(base + ext)) return base + ext;
    return {};
}

void openHelp(const std::string& helpFile, HelpCommand command, int context) {
    (void)command;
    (void)context;
    const std::string document = helpDocument(helpFile);
    const std::string caption = w1251("Помощь");
    if (document.empty()) {
        messageBox(w1251("Справка недоступна: рядом с файлом справки ") + helpFile +
                       w1251(" нет её версии в HTML или PDF (тот же файл с расширением .htm, "
                             ".html или .pdf)."),
                   caption, MsgIcon::Information);
        return;
    }
    const size_t cut = document.find_last_of("/\\");
    if (!shellOpen(document, cut == std::string::npos ? std::string() : document.substr(0, cut)))
        messageBox(w1251("Нет программы для просмотра справки ") + document, caption,
                   MsgIcon::Information);
}
