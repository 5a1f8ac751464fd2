#pragma once

// Reads a multipart/form-data body piece by piece as it arrives, so a large file part can go
// to disk without the body ever being held in memory.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace service {

class MultipartReader {
public:
    struct PartHeader {
        std::string name;                     // of Content-Disposition
        std::optional<std::string> filename;  // present for a file part
        std::string contentType;
    };
    // Each returns false to stop reading (the reader then fails).
    struct Callbacks {
        std::function<bool(const PartHeader&)> begin;
        std::function<bool(std::string_view)> data;
        std::function<bool()> end;
    };

    MultipartReader(std::string boundary, Callbacks callbacks);

    // The boundary of a "multipart/form-data; boundary=…" content type; none when it has none
    // or it is not multipart/form-data.
    static std::optional<std::string> boundaryOf(std::string_view contentType);

    // Takes the next bytes of the body; false once the body is malformed or a callback refused.
    bool feed(std::string_view bytes);
    // The closing boundary has been read.
    bool finished() const { return state_ == State::Done; }

private:
    enum class State { Preamble, AfterBoundary, Headers, Body, Done, Failed };
    bool step();
    bool parseHeaders(std::string_view block, PartHeader& header) const;

    std::string delimiter_;  // "\r\n--" + boundary
    Callbacks callbacks_;
    std::string buffer_;
    State state_ = State::Preamble;
};

}  // namespace service
