#pragma once

// Small text rules the team endpoints share: lengths as the client counts them (UTF-16 code
// units), ids without control characters, picture data URLs.

#include <cstddef>
#include <string>
#include <string_view>

namespace service::team_text {

inline constexpr std::size_t kMaxNameUnits = 200;
inline constexpr std::size_t kMaxIdBytes = 200;

// The number of UTF-16 code units of valid UTF-8 text.
std::size_t utf16Length(std::string_view text);
// Trimmed, ASCII letters lower-cased.
std::string lowered(std::string_view text);
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view text);
// No control characters (C0 or DEL).
bool plainText(std::string_view text);
// A record id as a key may take it: not empty, at most kMaxIdBytes, valid UTF-8, and no
// control character anywhere (a NUL inside would end the key early for any C-string reader).
bool readableId(std::string_view id);
// Throws a 400 naming `what` ("job", "session" ...) unless `id` is empty or readable; an empty id
// is left to the caller, which refuses it or finds nothing by it.
void requireReadableId(std::string_view id, const char* what);

// A name as a person typed it (a person's, a team's): valid UTF-8 with no control character,
// the same characters an id may hold; empty passes, for the caller to refuse or fill in.
bool readableName(std::string_view name);
// Throws a 400 ("Use a `what` without control characters.") unless `name` is readable.
void requireReadableName(std::string_view name, const char* what);

// "data:image/png;base64," (or jpeg, webp, gif) and base64 that decodes.
bool imageDataUrl(std::string_view text);

}  // namespace service::team_text
