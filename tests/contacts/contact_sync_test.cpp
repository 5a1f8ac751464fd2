// The contact synchronisation's reading and merging steps, the public contact profile and the
// local contact changes, on a device without the service.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTest>
#include <QTimeZone>

#include <boost/json.hpp>

#include <csignal>
#include <sys/resource.h>

#include "contacts/contact_messages.h"
#include "contacts/contact_sync.h"
#include "contacts/contacts_state.h"
#include "records/errors.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"

using brelt::test::await;
namespace json = boost::json;

// GoogleTest finds PrintTo by argument-dependent lookup, which searches the global namespace where
// QString lives and not the unnamed one below. Moved in there, it would no longer be found and a
// failed comparison would lose its readable text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// The signed-in account's address in the fixture and in the static tests. Replies and teams below
// also spell it with other capitals, to prove that the account is recognised regardless of case.
const QString kSelf = QStringLiteral("olivia@example.com");

ContactChannel contact(const QString& id, const QString& peer = QStringLiteral("Marek"),
                       const QString& status = QStringLiteral("connected")) {
    ContactChannel c;
    c.id = id;
    c.token = QStringLiteral("token-") + id;
    c.role = QStringLiteral("owner");
    c.peerName = peer;
    c.peerEmail = peer.toLower() + QStringLiteral("@example.com");
    c.status = status;
    return c;
}

// The sender is the part of the address before the @, and the time is fixed. Two calls with the
// same arguments therefore build equal messages, which the merge test needs to show that an
// unchanged thread counts as unchanged.
TeamMessage message(const QString& id, const QString& senderEmail, const QString& body) {
    TeamMessage m;
    m.id = id;
    m.sender = senderEmail.section(QLatin1Char('@'), 0, 0);
    m.senderEmail = senderEmail;
    m.body = body;
    m.sentAt = RecordTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000, false);
    return m;
}

// The defaults give an own, open job without a team. For a job that belongs to a contact, pass the
// origin "team" and the contact's id as teamId, since that id is what ties the job to the contact.
JobItem job(const QString& id, const QString& title, const QString& status = QStringLiteral("ready"),
            const QString& origin = QStringLiteral("self"), std::optional<QString> teamId = std::nullopt) {
    JobItem j;
    j.id = id;
    j.title = title;
    j.status = status;
    j.origin = origin;
    j.teamId = std::move(teamId);
    return j;
}

// The text must hold a JSON object at the top level. The result is returned by value, so it
// outlives the parsed temporary.
json::object parse(const char* text) { return json::parse(text).as_object(); }

// Restores the contact clock after a test replaced it.
struct ClockOverride {
    // The old clock is saved in the initialiser list, before the body overwrites it. Nested
    // overrides restore correctly as long as they end in reverse order, which scopes guarantee.
    explicit ClockOverride(QDateTime at) : saved(contactClock) {
        // The time is captured by value because the lambda stays in the global clock after the
        // constructor's parameter is gone.
        contactClock = [at] { return at; };
    }
    ~ClockOverride() { contactClock = saved; }
    std::function<QDateTime()> saved;
};

// Every write of the workspace fails while it lives: files may not grow past a few bytes.
class FailingWrites {
public:
    FailingWrites() {
        // By default, exceeding the file size limit raises SIGXFSZ, which ends the process. With
        // the signal ignored, the write call fails with an error instead, and the code under test
        // gets to handle it.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Just the soft limit drops, to 8 bytes. The hard limit stays as it was, so the destructor
        // can raise the soft one again without special rights. The limit holds for the whole
        // process, so keep the object's scope tight.
        limited.rlim_cur = 8;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FailingWrites() { setrlimit(RLIMIT_FSIZE, &previous_); }

private:
    rlimit previous_{};
};

// Gives each test its own state, initialised and with a complete profile but without a sign-in.
// Tests add their records through seed() and then act through contactsState() or sync().
class ContactStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Initialising must have finished before the profile is set and before a test seeds its
        // records, as the helpers work on the running state.
        await(state.initialise());
        AccountProfile profile;
        profile.name = QStringLiteral("Olivia Hart");
        profile.email = kSelf;
        profile.jobTitle = QStringLiteral("Safety lead");
        profile.company = QStringLiteral("Hart & Co");
        profile.phone = QStringLiteral("+44 1234");
        profile.location = QStringLiteral("Leeds");
        StateSeed::setProfile(state, profile);
    }
    // Tests call this repeatedly and rely on keys that are not passed keeping their earlier
    // values: the profile test seeds teams and jobs once, then replaces just the visibility in
    // each round.
    void seed(const json::object& keys) { StateSeed::load(state, keys); }
    ContactSync& sync() { return state.contactsState().sync(); }
    PellivaneState state;
};

// ---- The public profile --------------------------------------------------------------------

TEST_F(ContactStateTest, ProfileFollowsEachSwitch) {
    // The zone lies one hour east of UTC, which gives the 60 offset minutes expected below. The
    // time of day differs from UTC too, so updatedAt shows which of the two is written.
    const ClockOverride clock(QDateTime(QDate(2026, 3, 4), QTime(9, 30), QTimeZone(3600)));
    // One switch turned off, with the keys that must then be missing and the values that must then
    // be present. An empty name turns nothing off and checks the full profile.
    struct Case {
        const char* off;
        std::vector<const char*> absent;
        std::vector<std::pair<const char*, json::value>> values;
    };
    // Switches hide in two ways. Professional details and local time remove their keys altogether,
    // while e-mail, phone, location, teams and jobs keep theirs with an empty text or list. A
    // reader of the profile can tell these apart, so both forms are pinned.
    const std::vector<Case> cases = {
        {"",
         {},
         {{"jobTitle", "Safety lead"},
          {"company", "Hart & Co"},
          {"email", "olivia@example.com"},
          {"phone", "+44 1234"},
          {"location", "Leeds"},
          {"utcOffsetMinutes", 60}}},
        {"professionalDetails", {"jobTitle", "company"}, {}},
        {"email", {}, {{"email", ""}}},
        {"phone", {}, {{"phone", ""}}},
        {"location", {}, {{"location", ""}}},
        {"localTime", {"timeZone", "utcOffsetMinutes"}, {}},
        {"sharedTeams", {}, {{"teams", json::array()}}},
        {"sharedJobs", {}, {{"jobs", json::array()}}},
    };
    TeamSpace team;
    team.id = QStringLiteral("team-1");
    team.name = QStringLiteral("Site Safety");
    TeamMember me;
    // The capitals differ from the account's address on purpose: the team is listed just when
    // membership is matched without regard to case.
    me.email = QStringLiteral("Olivia@Example.com");
    team.members = {me};
    seed({{"teams", seedRecords(QList<TeamSpace>{team})},
          {"jobs", seedRecords(QList<JobItem>{job(QStringLiteral("j1"), QStringLiteral("Audit"))})}});
    for (const Case& c : cases) {
        json::object visibility = ContactVisibility().toJson();
        // The first case expects the phone number, so its switch is set here instead of relying on
        // the default. This has to come before the next line, or the "phone" case would turn it
        // back on.
        visibility["phone"] = true;
        if (*c.off) visibility[c.off] = false;
        seed({{"contactVisibility", visibility}});
        const json::object profile = sync().publicContactProfile();
        SCOPED_TRACE(c.off);
        for (const char* key : c.absent) EXPECT_FALSE(profile.contains(key)) << key;
        for (const auto& [key, value] : c.values) EXPECT_EQ(profile.at(key), value) << key;
        // The profile carries the switches themselves as well, exactly as they were seeded.
        EXPECT_EQ(profile.at("visibility"), json::value(visibility));
        // The full case also pins the order of the keys. Boost.JSON objects iterate in insertion
        // order, so this comparison fails when a field is added, dropped or moved.
        if (!*c.off) {
            std::vector<std::string> keys;
            for (const auto& member : profile) keys.emplace_back(member.key());
            EXPECT_EQ(keys, (std::vector<std::string>{"version", "jobTitle", "company", "email", "phone",
                                                      "location", "timeZone", "utcOffsetMinutes", "teams",
                                                      "jobs", "visibility", "updatedAt"}));
            EXPECT_EQ(profile.at("teams"), json::parse(R"(["Site Safety"])"));
            // Of a job, just the title, status and due date are published; id, origin and text
            // stay on the device. A missing due date is written as null, not left out.
            EXPECT_EQ(profile.at("jobs"),
                      json::parse(R"([{"title":"Audit","status":"ready","dueDate":null}])"));
            // Local wall time with milliseconds and without an offset: 09:30 here, where UTC would
            // be 08:30.
            EXPECT_EQ(profile.at("updatedAt"), json::value("2026-03-04T09:30:00.000"));
        }
    }
}

TEST_F(ContactStateTest, ProfileListsTwentyTeamsAndTenOwnOpenJobsOnly) {
    // 26 teams, of which the first does not list the account, leave 25 candidates for 20 places.
    // The result must run from "Team 1" to "Team 20". If the limit were applied before the
    // membership check, it would stop at "Team 19".
    QList<TeamSpace> teams;
    for (int i = 0; i < 26; ++i) {
        TeamSpace t;
        t.id = QStringLiteral("team-%1").arg(i);
        t.name = QStringLiteral("Team %1").arg(i);
        TeamMember member;
        // The first team lists somebody else only.
        member.email = i == 0 ? QStringLiteral("other@example.com") : kSelf;
        t.members = {member};
        teams.append(t);
    }
    // Each of these four is left out for its own reason: archived, from a team, from a contact, or
    // received. They stand before the own jobs, so a limit of ten applied before filtering would
    // give fewer than ten entries.
    QList<JobItem> jobs{job(QStringLiteral("a"), QStringLiteral("Archived"), QStringLiteral("archived")),
                        job(QStringLiteral("t"), QStringLiteral("Team job"), QStringLiteral("ready"),
                            QStringLiteral("team"), QStringLiteral("team-1")),
                        job(QStringLiteral("c"), QStringLiteral("Contact job"), QStringLiteral("active"),
                            QStringLiteral("team"), QStringLiteral("contact-1")),
                        job(QStringLiteral("r"), QStringLiteral("Received"), QStringLiteral("ready"),
                            QStringLiteral("received"))};
    // Twelve own jobs for ten places: "Own 0" to "Own 9" are expected in stored order, and the
    // last two fall away.
    for (int i = 0; i < 12; ++i)
        jobs.append(job(QStringLiteral("own-%1").arg(i), QStringLiteral("Own %1").arg(i)));
    seed({{"teams", seedRecords(teams)}, {"jobs", seedRecords(jobs)}});

    const json::object profile = sync().publicContactProfile();
    const json::array& names = profile.at("teams").as_array();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), json::value("Team 1"));
    EXPECT_EQ(names.back(), json::value("Team 20"));
    const json::array& listed = profile.at("jobs").as_array();
    ASSERT_EQ(listed.size(), 10u);
    for (std::size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(listed[i].at("title"), json::value(QStringLiteral("Own %1").arg(i).toStdString()));
}

TEST_F(ContactStateTest, ProfileTimeZoneAndOffset) {
    struct Case {
        int offsetSeconds;
        const char* typedZone;
        int minutes;
    };
    // West of UTC the minutes are negative, and a part minute is dropped toward zero.
    for (const Case& c : {Case{19800, "", 330}, Case{-12600, "America/St_Johns", -210},
                          Case{-19830, "", -330}, Case{0, "Europe/London", 0}}) {
        // The offset comes from the clock and not from the typed zone. London is an hour ahead of
        // UTC in July, yet the case with a zero clock offset expects 0. For -19830 seconds, which
        // is 330 minutes and 30 seconds, the result is -330, where rounding down would give -331.
        const QDateTime at(QDate(2026, 7, 1), QTime(12, 0), QTimeZone(c.offsetSeconds));
        const ClockOverride clock(at);
        AccountProfile profile = state.profile();
        profile.timeZone = QString::fromUtf8(c.typedZone);
        StateSeed::setProfile(state, profile);
        const json::object built = sync().publicContactProfile();
        EXPECT_EQ(built.at("utcOffsetMinutes"), json::value(c.minutes)) << c.offsetSeconds;
        // A zone typed into the profile wins; without one, the clock's own abbreviation is used.
        const QString zone = *c.typedZone ? QString::fromUtf8(c.typedZone) : at.timeZoneAbbreviation();
        // Without this check, an empty abbreviation on both sides would let the next comparison
        // pass while proving nothing.
        EXPECT_FALSE(zone.isEmpty());
        EXPECT_EQ(built.at("timeZone"), json::value(zone.toStdString()));
    }
}

// ---- Reading a contact's replies -----------------------------------------------------------

TEST(ContactReplies, LegacyIdsHashTheCompactListAndStayStable) {
    const json::object element =
        parse(R"({"authorEmail":"marek@example.com","createdAt":1700000000,"body":"Hi"})");
    // The exact bytes that are hashed: contact id first, then the message's fields in a fixed
    // order, with null for one that the element lacks. Changing the order, the spacing or the null
    // would give every stored legacy message a new id.
    const QByteArray compact = R"(["contact-1","marek@example.com",null,1700000000,"Hi"])";
    const QString expected =
        QStringLiteral("legacy-") +
        QString::fromLatin1(QCryptographicHash::hash(compact, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(ContactSync::legacyMessageId(QStringLiteral("contact-1"), element), expected);

    // The second message has an id of blanks only, which counts as no id, so it gets a hashed one
    // as well.
    const json::object reply{{"messages", json::array{element, parse(R"({"id":"  ","body":"Hi"})")}}};
    const auto first = ContactSync::readContactMessages(QStringLiteral("contact-1"), reply, {});
    // Passing the first result as the stored thread mimics the next synchronisation. If ids
    // differed between the passes, the same messages would look new each time.
    const auto again = ContactSync::readContactMessages(QStringLiteral("contact-1"), reply, first);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].id, expected);
    EXPECT_TRUE(first[1].id.startsWith(QStringLiteral("legacy-")));
    EXPECT_NE(first[1].id, expected);
    EXPECT_EQ(again[0].id, first[0].id);
    EXPECT_EQ(again[1].id, first[1].id);
    // Another contact's identical message is another message.
    EXPECT_NE(ContactSync::legacyMessageId(QStringLiteral("contact-2"), element), expected);
}

TEST(ContactReplies, MessageFieldsAndDates) {
    // The stored copy of "m2" knows the sender's address, while the reply's "m2" lacks it. The
    // address must be carried over by id, but the missing name becomes "Contact" and is not taken
    // from the stored copy.
    const QList<TeamMessage> stored{message(QStringLiteral("m2"), QStringLiteral("kept@example.com"), "old")};
    // The dates cover each accepted form and some refused ones. 1700000000 is read as seconds and
    // 1700000000123 as milliseconds, told apart by size. A number as the id becomes the text "7".
    const json::object reply = parse(R"({"messages":[
        {"id":"m1","authorName":"Marek","authorEmail":"  marek@example.com ","body":"Hello","createdAt":1700000000},
        {"id":"m2","body":"Again","createdAt":1700000000123},
        {"id":7,"createdAt":"2024-05-06T07:08:09Z"},
        {"id":"m4","createdAt":"1700000000"},
        {"id":"m5","createdAt":-5},
        {"id":"m6","createdAt":"yesterday"},
        {"id":"m7","createdAt":true}]})");
    const auto thread = ContactSync::readContactMessages(QStringLiteral("contact-1"), reply, stored);
    ASSERT_EQ(thread.size(), 7);
    EXPECT_EQ(thread[0].senderEmail, QStringLiteral("marek@example.com"));
    EXPECT_EQ(thread[0].sender, QStringLiteral("Marek"));
    EXPECT_EQ(thread[1].senderEmail, QStringLiteral("kept@example.com"));
    EXPECT_EQ(thread[1].sender, QStringLiteral("Contact"));
    EXPECT_EQ(thread[2].id, QStringLiteral("7"));
    EXPECT_EQ(thread[2].senderEmail, QString());
    EXPECT_EQ(thread[2].body, QString());
    // Microseconds, in the order of the messages. The text "1700000000" counts as seconds like the
    // bare number. A negative number, a word and a boolean all give 0, and the message is kept,
    // not refused.
    const std::int64_t expectedMicros[] = {
        1'700'000'000'000'000, 1'700'000'000'123'000, 1'714'979'289'000'000, 1'700'000'000'000'000, 0, 0, 0};
    for (qsizetype i = 0; i < thread.size(); ++i) {
        EXPECT_EQ(thread[i].sentAt.microsecondsSinceEpoch(), expectedMicros[i]) << i;
        EXPECT_EQ(thread[i].channelId, QStringLiteral("general"));
    }
    // An unreadable date is tolerated, but an entry that is not an object refuses the whole reply.
    EXPECT_THROW(ContactSync::readContactMessages(QStringLiteral("c"), parse(R"({"messages":[1]})"), {}),
                 FormatError);
    // A reply without "messages" gives an empty thread. The stored messages only fill gaps in the
    // reply's own and are not added to the result.
    EXPECT_TRUE(ContactSync::readContactMessages(QStringLiteral("c"), parse("{}"), stored).isEmpty());
}

TEST(ContactReplies, MembersDecideTheStatus) {
    // The held contact is pending and carries a name that differs from the reply's, so the checks
    // show which side each field comes from.
    const ContactChannel held = contact(QStringLiteral("contact-1"), QStringLiteral("Renamed"), "pending");
    // The only member is the account itself, recognised despite the capitals. Nobody has joined
    // yet, so the status and the name stay as held.
    const auto alone = ContactSync::contactFromMembers(
        held, parse(R"({"members":[{"name":"Olivia","email":"OLIVIA@example.com","profile":{}}]})"), kSelf);
    EXPECT_EQ(alone.status, QStringLiteral("pending"));
    EXPECT_EQ(alone.peerName, QStringLiteral("Renamed"));

    const auto found =
        ContactSync::contactFromMembers(held, parse(R"({"members":[{"email":"olivia@example.com"},
                             {"name":"Marek Lind","email":"marek@example.com","profile":{"version":1,"x":[1]}}]})"),
                                        kSelf);
    EXPECT_EQ(found.status, QStringLiteral("connected"));
    EXPECT_EQ(found.peerName, QStringLiteral("Marek Lind"));
    EXPECT_EQ(found.peerEmail, QStringLiteral("marek@example.com"));
    // The profile is kept as received, including keys this code does not know, such as "x".
    EXPECT_EQ(json::value(found.peerProfile), json::parse(R"({"version":1,"x":[1]})"));
    // Token and role are not in the member list and have to survive from the held contact; without
    // the token of its own, the updated record would be incomplete.
    EXPECT_EQ(found.token, held.token);
    EXPECT_EQ(found.role, held.role);

    // A member without e-mail or name is still the other person; the held name stays.
    const auto nameless =
        ContactSync::contactFromMembers(held, parse(R"({"members":[{"profile":null}]})"), kSelf);
    EXPECT_EQ(nameless.status, QStringLiteral("connected"));
    EXPECT_EQ(nameless.peerName, QStringLiteral("Renamed"));
    // A null profile reads as an empty one, whereas any text in its place refuses the reply, as
    // the next check shows.
    EXPECT_TRUE(nameless.peerProfile.empty());

    EXPECT_THROW(ContactSync::contactFromMembers(
                     held, parse(R"({"members":[{"email":"x@y","profile":"no"}]})"), kSelf),
                 FormatError);
    // "members" has to be a list; an object in its place is refused, not taken as nobody having
    // joined.
    EXPECT_THROW(ContactSync::contactFromMembers(held, parse(R"({"members":{}})"), kSelf), FormatError);
}

TEST(ContactReplies, JobsBecomeJobsOfTheContact) {
    const ContactChannel held = contact(QStringLiteral("contact-1"), QStringLiteral("Marek"));
    // The first job has only HTML text, the second has both texts, and the third has a templateIds
    // of the wrong type, which sends it down the lenient path.
    const auto jobs = ContactSync::readContactJobs(held, parse(R"({"jobs":[
        {"id":"j1","title":"Audit","status":"active","origin":"self","documentHtml":"<p>Report</p>"},
        {"id":"j2","title":"Kept","documentBody":"Own","documentHtml":"<p>No</p>"},
        {"id":"j3","status":"ready","templateIds":"not a list","price":12.5,"assigneeNames":["A",3],
         "createdAt":"2024-01-02T03:04:05Z","updatedAt":"soon"}]})"));
    ASSERT_EQ(jobs.size(), 3);
    for (const JobItem& j : jobs) {
        // The reader overwrites what the sender claimed: the first job arrives with the origin
        // "self" and leaves with "team". The contact's id as teamId later lets a merge replace,
        // and a removal drop, the jobs of this contact.
        EXPECT_EQ(j.teamId, QStringLiteral("contact-1"));
        EXPECT_EQ(j.teamName, QStringLiteral("Direct · Marek"));
        EXPECT_EQ(j.origin, QStringLiteral("team"));
    }
    // HTML stands in as the document text only where the job has none of its own; the second job
    // keeps "Own".
    EXPECT_EQ(jobs[0].documentBody, QStringLiteral("<p>Report</p>"));
    EXPECT_EQ(jobs[0].status, QStringLiteral("active"));
    EXPECT_EQ(jobs[1].documentBody, QStringLiteral("Own"));
    // The job reader refuses the third; it still shows, as far as it can be read.
    EXPECT_EQ(jobs[2].id, QStringLiteral("j3"));
    EXPECT_EQ(jobs[2].title, QStringLiteral("Shared Job"));
    EXPECT_EQ(jobs[2].price, 12.5);
    EXPECT_EQ(jobs[2].assigneeNames, QList<QString>{QStringLiteral("A")});
    EXPECT_TRUE(jobs[2].createdAt.has_value());
    EXPECT_FALSE(jobs[2].updatedAt.has_value());
    EXPECT_TRUE(jobs[2].templateIds.isEmpty());
}

// ---- Merging a pass into the lists as they are now -----------------------------------------

TEST(ContactMerge, CommitsIntoTheCurrentLists) {
    const AccountProfile me = [] {
        AccountProfile p;
        p.name = QStringLiteral("Olivia");
        p.email = kSelf;
        return p;
    }();
    // What a pass brought back: for each of three contacts a fresh record, one message from the
    // peer, one from the account, and one job. The keys in synced tell the merge whose stored data
    // it may replace.
    ContactSync::PassResult pass;
    for (const char* id : {"c1", "c2", "gone"}) {
        const QString key = QString::fromLatin1(id);
        pass.updated.insert(key, contact(key, QStringLiteral("Fresh ") + key));
        pass.threads.insert(key,
                            {message(key + QStringLiteral("-m"), QStringLiteral("peer@example.com"), "hi"),
                             message(key + QStringLiteral("-own"), kSelf, "mine")});
        pass.jobs.insert(key, {job(key + QStringLiteral("-job"), "Fetched", "ready", "team", key)});
        pass.synced.append(key);
    }
    // "gone" was removed during the pass, "new" added, "broken" failed and was not synced.
    const QList<ContactChannel> now{contact("c1"), contact("c2"), contact("broken"), contact("new")};
    // The stored thread of "c1" equals the fetched one, "c2" has none yet, and "member-note"
    // belongs to no contact at all, so a merge must leave it alone.
    const QMap<QString, QList<TeamMessage>> threads{
        {"c1", {message("c1-m", "peer@example.com", "hi"), message("c1-own", kSelf, "mine")}},
        {"broken", {message("b-m", "peer@example.com", "stored")}},
        {"member-note", {message("n", kSelf, "note")}}};
    const QList<JobItem> jobs{job("own", "Mine"), job("c1-old", "Old", "ready", "team", "c1"),
                              job("b-job", "Kept", "ready", "team", "broken")};

    // A full pass, with no read marks yet and with the conversations of "c2" and "gone" open. The
    // lists as they are now decide which contacts exist; the pass only supplies newer content for
    // them.
    const auto full = ContactSync::mergePass(pass, true, now, threads, jobs, {}, {"c2", "gone"}, me);
    QStringList names;
    for (const ContactChannel& c : full.contacts) names << c.peerName;
    // The order is that of the current list. "broken" and "new" were not synced and keep their
    // held name.
    EXPECT_EQ(names, (QStringList{"Fresh c1", "Fresh c2", "Marek", "Marek"}));
    EXPECT_FALSE(full.directMessages.contains("gone"));
    EXPECT_EQ(full.directMessages.value("broken").first().body, QStringLiteral("stored"));
    EXPECT_TRUE(full.directMessages.contains("member-note"));
    EXPECT_TRUE(full.threadsChanged);  // c2's thread is new
    QStringList jobIds;
    for (const JobItem& j : full.jobs) jobIds << j.id;
    // Stored jobs of synced contacts are dropped and the fetched ones appended, so "c1-old"
    // disappears. "b-job" stays because its contact failed to sync, and nothing of "gone" comes
    // back.
    EXPECT_EQ(jobIds, (QStringList{"own", "b-job", "c1-job", "c2-job"}));
    // Only the open conversation's incoming messages are marked, once.
    EXPECT_EQ(full.readNotificationIds, QStringList{"contact-message:c2:c2-m"});
    EXPECT_TRUE(full.readMarksChanged);

    // A messages-only pass that found the stored threads again changes nothing.
    ContactSync::PassResult same;
    // No contacts and no jobs are in this pass, as befits a messages-only one, and the merge must
    // not take their absence for removal.
    same.threads.insert("c1", threads.value("c1"));
    same.synced = {"c1"};
    const auto quiet =
        ContactSync::mergePass(same, false, now, threads, jobs, full.readNotificationIds, {"c1"}, me);
    EXPECT_FALSE(quiet.threadsChanged);
    EXPECT_TRUE(quiet.readMarksChanged);  // c1 is open now, its incoming message is new to the marks
    // Feeding the marks of the previous result back in proves that merging is repeatable: the
    // second time nothing is reported as changed, so the caller has nothing to write.
    const auto settled =
        ContactSync::mergePass(same, false, now, threads, jobs, quiet.readNotificationIds, {"c1"}, me);
    EXPECT_FALSE(settled.threadsChanged);
    EXPECT_FALSE(settled.readMarksChanged);
    EXPECT_EQ(settled.contacts.first().peerName, QStringLiteral("Marek"));
    EXPECT_EQ(settled.jobs.size(), jobs.size());
}

// ---- Local changes ----------------------------------------------------------------------------

TEST_F(ContactStateTest, NothingIsRequestedWithoutContactsOrWhileSignedOut) {
    // Signed out: both modes complete at once and change nothing.
    seed({{"contacts", seedRecords(QList<ContactChannel>{contact("c1")})}});
    // Counted after seeding, so that the comparison below sees only writes caused by the two
    // synchronisation calls.
    const int writes = StateSeed::persistRuns(state);
    await(state.contactsState().syncContacts());
    await(state.contactsState().syncInboxMessages());
    EXPECT_FALSE(sync().passInFlight());
    EXPECT_EQ(StateSeed::persistRuns(state), writes);
    EXPECT_EQ(state.contactsState().contacts().first().status, QStringLiteral("connected"));
}

TEST_F(ContactStateTest, RemovingAndRenamingStayLocal) {
    // "c1" has a thread, a job and a block mark, and each must be handled when it is removed. The
    // member thread and the own job are there to show that removal touches nothing else.
    seed({{"contacts", seedRecords(QList<ContactChannel>{contact("c1"), contact("c2", "Ana")})},
          {"directMessages",
           json::object{{"c1", seedRecords(QList<TeamMessage>{message("m", "x@y", "hi")})},
                        {"member-1", seedRecords(QList<TeamMessage>{message("n", kSelf, "n")})}}},
          {"jobs",
           seedRecords(QList<JobItem>{job("own", "Mine"), job("cj", "Contact", "ready", "team", "c1")})},
          {"blockedContactIds", seedTexts({"c1"})}});
    // The name is trimmed before its length is judged. One letter remains here, which is too
    // short, so the old name stays without an error.
    state.contactsState().updateContactDisplayName("c2", " A ");
    EXPECT_EQ(state.contactsState().contacts()[1].peerName, QStringLiteral("Ana"));
    state.contactsState().updateContactDisplayName("c2", "  Ana Petrova ");
    EXPECT_EQ(state.contactsState().contacts()[1].peerName, QStringLiteral("Ana Petrova"));
    // Renaming changes the name alone; losing the token would cut the contact off from its
    // replies.
    EXPECT_EQ(state.contactsState().contacts()[1].token, QStringLiteral("token-c2"));

    // Removing a contact takes its thread and its jobs along, found through the job's teamId.
    state.contactsState().removeContact("c1");
    ASSERT_EQ(state.contactsState().contacts().size(), 1);
    EXPECT_FALSE(state.contactsState().directMessages().contains("c1"));
    EXPECT_TRUE(state.contactsState().directMessages().contains("member-1"));
    ASSERT_EQ(state.jobs().size(), 1);
    EXPECT_EQ(state.jobs().first().id, QStringLiteral("own"));
    // The block mark outlives the contact.
    EXPECT_EQ(state.contactsState().blockedContactIds(), QStringList{"c1"});
    await(StateSeed::persist(state));
    const json::object stored = StateSeed::snapshot(state);
    EXPECT_EQ(stored.at("contacts").as_array().size(), 1u);
    EXPECT_EQ(stored.at("contacts").as_array()[0].at("peerName"), json::value("Ana Petrova"));
}

TEST_F(ContactStateTest, LocalChangesThatCannotBeWrittenSayWhy) {
    seed({{"contacts", seedRecords(QList<ContactChannel>{contact("c1"), contact("c2")})}});
    // A successful write first, so that a notice seen later can only stem from the failing one.
    await(StateSeed::persist(state));
    EXPECT_FALSE(state.storageNotice().has_value());
    {
        const FailingWrites failing;
        state.contactsState().removeContact("c1");
        EXPECT_EQ(state.contactsState().contacts().size(),
                  1);  // shown at once, without waiting for the write
        // The removal returns before its write has run, so the event loop is turned here for up to
        // five seconds. This must happen inside the block: once the limit is lifted, a late write
        // would succeed and no notice would appear.
        ASSERT_TRUE(QTest::qWaitFor([&] { return state.storageNotice().has_value(); }, 5000));
    }
    EXPECT_TRUE(state.storageNotice()->contains(QStringLiteral("could not save")));
}

TEST_F(ContactStateTest, MarkingReadWritesOnlyNewMarksAndRollsBackAFailedWrite) {
    // "c1" has one incoming and one own message, "own-only" nothing incoming. Only incoming
    // messages can be marked, so the second contact gives nothing to write.
    seed({{"contacts", seedRecords(QList<ContactChannel>{contact("c1"), contact("own-only")})},
          {"directMessages",
           json::object{{"c1", seedRecords(QList<TeamMessage>{message("m1", "marek@example.com", "hi"),
                                                              message("m2", kSelf, "mine")})},
                        {"own-only", seedRecords(QList<TeamMessage>{message("m3", kSelf, "mine")})}}}});
    await(StateSeed::persist(state));
    const int writes = StateSeed::persistRuns(state);
    await(state.contactsState().markContactMessagesRead("own-only"));
    await(state.contactsState().markContactMessagesRead("unknown"));
    EXPECT_EQ(StateSeed::persistRuns(state), writes);

    {
        const FailingWrites failing;
        // Unlike a removal, marking is awaited, so the failed write reaches the caller as an
        // exception instead of a notice.
        EXPECT_THROW(await(state.contactsState().markContactMessagesRead("c1")), BreltError);
    }
    // The mark was taken back after the failed write. If it had stayed in memory, the next attempt
    // would find nothing new and the mark would not reach the disk.
    EXPECT_TRUE(state.readNotificationIds().isEmpty());

    await(state.contactsState().markContactMessagesRead("c1"));
    EXPECT_EQ(state.readNotificationIds(), QStringList{"contact-message:c1:m1"});
    // Marking the same conversation again finds every incoming message marked already and must not
    // cause another write.
    const int afterFirst = StateSeed::persistRuns(state);
    await(state.contactsState().markContactMessagesRead("c1"));
    EXPECT_EQ(StateSeed::persistRuns(state), afterFirst);
}

TEST_F(ContactStateTest, BlockingAndContactMembers) {
    seed({{"contacts", seedRecords(QList<ContactChannel>{contact("c1"), contact("c2", "Ana", "pending")})}});
    await(state.contactsState().setContactBlocked("c1", true));
    // Blocking twice leaves one entry, so a single unblock is enough to clear it.
    await(state.contactsState().setContactBlocked("c1", true));
    EXPECT_EQ(state.contactsState().blockedContactIds(), QStringList{"c1"});
    EXPECT_EQ(StateSeed::snapshot(state).at("blockedContactIds"), json::parse(R"(["c1"])"));
    await(state.contactsState().setContactBlocked("c1", false));
    EXPECT_TRUE(state.contactsState().blockedContactIds().isEmpty());

    // A contact is shown as a team member with role and status derived from its own status: a
    // connected one is an available contact, a pending one is invited.
    const TeamMember connected = ContactsState::contactMember(state.contactsState().contacts()[0]);
    EXPECT_EQ(connected.role, QStringLiteral("Brelt contact"));
    EXPECT_EQ(connected.status, QStringLiteral("Available"));
    EXPECT_EQ(connected.email, QStringLiteral("marek@example.com"));
    const TeamMember pending = ContactsState::contactMember(state.contactsState().contacts()[1]);
    EXPECT_EQ(pending.id, QStringLiteral("c2"));
    EXPECT_EQ(pending.name, QStringLiteral("Ana"));
    EXPECT_EQ(pending.role, QStringLiteral("Invited"));
    EXPECT_EQ(pending.status, QStringLiteral("Pending"));
}

TEST_F(ContactStateTest, OpenConversationsCountEachDialog) {
    // Two dialogs may show the same conversation. Openings are counted, so the first close leaves
    // it open and only the second ends it. A plain set would forget it at the first close, and
    // messages arriving in the remaining dialog would go unmarked.
    state.contactsState().openContactConversation("c1");
    state.contactsState().openContactConversation("c1");
    state.contactsState().closeContactConversation("c1");
    EXPECT_TRUE(state.contactsState().openContactConversations().contains("c1"));
    state.contactsState().closeContactConversation("c1");
    EXPECT_FALSE(state.contactsState().openContactConversations().contains("c1"));
}

}  // namespace
