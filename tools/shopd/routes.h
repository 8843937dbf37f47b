// Each group of scripts registers its handlers in a file of its own; registerRoutes calls them
// all.
#pragma once

#include "server.h"

namespace shopd {

void addAccountRoutes(ShopContext& c);   // registr.php, getpass.php
void addCatalogueRoutes(ShopContext& c); // getrubs, getglos, getdisks, korzina, loadimg, info
void addPurchaseRoutes(ShopContext& c); // getkart, getstatus, putzakaz, pay, getdistr, files

void registerRoutes(ShopContext& c);

} // namespace shopd
