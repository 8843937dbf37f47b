#include "shop/ShopCommands.h"

#include "app/Main.h"
#include "shop/Kart.h"
#include "shop/Scrpsw.h"
#include "shop/shopstate.h"

void connectShopCommands(TForm1& form) {
    loadShopHosts(WorkFolder);
    form.connectCommand(Cmd::ConnectionSettings, N58Click);
    connectKartCommands(form);
}
