// The per-account welcome entry and sample requests: what a first load shows and stores, how
// stored values are read, answers and their refusals, and what an account switch drops.

#include <gtest/gtest.h>

#include "inbox/inbox_local_messages.h"
#include "records/errors.h"
#include "state/workspace_preferences.h"
#include "support/coro.h"
#include "support/test_helpers.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <boost/json.hpp>

using brelt::test::await;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace json = boost::json;

namespace {

// A fixed moment, so that ages and the stored text can be compared exactly.
const RecordTime kNow = RecordTime::fromLocal(2025, 3, 5, 9, 30);
const QString kMarek = QStringLiteral("marek@example.com");

using brelt::test::errorOf;

// The clock is static and so shared by every InboxLocalMessages object. Each test starts with it
// frozen at kNow and must hand it back running, or later tests in the same process would keep the
// frozen time.
class LocalMessages : public ::testing::Test {
protected:
    void SetUp() override {
        InboxLocalMessages::clock = [] { return kNow; };
    }
    void TearDown() override {
        InboxLocalMessages::clock = [] { return RecordTime::now(); };
    }

    std::optional<QString> stored(const QString& email = kMarek) {
        return preferences.getString(InboxLocalMessages::preferencesKey(email));
    }
    // Waits for the write to finish, so a load started afterwards finds the value.
    void store(const std::string& value, const QString& email = kMarek) {
        await(
            preferences.setString(InboxLocalMessages::preferencesKey(email), QString::fromStdString(value)));
    }
    static QStringList statuses(const QList<InboxEntry>& entries) {
        QStringList out;
        // Skips the 19 characters of "local-introduction:", which turns an entry into a short text
        // such as "job=pending".
        for (const InboxEntry& e : entries) out << e.id.mid(19) + QLatin1Char('=') + e.status;
        return out;
    }

    // The test's own way to the stored values: messages is given no store, yet what it saves can
    // be read through this one.
    PreferenceStore preferences = createWorkspacePreferences();
    InboxLocalMessages messages;
};

}  // namespace

TEST_F(LocalMessages, FirstLoadShowsTheSamplesAndStoresAFreshRecord) {
    QSignalSpy changed(&messages, &InboxLocalMessages::changed);
    await(messages.load(QStringLiteral("  Marek@Example.COM ")));
    EXPECT_EQ(messages.accountEmail(), kMarek);
    ASSERT_TRUE(messages.loaded());
    const QList<InboxEntry> entries = messages.entries();
    EXPECT_EQ(statuses(entries), (QStringList{"welcome=welcome", "job=pending", "team=pending",
                                              "contact=pending", "team-join=pending"}));
    QList<qint64> minutes;
    // Starts at 1 because entry 0 is the welcome entry. The samples are dated back from the clock,
    // so at 9:30 the job sample, 12 minutes old, shows 9:18.
    for (qsizetype i = 1; i < entries.size(); ++i)
        minutes << std::chrono::duration_cast<std::chrono::minutes>(kNow - *entries[i].createdAt).count();
    EXPECT_EQ(minutes, (QList<qint64>{12, 38, 64, 95}));
    EXPECT_EQ(entries[1].details.first(),
              std::make_pair(QStringLiteral("Location"), QStringLiteral("West Ashcombe")));
    EXPECT_TRUE(entries[1].needsReply);
    EXPECT_EQ(entries[0].statusLabel(), "Welcome");
    const QString key = InboxLocalMessages::preferencesKey(QStringLiteral(" MAREK@example.com"));
    EXPECT_EQ(key, InboxLocalMessages::preferencesKey(kMarek));
    // The account appears in the key only as 64 hex digits, and both spellings of the address give
    // the same key.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^vimra\\.inbox\\.introduction\\.v1\\.[0-9a-f]{64}$"))
                    .match(key)
                    .hasMatch());
    // Compares the whole text, so the order of the fields counts too. receivedAt is the moment of
    // loading, not the earlier date of a sample.
    EXPECT_EQ(stored(), QString("{\"version\":2,\"hidden\":false,\"welcomeRead\":false,\"dismissed\":[],"
                                "\"receivedAt\":\"") +
                            kNow.toIso() + "\",\"decisions\":{}}");

    // The same account again, in other letters and with blanks: nothing happens.
    const qsizetype before = changed.size();
    await(messages.load(QStringLiteral(" MAREK@example.com")));
    EXPECT_EQ(changed.size(), before);
}

TEST_F(LocalMessages, StoredValuesAreReadLeniently) {
    // Version 1 is still read, and its hidden flag leaves nothing to show. Version 3, an array and
    // broken text count as nothing stored. In the version 2 case each bad field falls back alone:
    // "yes" is not true, "maybe" and "soon" leave their requests pending, unknown dismissals are
    // ignored, and a decision on the welcome entry has no effect.
    const struct {
        std::string value;
        bool overwritten;  // treated as nothing stored
        QStringList shown;
    } cases[] = {
        {R"({"version":1,"hidden":true,"decisions":{"local-introduction:job":{"status":"accepted",
            "respondedAt":"2025-03-01T10:00:00.000"}},"receivedAt":"2025-03-01T09:00:00.000"})",
         false,
         {}},
        {R"({"version":3,"hidden":true})",
         true,
         {"welcome=welcome", "job=pending", "team=pending", "contact=pending", "team-join=pending"}},
        {R"([1,2])",
         true,
         {"welcome=welcome", "job=pending", "team=pending", "contact=pending", "team-join=pending"}},
        {R"({"version":2,"hidden":"yes","welcomeRead":true,"receivedAt":"2025-03-01T09:00:00.000",
            "dismissed":[4,"local-introduction:team","elsewhere"],
            "decisions":{"local-introduction:job":{"status":"declined","respondedAt":"2025-03-01T10:00:00.000"},
                         "local-introduction:contact":{"status":"maybe","respondedAt":"2025-03-01T10:00:00.000"},
                         "local-introduction:team-join":{"status":"accepted","respondedAt":"soon"},
                         "local-introduction:welcome":{"status":"accepted","respondedAt":"2025-03-01T10:00:00.000"}}})",
         false,
         {"welcome=read", "job=declined", "contact=pending", "team-join=pending"}},
        {"not json",
         true,
         {"welcome=welcome", "job=pending", "team=pending", "contact=pending", "team-join=pending"}},
    };
    int account = 0;
    for (const auto& c : cases) {
        // A separate address gives each case its own key, and a new reader carries nothing over
        // from the case before.
        const QString email = QStringLiteral("person%1@example.com").arg(account++);
        store(c.value, email);
        InboxLocalMessages reader;
        await(reader.load(email));
        EXPECT_EQ(statuses(reader.entries()), c.shown) << c.value;
        // Only a freshly written record holds the frozen time, since the dates in the cases are
        // from 1 March. Finding kNow therefore means the stored value was replaced.
        const bool rewritten = stored(email)->contains(kNow.toIso());
        EXPECT_EQ(rewritten, c.overwritten) << c.value;
    }
}

TEST_F(LocalMessages, AnswersAndTheirRefusals) {
    await(messages.load(kMarek));
    // Started but not awaited, so the job is still being answered when the second reply arrives.
    // Once the first has finished, the refusal changes to the one for a settled request.
    auto first = messages.respond(inbox_local::jobId, true);
    EXPECT_EQ(errorOf([&] { await(messages.respond(inbox_local::jobId, false)); }),
              "This request is already being processed.");
    await(std::move(first));
    EXPECT_EQ(errorOf([&] { await(messages.respond(inbox_local::jobId, false)); }),
              "This request no longer needs a reply.");
    // The welcome entry is not a request, so answering it is refused in the same words as an
    // unknown id.
    EXPECT_EQ(errorOf([&] { await(messages.respond(inbox_local::welcomeId, true)); }),
              "This request is not available.");
    EXPECT_EQ(errorOf([&] { await(messages.respond(QStringLiteral("job:1"), true)); }),
              "This request is not available.");
    await(messages.dismiss(inbox_local::teamId));
    EXPECT_EQ(errorOf([&] { await(messages.respond(inbox_local::teamId, true)); }),
              "This request no longer needs a reply.");
    EXPECT_TRUE(
        stored()->contains(R"("decisions":{"local-introduction:job":{"status":"accepted","respondedAt":")"));

    // Hidden: nothing shows, not even the welcome entry; restore keeps the decisions.
    await(messages.markSeen(inbox_local::welcomeId));
    await(messages.hideAll());
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(errorOf([&] { await(messages.respond(inbox_local::contactId, true)); }),
              "This request no longer needs a reply.");
    // Restoring also brings back the dismissed team request, while the accepted job and the read
    // welcome entry stay as they were.
    await(messages.restore());
    EXPECT_EQ(statuses(messages.entries()), (QStringList{"welcome=read", "job=accepted", "team=pending",
                                                         "contact=pending", "team-join=pending"}));

    // A reset makes every sample pending again, dated from now; a dismissed welcome stays so.
    await(messages.dismiss(inbox_local::welcomeId));
    const RecordTime later = kNow + std::chrono::hours(2);
    // Captures the time by value, because the clock outlives this scope until TearDown replaces
    // it. Two hours on, the first sample is dated 11:30 less 12 minutes, which is 11:18.
    InboxLocalMessages::clock = [later] { return later; };
    await(messages.resetRequests());
    const QList<InboxEntry> reset = messages.entries();
    EXPECT_EQ(statuses(reset),
              (QStringList{"job=pending", "team=pending", "contact=pending", "team-join=pending"}));
    EXPECT_EQ(*reset.first().createdAt, later - std::chrono::minutes(12));
}

TEST_F(LocalMessages, AnAnswerQueuedBeforeAnAccountSwitchIsRefused) {
    await(messages.load(kMarek));
    // The answer waits behind another write, and the account changes meanwhile.
    auto dismissing = messages.dismiss(inbox_local::welcomeId);
    auto answering = messages.respond(inbox_local::contactId, true);
    auto switching = messages.load(QStringLiteral("olivia@example.com"));
    EXPECT_EQ(errorOf([&] { await(std::move(answering)); }), "The active account changed.");
    await(std::move(dismissing));
    await(std::move(switching));
    // The refused answer must leave no trace in either account: not in the one it was meant for,
    // nor in the one that is active when its turn comes.
    EXPECT_FALSE(stored()->contains("local-introduction:contact"));
    EXPECT_FALSE(stored(QStringLiteral("olivia@example.com"))->contains("local-introduction:contact"));
    // Index 3 is the contact request, after welcome, job and team. value() gives an empty string
    // if the list is too short, so the check fails instead of reading past the end.
    EXPECT_EQ(statuses(messages.entries()).value(3), "contact=pending");
}
