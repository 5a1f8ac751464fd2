/*
 * Wraps libsodium so that callers handle credentials as strings: digests and random tokens as
 * hexadecimal, passwords in a text form that carries its own salt and cost settings.
 * initialiseCrypto has to run before the rest, because libsodium expects sodium_init first.
 */
#include "core/secrets.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace service {

void initialiseCrypto() {
    // sodium_init gives 1 when the library is already running, so a repeated call passes and a
    // negative result is the failure.
    if (sodium_init() < 0) throw std::runtime_error("The cryptography library could not start.");
}

std::string sha256Hex(std::string_view data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex, crypto_hash_sha256_BYTES * 2);
}

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // The extra character holds the terminating zero that sodium_bin2hex writes: 12 bytes need 25
    // characters, and pop_back leaves 24.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

unsigned int randomBelow(unsigned int bound) { return randombytes_uniform(bound); }

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hashPassword(std::string_view password) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A fuzzing build only: the cheapest hash, so a run is not spent inside Argon2.
    const auto ops = crypto_pwhash_OPSLIMIT_MIN;
    const auto memory = crypto_pwhash_MEMLIMIT_MIN;
#else
    const auto ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const auto memory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
#endif
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), ops, memory) != 0) {
        throw std::runtime_error("The password could not be protected.");
    }
    // The text ends at its terminating zero, so the unused rest of the buffer is not copied.
    return std::string(out);
}

bool verifyPassword(std::string_view storedHash, std::string_view password) {
    const std::string stored(storedHash);
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

}  // namespace service
