/*
 * Measures and checks text that comes in with requests: lengths, ids, names and picture data URLs.
 * The bool functions only answer, while the two require functions turn a failed answer into a 400
 * ApiError. UTF-8 validation and base64 decoding are left to team_codes.
 */
#include "core/team_text.h"

#include <algorithm>
#include <array>

#include "core/http_core.h"
#include "core/team_codes.h"

namespace service::team_text {

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (unsigned char c : text) {
        // Continuation bytes (10xxxxxx) add nothing, so a character is counted once, at its lead
        // byte.
        if ((c & 0xC0) == 0x80) continue;
        // A lead byte from 0xF0 starts a four-byte character, which UTF-16 holds as a surrogate
        // pair: "a" followed by U+1F600 gives 1 + 2 = 3.
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string lowered(std::string_view text) {
    std::string out = trimmed(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool validUtf8(std::string_view text) { return team_codes::validUtf8(text); }

bool plainText(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative without the cast and be
        // refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool readableId(std::string_view id) {
    return !id.empty() && id.size() <= kMaxIdBytes && plainText(id) && validUtf8(id);
}

void requireReadableId(std::string_view id, const char* what) {
    if (!id.empty() && !readableId(id))
        throw ApiError(400, std::string("The ") + what + " id is not in a form Brelt can read.");
}

bool readableName(std::string_view name) { return plainText(name) && validUtf8(name); }

void requireReadableName(std::string_view name, const char* what) {
    if (!readableName(name))
        throw ApiError(400, std::string("Use a ") + what + " without control characters.");
}

bool imageDataUrl(std::string_view text) {
    static constexpr std::array<std::string_view, 4> kPrefixes{
        "data:image/png;base64,", "data:image/jpeg;base64,", "data:image/webp;base64,",
        "data:image/gif;base64,"};
    for (const auto prefix : kPrefixes) {
        if (text.substr(0, prefix.size()) != prefix) continue;
        const auto data = text.substr(prefix.size());
        if (data.empty() || data.find_first_of("-_") != std::string_view::npos) return false;
        const auto bytes = team_codes::base64Decode(data);
        return bytes && !bytes->empty();
    }
    return false;
}

}  // namespace service::team_text
