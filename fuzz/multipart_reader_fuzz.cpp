// Feeds bytes to the service's multipart reader as an upload's body arrives: the first byte
// picks the boundary's length and the second where the body is cut into pieces. The same body
// read whole and read in pieces must give the same parts, the same bytes and the same verdict,
// and no part may carry more bytes than the body held.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/multipart_reader.h"

namespace {

struct Reading {
    std::vector<std::string> events;
    bool accepted = true;
    bool finished = false;
};

Reading read(const std::string& boundary, std::string_view body, std::size_t piece) {
    Reading reading;
    service::MultipartReader reader(
        boundary, {[&](const service::MultipartReader::PartHeader& header) {
                       reading.events.push_back("begin " + header.name + "|" + header.filename.value_or("-") +
                                                "|" + header.contentType);
                       return true;
                   },
                   [&](std::string_view data) {
                       // Pieces of one part's data may be split anywhere: they are joined here.
                       if (reading.events.empty() || reading.events.back().rfind("data ", 0) != 0)
                           reading.events.push_back("data ");
                       reading.events.back().append(data);
                       return true;
                   },
                   [&] {
                       reading.events.push_back("end");
                       return true;
                   }});
    while (!body.empty() && reading.accepted) {
        const std::size_t take = std::min(piece, body.size());
        reading.accepted = reader.feed(body.substr(0, take));
        body.remove_prefix(take);
    }
    reading.finished = reader.finished();
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t boundaryLength = 1 + data[0] % 40;
    const std::size_t piece = 1 + data[1];
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if (rest.size() < boundaryLength) return 0;
    const std::string boundary(rest.substr(0, boundaryLength));
    rest.remove_prefix(boundaryLength);
    // Only boundaries a content type can name reach the reader.
    const auto named = service::MultipartReader::boundaryOf("multipart/form-data; boundary=" + boundary);
    if (!named) return 0;

    const Reading whole = read(*named, rest, rest.size() + 1);
    const Reading pieces = read(*named, rest, piece);
    if (whole.accepted != pieces.accepted || whole.finished != pieces.finished) std::abort();
    // A refused body may stop at different points; an accepted one tells the same story.
    if (whole.accepted && whole.events != pieces.events) std::abort();
    std::size_t carried = 0;
    for (const auto& event : whole.events)
        if (event.rfind("data ", 0) == 0) carried += event.size() - 5;
    if (carried > rest.size()) std::abort();
    return 0;
}
