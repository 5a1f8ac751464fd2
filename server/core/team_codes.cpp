/*
 * Turns a small JSON object into a prefixed text code and back. Encoding serializes the object,
 * writes it as unpadded base64url and puts the prefix in front. Decoding runs in a fixed order
 * (trim, prefix, base64, UTF-8, JSON) and stops with nullopt at the first step that fails, so a
 * caller gets a whole object or nothing.
 */
#include "core/team_codes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace service::team_codes {

namespace {

constexpr std::string_view kUrlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-' || c == '+') return 62;
    if (c == '_' || c == '/') return 63;
    return -1;
}

}  // namespace

bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            point = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must exist. With size 3, i =
        // 1 and extra = 2, the sum 3 is past the end and the text is refused as cut short.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by extra: the smallest code point that needs that many continuation bytes. C0 80
        // decodes to 0, below 0x80, and is refused as overlong.
        static constexpr std::array<std::uint32_t, 4> kMinimum{0, 0x80, 0x800, 0x10000};
        if (point < kMinimum[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::string base64UrlEncode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {kUrlAlphabet[v >> 18], kUrlAlphabet[(v >> 12) & 63], kUrlAlphabet[(v >> 6) & 63],
                kUrlAlphabet[v & 63]};
    }
    // One leftover byte gives two characters and two give three, so "A" (0x41) becomes "QQ".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kUrlAlphabet[v >> 18];
        out += kUrlAlphabet[(v >> 12) & 63];
        if (i + 1 < bytes.size()) out += kUrlAlphabet[(v >> 6) & 63];
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // A single leftover character carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int value = sextet(c);
        if (value < 0) return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        // Fewer than 8 bits wait after each step, and the mask drops those already written. "QQ"
        // gathers 12 bits, yields 0x41 and leaves 4, which are discarded at the end.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::optional<boost::json::object> decode(std::string_view code, std::string_view prefix) {
    while (!code.empty() && std::isspace(static_cast<unsigned char>(code.front()))) code.remove_prefix(1);
    while (!code.empty() && std::isspace(static_cast<unsigned char>(code.back()))) code.remove_suffix(1);
    if (code.size() < prefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the code's side is upper-cased, so the prefix passed in must be upper case itself:
        // "qd1-" matches "QD1-", never the reverse.
        if (std::toupper(static_cast<unsigned char>(code[i])) != prefix[i]) return std::nullopt;
    }
    const auto bytes = base64Decode(code.substr(prefix.size()));
    if (!bytes || !validUtf8(*bytes)) return std::nullopt;
    boost::system::error_code ec;
    auto value = boost::json::parse(*bytes, ec);
    if (ec || !value.is_object()) return std::nullopt;
    return std::move(value.as_object());
}

std::string reusableTeamCode(const std::string& teamId, const std::string& name) {
    boost::json::object payload{{"id", teamId}, {"name", name}};
    return std::string(kTeamCodePrefix) + base64UrlEncode(boost::json::serialize(payload));
}

}  // namespace service::team_codes
