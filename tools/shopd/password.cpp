/*
 * Hashes and checks passwords with PBKDF2-HMAC-SHA256 through OpenSSL, and supplies the shop's
 * other random secrets. hashPassword draws a 16-byte salt and derives a 32-byte key with the
 * current iteration count, then writes all three into one text. verifyPassword parses that text
 * back, derives again with the stored count and salt, and compares the keys in constant time. The
 * iteration count is shared across the process and changed by setPasswordWork; every random value
 * comes from RAND_bytes, and an OpenSSL failure throws.
 */
#include "password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

namespace shopd {
namespace {

// Atomic so that setPasswordWork and hashing on other threads can read and write it without a data
// race.
std::atomic<int> g_iterations{120000};
constexpr size_t kSaltBytes = 16, kHashBytes = 32;

// High nibble first: byte 0xA7 gives "a7".
std::string hex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Accepts lowercase only, as hex writes it; an odd length or any other character, "A" included,
// returns false.
bool unhex(const std::string& s, std::vector<unsigned char>& out) {
    if (s.size() % 2) return false;
    auto val = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = val(s[i]), lo = val(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

std::vector<unsigned char> derive(const std::string& password, const unsigned char* salt,
                                  size_t saltLen, int iterations, size_t len) {
    std::vector<unsigned char> key(len);
    // Throws rather than return an unfilled key.
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, int(saltLen), iterations,
                          EVP_sha256(), int(len), key.data()) != 1)
        throw std::runtime_error("password hashing failed");
    return key;
}

void randomBytes(unsigned char* p, size_t n) {
    if (RAND_bytes(p, int(n)) != 1) throw std::runtime_error("no random bytes");
}

} // namespace

std::string hashPassword(const std::string& password) {
    unsigned char salt[kSaltBytes];
    randomBytes(salt, sizeof salt);
    // Read once, so the count written into the text is the one used to derive the key.
    int iterations = g_iterations;
    auto key = derive(password, salt, sizeof salt, iterations, kHashBytes);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + hex(salt, sizeof salt) + "$" +
           hex(key.data(), key.size());
}

void setPasswordWork(int iterations) {
    // Counts below 1 are raised to 1.
    g_iterations = std::max(1, iterations);
}

bool verifyPassword(const std::string& password, const std::string& stored) {
    const std::string prefix = "pbkdf2-sha256$";
    if (stored.compare(0, prefix.size(), prefix) != 0) return false;
    // a points just past the 14-character prefix, and b and c are the next two dollar signs; if
    // either is missing, the text is rejected.
    size_t a = prefix.size(), b = stored.find('$', a),
           c = b == std::string::npos ? std::string::npos : stored.find('$', b + 1);
    if (c == std::string::npos) return false;
    std::string iterText = stored.substr(a, b - a);
    // At most seven digits keep std::stoi within int, so it cannot throw.
    if (iterText.empty() || iterText.size() > 7 ||
        iterText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int iterations = std::stoi(iterText);
    std::vector<unsigned char> salt, expected;
    // The key length comes from the stored hash, so hashes of 1 to 64 bytes verify, not only 32.
    if (iterations < 1 || !unhex(stored.substr(b + 1, c - b - 1), salt) ||
        !unhex(stored.substr(c + 1), expected) || expected.empty() || expected.size() > 64)
        return false;
    auto key = derive(password, salt.data(), salt.size(), iterations, expected.size());
    // CRYPTO_memcmp takes a time that depends only on the length, which is the same for both keys.
    return CRYPTO_memcmp(key.data(), expected.data(), key.size()) == 0;
}

std::string randomPassword() {
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    unsigned char raw[10];
    randomBytes(raw, sizeof raw);
    std::string s;
    for (unsigned char b : raw)
        s += alphabet[b % (sizeof alphabet - 1)];
    return s;
}

std::string randomToken() {
    unsigned char raw[16];
    randomBytes(raw, sizeof raw);
    return hex(raw, sizeof raw);
}

std::int64_t randomNumber(std::int64_t lo, std::int64_t hi) {
    std::uint64_t r = 0;
    randomBytes(reinterpret_cast<unsigned char*>(&r), sizeof r);
    // The span is hi - lo + 1: with lo 100 and hi 199 the result is r % 100 + 100.
    return lo + std::int64_t(r % std::uint64_t(hi - lo + 1));
}

bool sameSecret(const std::string& a, const std::string& b) {
    // Texts of different length return false without comparing bytes.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace shopd
