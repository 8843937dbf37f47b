// Accounts as the scripts see them: registration and password change in one request, the
// password check, and the password mail. Checking a password costs a slow hash, so a password
// once verified is remembered (as a keyed digest, in memory) until the account's hash changes.
#pragma once

#include "store.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace shopd {

class Accounts {
  public:
    Accounts(Store& store, std::filesystem::path outbox);

    // The registration script: 2 e-mail taken (another password), 0 refused, 1 done.
    // Texts are Windows-1251 as sent.
    int registerOrChange(const std::string& email, const std::string& ps, const std::string& nps);
    // The account when the password is right.
    std::optional<std::int64_t> signIn(const std::string& email, const std::string& ps);
    // Writes a fresh password to the outbox; false when the e-mail is unknown.
    bool mailPassword(const std::string& email);

    const std::filesystem::path& outbox() const { return m_outbox; }

  private:
    static std::optional<std::string> normalEmail(const std::string& email1251);
    std::optional<Account> checked(const std::string& email, const std::string& ps);
    std::string digest(const std::string& email, const std::string& ps) const;
    void forget(const std::string& email);

    Store& m_store;
    std::filesystem::path m_outbox;
    std::string m_secret;
    std::mutex m_mutex;
    // e-mail -> (stored hash it was checked against, digest of the password)
    std::map<std::string, std::pair<std::string, std::string>> m_verified;
};

} // namespace shopd
