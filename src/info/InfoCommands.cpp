/*
 * Connects the About command to a modal about window, made anew each time.
 */
#include "info/InfoCommands.h"

#include "app/Main.h"
#include "info/Srcnewabout.h"

void connectInfoCommands(TForm1& form) {
    form.connectCommand(Cmd::About, [&form] {
        TNewAbout about(&form);
        about.exec();
    });
}
