/*
 * Turns an e-mail and a password into a repeatable token, and a name and an e-mail into a short
 * readable code, keeping no state between calls. Both paths reduce the e-mail to one normalised
 * key and hash it with a fixed label; the token takes its salt from that digest, the code its
 * suffix. Nothing random goes in, so a change to the normalisation, the label or the cost limits
 * gives existing accounts different values.
 */
#include "service/identity_kdf.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace identity_kdf {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

void ensureSodium() {
    // sodium_init returns 1 when the library is already running, so repeated calls are fine and
    // only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("The cryptography library could not start.");
}

// SHA-256 over the label, a NUL byte and the account key.
std::array<unsigned char, crypto_hash_sha256_BYTES> accountDigest(std::string_view email) {
    ensureSodium();
    const std::string key = normaliseEmail(email);
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(kDomainLabel.data()),
                              kDomainLabel.size());
    // The NUL marks where the label ends, so no other split of label and key can feed the hash the
    // same bytes.
    const unsigned char nul = 0;
    crypto_hash_sha256_update(&state, &nul, 1);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state, digest.data());
    return digest;
}

}  // namespace

std::string normaliseEmail(std::string_view email) {
    size_t begin = 0;
    size_t end = email.size();
    while (begin < end && isBlank(email[begin])) ++begin;
    while (end > begin && isBlank(email[end - 1])) --end;
    // An input of blanks alone leaves begin equal to end and gives an empty key.
    std::string key(email.substr(begin, end - begin));
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

std::string derivePersonalToken(std::string_view email, std::string_view password) {
    static_assert(crypto_pwhash_SALTBYTES == 16);
    const auto digest = accountDigest(email);
    std::array<unsigned char, 32> out{};
    // Only the first 16 of the digest's 32 bytes are read as the salt, which the assertion above
    // pins down.
    if (crypto_pwhash(out.data(), out.size(), password.data(), password.size(), digest.data(),
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("The personal token could not be derived.");
    }
    // sodium_bin2hex also writes a terminating zero, so 32 bytes need 65 characters; pop_back then
    // leaves the 64 digits.
    std::string hex(out.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), out.data(), out.size());
    hex.pop_back();
    sodium_memzero(out.data(), out.size());
    return hex;
}

std::string personalCodeSuffix(std::string_view email) {
    const auto digest = accountDigest(email);
    std::string suffix;
    suffix.reserve(8);
    // 256 is a multiple of 32, so the remainder favours no character; a byte of 37 gives index 5,
    // the letter F.
    for (size_t i = 0; i < 8; ++i) suffix.push_back(kCodeAlphabet[digest[i] % 32]);
    return suffix;
}

std::string personalCodeNamePart(std::string_view name) {
    std::string part;
    for (char c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            part.push_back(c);
            // Stops at five kept characters, not five read: "Ann-Marie" gives ANNMA.
            if (part.size() == 5) break;
        }
    }
    return part.empty() ? std::string("USER") : part;
}

std::string derivedPersonalCode(std::string_view name, std::string_view email) {
    std::string code(kCodePrefix);
    code += personalCodeNamePart(name);
    code += '-';
    code += personalCodeSuffix(email);
    return code;
}

}  // namespace identity_kdf
