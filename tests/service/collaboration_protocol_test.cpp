/*
 * Pins how the text of a collaboration reply is turned into values. decodeCollaborationResponse
 * gives a JSON object or throws an HttpError whose message is meant for the user; the other
 * helpers read lists, times and text fields out of parsed values and answer unsuitable input with
 * an empty or fallback result. The tests need no service and call the functions directly.
 */
#include <gtest/gtest.h>

#include "service/collaboration_protocol.h"
#include "service/http_error.h"

#include <QDateTime>

namespace json = boost::json;

namespace {

// The marker text makes a body that decodes without an error fail the comparison. Exceptions of
// other types are not caught and fail the test themselves.
QString decodeError(const QString& body, int status) {
    try {
        decodeCollaborationResponse(body, status);
    } catch (const HttpError& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

// A status of 500 with an empty body is not an error at this level; turning the status into a
// failure is left to the caller.
TEST(DecodeCollaborationResponse, ObjectsKeepTheirKeyOrderAndEmptyBodiesGiveEmptyObjects) {
    EXPECT_TRUE(decodeCollaborationResponse(QString(), 200).empty());
    EXPECT_TRUE(decodeCollaborationResponse(QString(), 500).empty());
    const json::object reply = decodeCollaborationResponse(QStringLiteral(R"({"z":1,"a":"é","m":[1]})"), 200);
    ASSERT_EQ(reply.size(), 3u);
    // "z" before "a" shows that the keys were not sorted on the way.
    EXPECT_EQ(reply.begin()->key(), "z");
    EXPECT_EQ((reply.begin() + 1)->key(), "a");
    EXPECT_EQ(reply.at("a").as_string(), "é");
}

// Valid JSON that is not an object is treated like broken JSON. The status picks the sentence: 404
// gives the one about an update, 200 and 500 the one about an invalid response.
TEST(DecodeCollaborationResponse, UnreadableBodiesGiveTheStatusDependentSentence) {
    const QString updating = QStringLiteral("This Brelt service is being updated. Please try again shortly.");
    const QString invalid =
        QStringLiteral("Brelt received an invalid server response. Your local data is safe; please retry.");
    struct Case {
        const char* body;
        int status;
        QString expected;
    } cases[] = {
        {"<html>Not found</html>", 404, updating},
        {"[1,2]", 404, updating},
        {"<html>Not found</html>", 500, invalid},
        {"[{\"a\":1}]", 200, invalid},
        {"\"text\"", 200, invalid},
        {"null", 200, invalid},
        {"{\"a\":", 200, invalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeError(QString::fromUtf8(c.body), c.status), c.expected) << c.body;
}

TEST(SafeMapList, KeepsOnlyObjectElementsInOrder) {
    const json::value list = json::parse(R"([{"id":"a"}, 3, "text", {"id":"b"}, null, [1]])");
    const QList<json::object> maps = safeMapList(list);
    ASSERT_EQ(maps.size(), 2);
    EXPECT_EQ(maps[0].at("id").as_string(), "a");
    EXPECT_EQ(maps[1].at("id").as_string(), "b");
    EXPECT_TRUE(safeMapList(json::value(nullptr)).isEmpty());
    // Keys that look like indexes do not make an object a list, and neither does the text "[]"
    // below.
    EXPECT_TRUE(safeMapList(json::parse(R"({"0":{"id":"a"}})")).isEmpty());
    EXPECT_TRUE(safeMapList(json::value("[]")).isEmpty());
}

// Numbers are cut towards zero, so -12.9 gives -12 and not -13. Text must be a whole number, with
// blanks around it allowed: " 42 " is read, "12.5" gives the fallback.
TEST(SafeEpoch, ReadsNumbersAndDigitTextsAndFallsBackOtherwise) {
    EXPECT_EQ(safeEpoch(json::value(12.9)), 12);
    EXPECT_EQ(safeEpoch(json::value(-12.9)), -12);
    EXPECT_EQ(safeEpoch(json::value(1700000000123LL)), 1700000000123LL);
    EXPECT_EQ(safeEpoch(json::value("1700000000123")), 1700000000123LL);
    EXPECT_EQ(safeEpoch(json::value(" 42 ")), 42);
    EXPECT_EQ(safeEpoch(json::value("-5")), -5);
    EXPECT_EQ(safeEpoch(json::value("2024-01-01T00:00:00Z"), 7), 7);
    EXPECT_EQ(safeEpoch(json::value("12.5"), 7), 7);
    EXPECT_EQ(safeEpoch(json::value(true), 7), 7);
    EXPECT_EQ(safeEpoch(json::value(nullptr), 7), 7);

    // Without a fallback argument the current time is used. It cannot be known exactly, so it is
    // held between two clock readings.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = safeEpoch(json::value(nullptr));
    const qint64 fromText = safeEpoch(json::value("soon"));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    EXPECT_GE(fromText, before);
    EXPECT_LE(fromText, after);
}

TEST(JsonValueText, GivesTheTextFormShownForErrorValues) {
    EXPECT_EQ(jsonValueText(json::value(42)), QStringLiteral("42"));
    EXPECT_EQ(jsonValueText(json::value(2.5)), QStringLiteral("2.5"));
    // A floating-point value keeps its ".0", which tells it apart from the integer 42 above.
    EXPECT_EQ(jsonValueText(json::value(3.0)), QStringLiteral("3.0"));
    EXPECT_EQ(jsonValueText(json::value(false)), QStringLiteral("false"));
    EXPECT_EQ(jsonValueText(json::value("Plain text")), QStringLiteral("Plain text"));
    const json::object object = json::parse(R"({"error":null,"name":"x"})").as_object();
    // A null field counts as absent, just like a missing one.
    EXPECT_FALSE(jsonTextField(object, "error").has_value());
    EXPECT_FALSE(jsonTextField(object, "missing").has_value());
    EXPECT_EQ(jsonTextField(object, "name"), QStringLiteral("x"));
}

}  // namespace
