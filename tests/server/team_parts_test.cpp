/*
 * Checks three building blocks of the team service without starting it: the streaming multipart
 * reader, the team codes and the date check. The reader is driven through readInPieces(), which
 * cuts a body into pieces of a chosen size and collects what the callbacks report, so the same
 * body can be compared across different cuts. The other tests call plain functions with tables of
 * accepted and refused input, and each failure message prints the input concerned.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/multipart_reader.h"
#include "core/team_codes.h"
#include "core/team_wire.h"

namespace {

struct Parsed {
    std::map<std::string, std::string> parts;
    std::string filename;
    // ok turns false when feed() refuses a piece, while finished is asked of the reader at the
    // end. The two are independent: a truncated body gives ok true and finished false.
    bool ok = true;
    bool finished = false;
};

// Reads `body` handed over in pieces of `piece` bytes.
Parsed readInPieces(const std::string& body, std::size_t piece, const std::string& boundary = "b0und") {
    Parsed out;
    std::string current;
    service::MultipartReader reader(boundary, {[&](const service::MultipartReader::PartHeader& header) {
                                                   current = header.name;
                                                   if (header.filename) out.filename = *header.filename;
                                                   // Creates the entry even if no data follows, so an
                                                   // empty part is found as "" and parts.at() does not
                                                   // throw for it.
                                                   out.parts[current];
                                                   return true;
                                               },
                                               [&](std::string_view data) {
                                                   // Appends, because the data of one part may arrive
                                                   // over several calls when the body is cut into small
                                                   // pieces.
                                                   out.parts[current].append(data);
                                                   return true;
                                               },
                                               [] { return true; }});
    // Stops at the first refusal. substr shortens the last piece at the end of the body, so 10
    // bytes in pieces of 4 go in as 4, 4 and 2. piece must be above 0, or the loop would not
    // advance.
    for (std::size_t at = 0; at < body.size() && out.ok; at += piece)
        out.ok = reader.feed(std::string_view(body).substr(at, piece));
    out.finished = reader.finished();
    return out;
}

}  // namespace

TEST(MultipartReader, GivesTheSamePartsWhateverThePiecesTheBodyArrivesIn) {
    // The file's bytes hold a line break and dashes and most of the boundary, which must stay data.
    const std::string content = std::string("line\r\n--b0un\r\n--b0unX\0tail", 27);
    // content is built with an explicit length because it holds a null byte, where a plain C
    // string would end. The body also has an empty token part, a header name in lower case and
    // text after the closing boundary, all of which must be accepted.
    const std::string body =
        "--b0und\r\nContent-Disposition: form-data; name=\"workspaceId\"\r\n\r\nteam-1\r\n"
        "--b0und\r\ncontent-disposition: form-data; name=\"token\"\r\n\r\n\r\n"
        "--b0und\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a b.txt\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        content + "\r\n--b0und--\r\nepilogue";
    // Pieces of one byte split every boundary and header at each possible place; body.size() hands
    // the whole body over at once.
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(7), std::size_t(13), body.size()}) {
        const Parsed parsed = readInPieces(body, piece);
        EXPECT_TRUE(parsed.ok) << piece;
        EXPECT_TRUE(parsed.finished) << piece;
        EXPECT_EQ(parsed.parts.at("workspaceId"), "team-1") << piece;
        EXPECT_EQ(parsed.parts.at("token"), "") << piece;
        EXPECT_EQ(parsed.parts.at("file"), content) << piece;
        EXPECT_EQ(parsed.filename, "a b.txt") << piece;
    }
}

TEST(MultipartReader, RefusesWhatIsNotAForm) {
    struct Case {
        const char* what;
        std::string body;
    };
    // The two bodies with 9,000 repeated characters contain nothing malformed that could be
    // pointed at; they must be refused because the awaited header end or boundary has not come by
    // then, which keeps the reader from waiting without limit.
    const Case cases[] = {
        {"a part without a disposition", "--b0und\r\nContent-Type: text/plain\r\n\r\nx\r\n--b0und--\r\n"},
        {"a disposition other than form-data",
         "--b0und\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nx\r\n--b0und--"},
        {"a part without a name", "--b0und\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b0und--"},
        {"garbage after a boundary", "--b0undXY\r\n"},
        {"a header block without an end", "--b0und\r\n" + std::string(9000, 'h')},
        {"no boundary at all", std::string(9000, 'p')},
    };
    for (const auto& c : cases) EXPECT_FALSE(readInPieces(c.body, 5).ok) << c.what;
    // A body cut short reads without error but never finishes.
    const Parsed cut = readInPieces("--b0und\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nxyz", 4);
    EXPECT_TRUE(cut.ok);
    EXPECT_FALSE(cut.finished);

    // The media type is matched without regard to case, other parameters may come first, and
    // quotes are stripped from the value, which may then contain a space. Another type, or a form
    // without a boundary, gives no value.
    EXPECT_EQ(service::MultipartReader::boundaryOf("multipart/form-data; boundary=pellivane-12"),
              "pellivane-12");
    EXPECT_EQ(service::MultipartReader::boundaryOf("Multipart/Form-Data; charset=x; boundary=\"q q\""),
              "q q");
    EXPECT_FALSE(service::MultipartReader::boundaryOf("application/json"));
    EXPECT_FALSE(service::MultipartReader::boundaryOf("multipart/form-data"));
    EXPECT_FALSE(service::MultipartReader::boundaryOf("multipart/mixed; boundary=x"));
}

TEST(TeamCodes, DecodeBothAlphabetsWithOrWithoutPaddingAndRefuseDamage) {
    const std::string json = R"({"id":"team-1","name":"Site ~~~>?"})";  // gives "-" and "_" in base64
    const std::string url = service::team_codes::base64UrlEncode(json);
    // Without one of these two characters the standard-alphabet case below would be the same text
    // as the first and prove nothing.
    ASSERT_NE(url.find_first_of("-_"), std::string::npos);
    std::string standard = url;
    for (char& c : standard) c = c == '-' ? '+' : c == '_' ? '/' : c;
    struct Case {
        std::string code;
        bool reads;
    };
    // The JSON is 35 bytes, which base64 carries in 47 characters, so one "=" fills the last group
    // of four. Cutting three characters loses the closing quote and brace. The last two cases are
    // well-formed base64 whose content is not acceptable: a byte pair that is not valid UTF-8, and
    // JSON that is an array instead of an object.
    const Case cases[] = {
        {"QDT1-" + url, true},
        {"  qdt1-" + url + "  ", true},
        {"QDT1-" + standard + std::string((4 - standard.size() % 4) % 4, '='), true},
        {"QD1-" + url, false},
        {"QDT1-" + url.substr(0, url.size() - 3), false},
        {"QDT1-" + url + "!", false},
        {"QDT1-" + service::team_codes::base64UrlEncode("\xC3\x28"), false},
        {"QDT1-" + service::team_codes::base64UrlEncode("[1,2]"), false},
    };
    for (const auto& c : cases) {
        const auto decoded = service::team_codes::decode(c.code, "QDT1-");
        EXPECT_EQ(decoded.has_value(), c.reads) << c.code;
        if (decoded) {
            EXPECT_EQ(decoded->at("name").as_string(), "Site ~~~>?");
        }
    }
    // A round trip through the service's own encoder, with a space, an ampersand and a letter
    // outside ASCII that must come back unchanged.
    const auto minted =
        service::team_codes::decode(service::team_codes::reusableTeamCode("team 2", "Ä & B"), "QDT1-");
    ASSERT_TRUE(minted);
    EXPECT_EQ(minted->at("id").as_string(), "team 2");
    EXPECT_EQ(minted->at("name").as_string(), "Ä & B");
}

TEST(TeamWire, DatesReadAsTheAppReadsThem) {
    // Accepted forms include the compact date, a time without seconds, a space in place of the
    // "T", a signed six-digit year and surrounding blanks. 29 February passes for 2024, a leap
    // year, and fails for 2025 below.
    for (const char* good :
         {"2026-01-06", "2026-01-06T09:30:00.000", "2026-01-06T09:30:00.123456Z", "20260106",
          "2024-02-29T23:59", "2026-01-06 09:30:00+01:00", "+012026-01-06", " 2026-01-06 "}) {
        EXPECT_TRUE(service::team_wire::readableIsoDate(good)) << good;
    }
    // The calendar is checked as well as the shape: 30 February and month 13 are refused, and so
    // are hour 24 and an offset of 25 hours. "2026-0106" fails because it mixes the dashed and the
    // compact form.
    for (const char* bad : {"", "tomorrow", "2026-02-30", "2025-02-29", "2026-13-01", "2026-01-06T24:00",
                            "2026-01-06T09:30:", "2026-0106", "2026-01-06Tx", "2026-01-06T09:30:00+25:00"}) {
        EXPECT_FALSE(service::team_wire::readableIsoDate(bad)) << bad;
    }
}
