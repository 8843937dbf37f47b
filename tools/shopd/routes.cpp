/*
 * Registers every route group on the given server context.
 */
#include "routes.h"

namespace shopd {

void registerRoutes(ShopContext& c) {
    addAccountRoutes(c);
    addCatalogueRoutes(c);
    addPurchaseRoutes(c);
}

} // namespace shopd
