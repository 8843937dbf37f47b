#include "accounts.h"

#include "password.h"

#include "platform/text.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <atomic>
#include <ctime>
#include <fstream>

#include <unistd.h>

namespace shopd {
namespace {

constexpr size_t kMaxText = 256;       // the client keeps at most this many characters
constexpr size_t kMaxVerified = 50000; // remembered passwords before the memory is emptied
// Mailed passwords waiting at once for one account, and how long each stays good. A stranger
// asking again and again fills the bound; the mails already sent keep working.
constexpr int kMaxPending = 3;
constexpr std::int64_t kPendingLifetime = 24 * 3600;

} // namespace

Accounts::Accounts(Store& store, std::filesystem::path outbox)
    : m_store(store), m_outbox(std::move(outbox)), m_secret(32, '\0') {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(m_secret.data()), int(m_secret.size())) != 1)
        throw std::runtime_error("no random bytes");
}

std::optional<std::string> Accounts::normalEmail(const std::string& email1251) {
    if (email1251.empty() || email1251.size() > kMaxText ||
        email1251.find('@') == std::string::npos)
        return std::nullopt;
    return cp1251ToUtf8(lowerCp1251(email1251));
}

std::string Accounts::digest(const std::string& email, const std::string& ps) const {
    std::string msg = email + '\0' + ps;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), m_secret.data(), int(m_secret.size()),
         reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), out, &len);
    return std::string(reinterpret_cast<char*>(out), len);
}

void Accounts::forget(const std::string& email) {
    std::lock_guard lock(m_mutex);
    m_verified.erase(email);
}

std::optional<Account> Accounts::checked(const std::string& email, const std::string& ps) {
    if (ps.size() > kMaxText) return std::nullopt;
    std::optional<Account> a = m_store.account(email);
    if (!a) return std::nullopt;
    std::string d = digest(email, ps);
    {
        std::lock_guard lock(m_mutex);
        auto it = m_verified.find(email);
        if (it != m_verified.end() && it->second.first == a->passHash && it->second.second == d)
            return a;
    }
    if (verifyPassword(ps, a->passHash)) {
        // Someone who knows the password need not use the mailed ones.
        if (a->pending > 0) m_store.clearPendingPasswords(a->id);
    } else {
        std::optional<std::string> mailed;
        if (a->pending > 0)
            for (const PendingPassword& p : m_store.pendingPasswords(a->id, kPendingLifetime))
                if (verifyPassword(ps, p.hash)) {
                    mailed = p.hash;
                    break;
                }
        if (!mailed) return std::nullopt;
        // A mailed password's first use makes it the password and voids the others.
        m_store.setPassword(a->id, *mailed);
        a->passHash = *mailed;
    }
    a->pending = 0;
    std::lock_guard lock(m_mutex);
    if (m_verified.size() >= kMaxVerified) m_verified.clear();
    m_verified[email] = {a->passHash, d};
    return a;
}

int Accounts::registerOrChange(const std::string& email1251, const std::string& ps,
                               const std::string& nps) {
    std::optional<std::string> email = normalEmail(email1251);
    if (!email || nps.size() > kMaxText) return 0;
    std::string newHash = hashPassword(cp1251ToUtf8(nps));
    if (m_store.createAccount(*email, newHash)) return 1;
    // The e-mail is known: only its password holder may change it.
    std::optional<Account> a = checked(*email, cp1251ToUtf8(ps));
    // A client that lost the password (a new start sends an empty one) resends the account's
    // own password with its settings: nothing to change, and no reason to refuse.
    if (!a) return checked(*email, cp1251ToUtf8(nps)) ? 1 : 2;
    m_store.setPassword(a->id, newHash);
    forget(*email);
    return 1;
}

std::optional<std::int64_t> Accounts::signIn(const std::string& email1251, const std::string& ps) {
    std::optional<std::string> email = normalEmail(email1251);
    if (!email) return std::nullopt;
    std::optional<Account> a = checked(*email, cp1251ToUtf8(ps));
    if (!a) return std::nullopt;
    return a->id;
}

bool Accounts::mailPassword(const std::string& email1251) {
    std::optional<std::string> email = normalEmail(email1251);
    if (!email) return false;
    std::optional<Account> a = m_store.account(*email);
    if (!a) return false;
    // The stored hash cannot be mailed back: a fresh password is mailed and waits beside the
    // old one and the ones mailed before, so a stranger asking for the mail locks no one out.
    std::string fresh = randomPassword();
    if (!m_store.addPendingPassword(a->id, hashPassword(fresh), kMaxPending, kPendingLifetime))
        return false;

    static std::atomic<unsigned> counter{0};
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::error_code ec;
    std::filesystem::create_directories(m_outbox, ec);
    std::string name = std::string(stamp) + "-" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter++) + ".txt";
    std::filesystem::path tmp = m_outbox / (name + ".part"), final = m_outbox / name;
    {
        std::ofstream f(tmp, std::ios::binary);
        f << "To: " << *email << "\r\n"
          << "Subject: Пароль электронной библиотеки\r\n"
          << "Content-Type: text/plain; charset=utf-8\r\n\r\n"
          << "Ваш новый пароль: " << fresh << "\r\n"
          << "Прежний пароль действует, пока новый не использован.\r\n";
        if (!f) return false;
    }
    std::filesystem::rename(tmp, final, ec);
    return !ec;
}

} // namespace shopd
