/*
 * Splits a multipart/form-data body that arrives in chunks of any size into parts, reported
 * through callbacks. feed adds a chunk to buffer_ and runs step until it needs more bytes or has
 * stopped; step goes from the preamble to a boundary, a part's headers and its body, then back to
 * a boundary. A part gets begin, then data zero or more times, then end. Input that simply stops
 * early is not a failure here, so the caller must check finished after the last chunk.
 */
#include "core/multipart_reader.h"

#include <algorithm>
#include <cctype>

namespace service {

namespace {

// Bounds what may pile up in buffer_ while the first boundary or the end of a header block is
// still missing.
constexpr std::size_t kMaxHeaderBlock = 8 * 1024;

std::string lowered(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: a negative char passed to tolower is undefined
    // behaviour.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trimmedView(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value of `key=` in a header's parameters ("form-data; name=\"file\"; filename=\"a.txt\""),
// quoted or not; quotes end the value, as the client writes values without escapes.
std::optional<std::string> parameter(std::string_view header, std::string_view key) {
    std::size_t at = 0;
    while (at < header.size()) {
        const auto semicolon = header.find(';', at);
        if (semicolon == std::string_view::npos) return std::nullopt;
        at = semicolon + 1;
        std::string_view rest = trimmedView(header.substr(at));
        // The size test comes first so that rest[key.size()] exists, and the "=" keeps a key from
        // matching a longer one that starts with it. The key must be given in lower case.
        if (rest.size() <= key.size() || lowered(rest.substr(0, key.size())) != key ||
            rest[key.size()] != '=')
            continue;
        rest.remove_prefix(key.size() + 1);
        if (!rest.empty() && rest.front() == '"') {
            const auto close = rest.find('"', 1);
            if (close == std::string_view::npos) return std::nullopt;
            return std::string(rest.substr(1, close - 1));
        }
        const auto end = rest.find(';');
        return std::string(trimmedView(rest.substr(0, end)));
    }
    return std::nullopt;
}

}  // namespace

MultipartReader::MultipartReader(std::string boundary, Callbacks callbacks)
    : delimiter_("\r\n--" + boundary), callbacks_(std::move(callbacks)) {}

std::optional<std::string> MultipartReader::boundaryOf(std::string_view contentType) {
    const auto semicolon = contentType.find(';');
    if (lowered(trimmedView(contentType.substr(0, semicolon))) != "multipart/form-data") return std::nullopt;
    auto boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
    return boundary;
}

bool MultipartReader::feed(std::string_view bytes) {
    if (state_ == State::Failed) return false;
    if (state_ == State::Done) return true;  // the epilogue is ignored
    buffer_.append(bytes);
    while (step()) {}
    return state_ != State::Failed;
}

// One move of the state machine; false when it needs more bytes or has stopped.
bool MultipartReader::step() {
    const auto fail = [this] {
        state_ = State::Failed;
        buffer_.clear();
        return false;
    };
    switch (state_) {
        case State::Preamble: {
            // The first boundary has no line break before it.
            const std::string_view first = std::string_view(delimiter_).substr(2);
            const auto at = buffer_.find(first);
            if (at == std::string::npos) {
                if (buffer_.size() > kMaxHeaderBlock) return fail();
                return false;
            }
            buffer_.erase(0, at + first.size());
            state_ = State::AfterBoundary;
            return true;
        }
        case State::AfterBoundary: {
            if (buffer_.size() < 2) return false;
            // The two bytes after a boundary decide: "--" closes the body, a line break opens
            // another part, and anything else is malformed.
            if (buffer_.compare(0, 2, "--") == 0) {
                state_ = State::Done;
                buffer_.clear();
                return false;
            }
            if (buffer_.compare(0, 2, "\r\n") != 0) return fail();
            buffer_.erase(0, 2);
            state_ = State::Headers;
            return true;
        }
        case State::Headers: {
            const auto end = buffer_.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (buffer_.size() > kMaxHeaderBlock) return fail();
                return false;
            }
            PartHeader header;
            if (!parseHeaders(std::string_view(buffer_).substr(0, end), header)) return fail();
            buffer_.erase(0, end + 4);
            if (!callbacks_.begin(header)) return fail();
            state_ = State::Body;
            return true;
        }
        case State::Body: {
            // The delimiter begins with the line break before the boundary, so that break is not
            // handed on as part data.
            const auto at = buffer_.find(delimiter_);
            if (at != std::string::npos) {
                // An empty part has its delimiter at 0 and gets begin and end without data. The
                // view points into buffer_, which is erased right after, so a callback must copy
                // what it wants to keep.
                if (at > 0 && !callbacks_.data(std::string_view(buffer_).substr(0, at))) return fail();
                if (!callbacks_.end()) return fail();
                buffer_.erase(0, at + delimiter_.size());
                state_ = State::AfterBoundary;
                return true;
            }
            // Everything but a tail that could be the start of the delimiter is part data.
            if (buffer_.size() >= delimiter_.size()) {
                // With boundary "abc" the delimiter has 7 bytes, so 6 are held back: of 100
                // buffered bytes 94 go out, and a delimiter split across two chunks is still
                // found.
                const std::size_t safe = buffer_.size() - (delimiter_.size() - 1);
                if (!callbacks_.data(std::string_view(buffer_).substr(0, safe))) return fail();
                buffer_.erase(0, safe);
            }
            return false;
        }
        case State::Done:
        case State::Failed:
            return false;
    }
    return false;
}

bool MultipartReader::parseHeaders(std::string_view block, PartHeader& header) const {
    bool disposition = false;
    std::size_t at = 0;
    while (at <= block.size()) {
        auto end = block.find("\r\n", at);
        if (end == std::string_view::npos) end = block.size();
        const std::string_view line = block.substr(at, end - at);
        // The last line has no break after it, so end is the block size and this lands two past
        // it, which ends the loop.
        at = end + 2;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (line.empty()) continue;
            return false;
        }
        const std::string key = lowered(trimmedView(line.substr(0, colon)));
        const std::string_view value = trimmedView(line.substr(colon + 1));
        if (key == "content-disposition") {
            if (lowered(trimmedView(value.substr(0, value.find(';')))) != "form-data") return false;
            const auto name = parameter(value, "name");
            if (!name) return false;
            header.name = *name;
            // Stays empty when the header names no file, which is how a plain field differs from a
            // file part. If the header is repeated, the last one wins.
            header.filename = parameter(value, "filename");
            disposition = true;
        } else if (key == "content-type") {
            header.contentType = std::string(value);
        }
    }
    // Other headers are skipped, but a part without a named form-data disposition is refused.
    return disposition;
}

}  // namespace service
