// registr.php (registration, password change, password check) and getpass.php (password mail).
#include "routes.h"
#include "wire.h"

namespace shopd {

void addAccountRoutes(ShopContext& c) {
    // The handlers capture this reference, so the ShopContext must outlive the server.
    Accounts& accounts = c.accounts;
    c.http.Get("/biblio/registr.php",
               [&accounts](const httplib::Request& req, httplib::Response& res) {
                   std::string em = param(req, "em"), ps = param(req, "ps");
                   // With nps present the call goes to registerOrChange and its number is answered
                   // as is; without it only ps is checked, answering 1 or 0.
                   if (req.has_param("nps"))
                       answerNumber(res, accounts.registerOrChange(em, ps, param(req, "nps")));
                   else
                       answerNumber(res, accounts.signIn(em, ps) ? 1 : 0);
               });
    c.http.Get("/biblio/getpass.php",
               [&accounts](const httplib::Request& req, httplib::Response& res) {
                   // Answers 1 when mailPassword reports success, otherwise 0.
                   answerNumber(res, accounts.mailPassword(param(req, "em")) ? 1 : 0);
               });
}

} // namespace shopd
