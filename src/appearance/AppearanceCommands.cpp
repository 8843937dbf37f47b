#include "app/Main.h"
#include "appearance/Appearance.h"
#include "appearance/MenuStyle.h"
#include "appearance/Params.h"

namespace {

void N29Click() {
    if (!Form1) return;
    TFParam dialog(Form1);
    dialog.exec();
}

} // namespace

void connectAppearanceCommands(TForm1& form) {
    form.connectCommand(Cmd::Appearance, N29Click);
    // Menus added by the commands connected before this one are drawn like the others.
    installSkinStyle(form);
}
