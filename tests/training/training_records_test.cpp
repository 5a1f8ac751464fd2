// The personal record of outside training: its dates, its address check, its rules and its
// JSON form.

#include "records/errors.h"
#include "training/training_records.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace {

ExternalTrainingRecord valid() {
    ExternalTrainingRecord r;
    r.course = "Fire Safety";
    r.provider = "British Safety Council";
    r.issuedOn = QDate(2025, 3, 4);
    return r;
}

QString ruleMessage(const ExternalTrainingRecord& r, const QDate& today = QDate(2026, 1, 10)) {
    try {
        checkTrainingRecord(r, today);
        return {};
    } catch (const FormatError& e) {
        return e.message();
    }
}

TEST(TrainingDates, TextsAndParsing) {
    EXPECT_EQ(trainingDate(QDate(2024, 2, 9)), "2024-02-09");
    EXPECT_EQ(trainingDate(QDate(987, 12, 31)), "987-12-31");
    struct Case {
        const char* text;
        std::optional<QDate> date;
    } cases[] = {
        {"2024-02-29", QDate(2024, 2, 29)}, {"  2024-02-29 ", QDate(2024, 2, 29)},
        {"2023-02-29", std::nullopt},       {"2024-13-01", std::nullopt},
        {"2024-2-29", std::nullopt},        {"2024-02-29T10:00", std::nullopt},
        {"20240229", std::nullopt},         {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseTrainingDate(c.text), c.date) << c.text;
}

TEST(TrainingWebUri, AcceptsOnlyFullHttpAddressesWithoutLogins) {
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        {"https://example.org/path/page?x=1&y=2", true},
        {"HTTPS://example.org/a", true},
        {"  http://example.org  ", true},
        {"https://user:secret@example.org/", false},
        {"https://user@example.org/", false},
        {"ftp://example.org/", false},
        {"https:///path-only", false},
        {"https://example.org/a b", false},
        {"https://example.org/\x01", false},
        {"example.org", false},
        {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        bool accepted = true;
        try {
            trainingWebUri(QString::fromLatin1(c.text));
        } catch (const FormatError& e) {
            accepted = false;
            EXPECT_EQ(e.message(), "Enter a full https:// website address without login credentials.");
        }
        EXPECT_EQ(accepted, c.accepted) << c.text;
    }
}

TEST(TrainingRecordRules, FirstBrokenRuleGivesItsSentence) {
    const QString details = "Check the course and provider details.";
    const QString dates = "Check the completion and review dates.";
    const QString address = "Enter a full https:// website address without login credentials.";
    struct Case {
        const char* what;
        std::function<void(ExternalTrainingRecord&)> change;
        QString message;
    } cases[] = {
        {"valid", [](ExternalTrainingRecord&) {}, QString()},
        {"blank course", [](ExternalTrainingRecord& r) { r.course = "   "; }, details},
        {"blank provider", [](ExternalTrainingRecord& r) { r.provider = ""; }, details},
        {"course 200", [](ExternalTrainingRecord& r) { r.course = QString(200, 'a'); }, QString()},
        {"course 201", [](ExternalTrainingRecord& r) { r.course = QString(201, 'a'); }, details},
        {"provider 161", [](ExternalTrainingRecord& r) { r.provider = QString(161, 'a'); }, details},
        {"reference 121", [](ExternalTrainingRecord& r) { r.reference = QString(121, 'a'); }, details},
        {"today", [](ExternalTrainingRecord& r) { r.issuedOn = QDate(2026, 1, 10); }, QString()},
        {"tomorrow", [](ExternalTrainingRecord& r) { r.issuedOn = QDate(2026, 1, 11); }, dates},
        {"1949", [](ExternalTrainingRecord& r) { r.issuedOn = QDate(1949, 12, 31); }, dates},
        {"1950", [](ExternalTrainingRecord& r) { r.issuedOn = QDate(1950, 1, 1); }, QString()},
        {"review same day", [](ExternalTrainingRecord& r) { r.reviewOn = r.issuedOn; }, QString()},
        {"review before", [](ExternalTrainingRecord& r) { r.reviewOn = r.issuedOn.addDays(-1); }, dates},
        {"bad link", [](ExternalTrainingRecord& r) { r.verificationUrl = "https://a:b@example.org"; },
         address},
        // The length rule comes before the address rule.
        {"long link",
         [](ExternalTrainingRecord& r) { r.verificationUrl = "https://example.org/" + QString(990, 'a'); },
         details},
    };
    for (const Case& c : cases) {
        ExternalTrainingRecord r = valid();
        c.change(r);
        EXPECT_EQ(ruleMessage(r), c.message) << c.what;
    }
}

TEST(TrainingRecordJson, WritesEveryKeyInOrderAndReadsBack) {
    ExternalTrainingRecord r = valid();
    EXPECT_EQ(
        boost::json::serialize(toJson(r)),
        R"({"course":"Fire Safety","provider":"British Safety Council","issuedOn":"2025-03-04T00:00:00.000",)"
        R"("reference":"","reviewOn":null,"verificationUrl":""})");
    r.reference = "BSC-12";
    r.reviewOn = QDate(2027, 3, 4);
    r.verificationUrl = "https://example.org/verify";
    EXPECT_EQ(trainingRecordFromJson(toJson(r)), r);
}

TEST(TrainingRecordJson, ReadingIsTolerantWhereItMayBeAndStrictWhereItMustBe) {
    const auto read = [](const char* text) { return trainingRecordFromJson(boost::json::parse(text)); };
    const ExternalTrainingRecord loose =
        read(R"({"course":"C","provider":"P","issuedOn":"2025-03-04","reference":null,"reviewOn":"soon"})");
    EXPECT_EQ(loose.issuedOn, QDate(2025, 3, 4));
    EXPECT_EQ(loose.reference, "");
    EXPECT_EQ(loose.reviewOn, std::nullopt);
    EXPECT_EQ(loose.verificationUrl, "");
    // Stored records are taken as they were written: the length rules are not applied again.
    EXPECT_EQ(read(R"({"course":"","provider":"P","issuedOn":"2025-03-04"})").course, "");
    for (const char* bad :
         {R"({"provider":"P","issuedOn":"2025-03-04"})",
          R"({"course":"C","provider":"P","issuedOn":"yesterday"})",
          R"({"course":"C","provider":7,"issuedOn":"2025-03-04"})",
          R"({"course":"C","provider":"P","issuedOn":"2025-03-04","reference":5})", R"([1])"}) {
        try {
            read(bad);
            ADD_FAILURE() << bad;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), "Invalid saved training record.");
        }
    }
}

}  // namespace
