#pragma once

// The account's collaboration identity, derived from the e-mail and the password so that it
// comes out the same on every device where the user signs in. The service derives the same
// token at login, so both sides share this one implementation (plain C++, no Qt).

#include <string>
#include <string_view>

namespace identity_kdf {

// Fixed label that separates this derivation from any other use of the same inputs. Never
// change it: every stored token and code depends on it.
inline constexpr std::string_view kDomainLabel = "brelt-personal-id-v1";

// Upper-case letters without I and O, digits without 0 and 1; value n maps to character n.
inline constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

inline constexpr std::string_view kCodePrefix = "QDU-";

// The account key: ASCII blanks trimmed at both ends, ASCII letters lower-cased.
std::string normaliseEmail(std::string_view email);

// The 64 lower-case hexadecimal digits of the personal token: a memory-hard hash of the
// password (exactly as typed) salted by the account key, so a leaked token or a leaked
// code does not give the password away cheaply. The e-mail may be passed as typed: it is
// normalised here, the same way the service does it. Throws std::runtime_error when the hash
// cannot be computed (out of memory).
std::string derivePersonalToken(std::string_view email, std::string_view password);

// The 8-character suffix of the derived personal code. It depends on the account key alone,
// never on the password, so the public code reveals nothing about the credential.
std::string personalCodeSuffix(std::string_view email);

// The name part of a personal code: the name upper-cased, kept to A-Z and 0-9, at most
// five characters; USER when nothing remains. Only ASCII letters are upper-cased here: a
// caller holding a name with other letters (ß, ﬁ) upper-cases it with full Unicode rules first.
std::string personalCodeNamePart(std::string_view name);

// "QDU-" + name part + "-" + suffix of the derived code.
std::string derivedPersonalCode(std::string_view name, std::string_view email);

}  // namespace identity_kdf
