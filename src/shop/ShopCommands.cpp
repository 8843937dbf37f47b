/*
 * Connects the e-library's commands to the main window, loading the shop hosts from the work
 * folder at connect time, before any command runs; INFO-Сервис opens the info service page for the
 * open book's key.
 */
#include "shop/ShopCommands.h"

#include "app/Main.h"
#include "platform/shell.h"
#include "shop/Kart.h"
#include "shop/Scrpsw.h"
#include "shop/Srcfk.h"
#include "shop/Srclistprod.h"
#include "shop/Srcrubs.h"
#include "shop/shopstate.h"

// "INFO-Сервис (ON-LINE)": the info service's page for the open book in the web browser.
void N64Click() {
    // Without a main window the page is asked for with an empty key.
    OpenInBrowser(infoServiceUrl(Form1 ? Form1->RegKey : std::string()));
}

void connectShopCommands(TForm1& form) {
    loadShopHosts(WorkFolder);
    form.connectCommand(Cmd::ShopCatalogue, ONLINE1Click);
    form.connectCommand(Cmd::ShopSearch, ONLINE2Click);
    form.connectCommand(Cmd::ShopCart, N57Click);
    form.connectCommand(Cmd::ConnectionSettings, N58Click);
    connectKartCommands(form);
    form.connectCommand(Cmd::InfoService, N64Click);
}
