#pragma once

// Hashing, random tokens and comparisons for credentials. Credentials are stored only as
// SHA-256 digests and compared in constant time.

#include <cstddef>
#include <string>
#include <string_view>

namespace service {

void initialiseCrypto();

std::string sha256Hex(std::string_view data);

// `bytes` bytes from the system's secure random source as lower-case hexadecimal.
std::string randomHex(std::size_t bytes);

// A uniform number in [0, bound) from the secure random source.
unsigned int randomBelow(unsigned int bound);

bool constantTimeEquals(std::string_view a, std::string_view b);

// Argon2id password hash in the self-describing text form; verification of that form.
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view storedHash, std::string_view password);

}  // namespace service
