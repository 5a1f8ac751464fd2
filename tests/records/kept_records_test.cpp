/*
 * Tests records that keep the JSON object they were read from, so that members unknown to this
 * program and the order of keys survive a save. Each round trip reads a stored object, writes it
 * back unchanged, then changes one field and looks at where the new value lands. Sizes that can't
 * be held as a qint64 are marked unreadable and keep their stored form.
 */
#include <gtest/gtest.h>

#include "records/errors.h"
#include "records/kept_records.h"

#include <boost/json.hpp>

namespace json = boost::json;

namespace {

json::object parsed(std::string_view text) { return json::parse(text).as_object(); }

}  // namespace

// Stored objects come back member for member, unknown ones in their places; what this
// version changes is written where it stood.
TEST(KeptRecords, StoredObjectsRoundTripAndChangesLandInPlace) {
    // The size is written as 2.048E3 so that reading it gives the integer 2048 while the untouched
    // record must still return the stored double.
    const json::object stored = parsed(
        R"({"source":"reports","id":"download-1","size":2.048E3,"name":null,"path":"/tmp/a.doc","later":{"x":[1]}})");
    StorageDownload download = StorageDownload::fromJson(stored);
    EXPECT_EQ(download.id, QString("download-1"));
    EXPECT_EQ(download.name, std::nullopt);
    EXPECT_EQ(download.path, std::optional<QString>("/tmp/a.doc"));
    EXPECT_EQ(download.size, std::optional<qint64>(2048));
    EXPECT_EQ(json::serialize(download.toJson()), json::serialize(stored));

    // After a change the record is no longer returned as stored: the size is now written as 2048
    // and the absent savedAt is added at the end as an empty text, while name keeps its place.
    download.name = "A.doc";
    EXPECT_EQ(
        json::serialize(download.toJson()),
        R"({"source":"reports","id":"download-1","size":2048,"name":"A.doc","path":"/tmp/a.doc","later":{"x":[1]},"savedAt":""})");

    const json::object request = parsed(R"({"from":"BRELT-ANN-1111","id":7,"extra":true})");
    IncomingContactRequest contact = IncomingContactRequest::fromJson(request);
    // The number 7 reads as text, yet it is written back as a number until the id is changed.
    EXPECT_EQ(contact.id, QString("7"));
    EXPECT_EQ(contact.toJson(), request);
    contact.id = "creq-7";
    EXPECT_EQ(json::serialize(contact.toJson()), R"({"from":"BRELT-ANN-1111","id":"creq-7","extra":true})");

    EXPECT_THROW(InboxItem::fromJson(json::value("not a map")), FormatError);
    EXPECT_THROW(StorageDownload::fromJson(json::array{}), FormatError);
}

TEST(KeptRecords, ADownloadIsListedOnlyWithATextIdAndPathAndASizeThatIsNoNumberIsMarked) {
    // The check works on the raw object, before fromJson, which would turn a missing or null path
    // into something less telling.
    EXPECT_TRUE(StorageDownload::listable(parsed(R"({"id":"d","path":"/p"})")));
    EXPECT_FALSE(StorageDownload::listable(parsed(R"({"id":1,"path":"/p"})")));
    EXPECT_FALSE(StorageDownload::listable(parsed(R"({"id":"d"})")));
    EXPECT_FALSE(StorageDownload::listable(parsed(R"({"id":"d","path":null})")));

    const StorageDownload odd = StorageDownload::fromJson(parsed(R"({"id":"d","path":"/p","size":"big"})"));
    EXPECT_TRUE(odd.sizeUnreadable);
    EXPECT_EQ(odd.size, std::nullopt);
    EXPECT_EQ(json::serialize(odd.toJson()), R"({"id":"d","path":"/p","size":"big"})");

    // A number no size can be is kept as it stands, never turned into some other size.
    for (const char* text : {R"({"id":"d","size":1.2e89})", R"({"id":"d","size":-9.3e18})",
                             R"({"id":"d","size":18446744073709551615})"}) {
        // A qint64 runs from about -9.22e18 to 9.22e18. -9.3e18 lies just below it, and
        // 18446744073709551615, the largest unsigned 64-bit value, is about twice the upper end.
        const StorageDownload huge = StorageDownload::fromJson(parsed(text));
        EXPECT_TRUE(huge.sizeUnreadable) << text;
        EXPECT_EQ(huge.size, std::nullopt) << text;
        EXPECT_EQ(huge.toJson(), parsed(text)) << text;
    }
}
