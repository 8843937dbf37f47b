// Password hashes: PBKDF2-HMAC-SHA256 with a random salt per password, stored as
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". Clear passwords are never stored.
#pragma once

#include <cstdint>
#include <string>

namespace shopd {

std::string hashPassword(const std::string& password);
// Iterations for new hashes (tests lower it to run quickly; each hash keeps its own count).
void setPasswordWork(int iterations);
// False also for a stored text that is not a hash of ours.
bool verifyPassword(const std::string& password, const std::string& stored);
// A fresh password for the password mail: 10 letters and digits without look-alikes.
std::string randomPassword();
// A random secret of 128 bits as 32 hexadecimal digits (payment links).
std::string randomToken();
// A random number in [lo, hi] (order numbers nobody can guess from their own).
std::int64_t randomNumber(std::int64_t lo, std::int64_t hi);
// Compares two secrets in a time that does not depend on where they differ.
bool sameSecret(const std::string& a, const std::string& b);

} // namespace shopd
