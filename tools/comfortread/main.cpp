// The comfortable-reading program: comfortread ? <book.txt> <token|NULL> <user folder>
// It opens the book's plain text at the token's place (a byte offset in book.txt, as bookmake
// writes it into tok.txt), or where the reader stopped last time when the token is NULL.
#include "ComfortWindow.h"
#include "bookplace.h"
#include "platform/messages.h"
#include "platform/text.h"

#include <QApplication>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto args = parseComfortArgs(argc, argv);
    if (!args) {
        std::fprintf(stderr, "usage: comfortread ? BOOK.TXT TOKEN|NULL USER-FOLDER\n");
        return 2;
    }
    ComfortWindow window(*args);
    if (!window.loaded()) {
        messageBox(w1251("Не удалось прочитать текст книги ") + args->bookText,
                   w1251("Комфортное чтение"), MsgIcon::Stop);
        return 1;
    }
    // The whole screen, also where no window manager honours the full-screen request.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->geometry());
    window.showFullScreen();
    return app.exec();
}
