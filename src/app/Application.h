// What the program sets on the application object before the main window is created.
#pragma once

// The application name (for settings and the window system) and Qt's own Russian texts for the
// standard buttons and dialogs ("Отмена" in place of "Cancel"). No display name is set: the
// window system would append it to every window title, and titles are the reader's own texts.
// False when Qt's Russian translations are not installed (the buttons then stay English).
bool setUpApplication();
