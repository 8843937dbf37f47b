// Password hashes: PBKDF2-HMAC-SHA256 with a random salt per password, stored as
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". Clear passwords are never stored.
#pragma once

#include <string>

namespace shopd {

std::string hashPassword(const std::string& password);
// Iterations for new hashes (tests lower it to run quickly; each hash keeps its own count).
void setPasswordWork(int iterations);
// False also for a stored text that is not a hash of ours.
bool verifyPassword(const std::string& password, const std::string& stored);
// A fresh password for the password mail: 10 letters and digits without look-alikes.
std::string randomPassword();

} // namespace shopd
