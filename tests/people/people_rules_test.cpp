// The People page's rules without a window: which contacts are listed and selected, the
// profile's values and local time, the contact's jobs, and the dates the pane writes.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTest>

#include <QCoro/QCoroTimer>

#include "contacts/contact_sync.h"
#include "contacts/contacts_screen_state.h"
#include "records/json_read.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"

#include <boost/json/parse.hpp>

#include <vector>

// Checks the rules in two layers. The first tests call free functions such as visibleContacts and
// contactJobsOf directly, mostly through tables of inputs and expected results. The later ones
// share a fixture that loads contacts, messages and requests into an application state, attaches a
// ContactsScreenState to it and reads back the texts, rows and selection the page derives. There
// the refresh services are replaced before the state is attached, because the first refresh starts
// while the page is being opened. Loading new records after that is enough to make the page
// rebuild.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Text that is not valid JSON, or whose top level is not an object, throws here, so a mistyped
// literal stops the test instead of passing as an empty profile.
boost::json::object json(const char* text) { return boost::json::parse(text).as_object(); }

// With the defaults this gives a connected contact whose profile is an empty object, the case of a
// peer whose profile has not arrived yet.
ContactChannel contact(const QString& id, const QString& name, const QString& email,
                       const QString& status = "connected", const char* profile = "{}") {
    ContactChannel c;
    c.id = id;
    c.token = "token-" + id;
    c.peerName = name;
    c.peerEmail = email;
    c.status = status;
    c.peerProfile = json(profile);
    return c;
}

// The pointers refer to contacts in the caller's list, so that list has to outlive the call.
// Comparing ids checks the order as well as the membership.
QStringList ids(const QList<const ContactChannel*>& list) {
    QStringList out;
    for (const ContactChannel* c : list) out << c->id;
    return out;
}

// The filter, the blocked list and the search must all let a contact through. "SITE.example"
// matches the addresses of a, b and d, but d is blocked, which leaves a and b. "ben" under
// "connected" gives nothing, because Ben is still pending.
TEST(PeopleRules, VisibleContactsSkipBlockedFollowTheFilterAndSearchNameEmailAndCompany) {
    const QList<ContactChannel> contacts = {
        contact("a", "Ana Ruiz", "ana@site.example", "connected",
                R"({"company":"northfield ltd","jobTitle":"Surveyor"})"),
        contact("b", "Ben Ode", "ben@site.example", "pending"),
        contact("c", "Cara Lee", "cara@other.example", "connected", R"({"company":7})"),
        contact("d", "Dee Blocked", "dee@site.example"),
    };
    const QStringList blocked = {"d"};
    struct Case {
        const char* filter;
        const char* search;
        QStringList expected;
    };
    const Case cases[] = {
        {"all", "", {"a", "b", "c"}},
        {"connected", "", {"a", "c"}},
        {"all", "  NORTHFIELD ", {"a"}},      // company, any case, trimmed
        {"all", "surveyor", {}},              // the job title is not searched
        {"all", "SITE.example", {"a", "b"}},  // e-mail; the blocked one never shows
        {"all", "ode", {"b"}},
        {"connected", "ben", {}},
        {"all", "7", {"c"}},  // a company that is not text is searched as its text
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(visibleContacts(contacts, blocked, c.filter, c.search)), c.expected)
            << c.filter << " / " << c.search;
}

// The visible list alone does not decide a move: "x" is missing from it and stays selected because
// it is not blocked. A blocked selection goes to the first visible id, so b with a and c visible
// becomes a, and it stays on b when nothing is visible.
TEST(PeopleRules, SelectionMovesOnlyWhenEmptyOrBlocked) {
    struct Case {
        std::optional<QString> selected;
        QStringList blocked, visible;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {std::nullopt, {}, {"a", "b"}, QString("a")},
        {QString("b"), {}, {"a", "b"}, QString("b")},
        {QString("x"), {}, {"a"}, QString("x")},          // hidden by the search: kept
        {QString("b"), {"b"}, {"a", "c"}, QString("a")},  // became blocked: replaced
        {QString("b"), {"b"}, {}, QString("b")},          // nothing to move to
        {std::nullopt, {}, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settledContactSelection(c.selected, c.blocked, c.visible), c.expected);
}

TEST(PeopleRules, ProfileValuesFallBackOnlyUntilAProfileArrives) {
    const ContactChannel noProfile = contact("a", "Ana", "ana@x.example");
    // This profile has a version but no e-mail, so the contact's own address is no longer used as
    // the fallback and the value reads "Not shared". Blank text counts as missing too: the empty
    // location ignores its fallback "somewhere", while the phone number is trimmed to "0123".
    const ContactChannel withProfile = contact("b", "Ben", "ben@x.example", "connected",
                                               R"({"version":1,"phone":"  0123  ","location":""})");
    struct Case {
        const ContactChannel* c;
        const char* key;
        const char* fallback;
        const char* expected;
    };
    const Case cases[] = {
        {&noProfile, "email", "ana@x.example", "ana@x.example"}, {&noProfile, "phone", "", "Not shared"},
        {&withProfile, "email", "ben@x.example", "Not shared"},  {&withProfile, "phone", "", "0123"},
        {&withProfile, "location", "somewhere", "Not shared"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contactProfileValue(*c.c, c.key, c.fallback), QString(c.expected)) << c.key;
}

// The offset alone sets the time; the zone only supplies the label. 12:05 UTC plus 330 minutes is
// 17:35, and 90.9 is cut to 90 minutes, giving 13:35. London is labelled by the offset and not the
// date, so offset 0 reads GMT even in June. A missing, textual or huge offset gives "Not shared".
TEST(PeopleRules, LocalTimeAtFivePastNoonUtc) {
    const auto previous = contactClock;
    // The clock hands out a fixed instant expressed in the machine's own zone, so the expected
    // strings hold wherever the test runs as long as the rule converts back to UTC before it adds
    // the contact's offset.
    contactClock = [] { return QDateTime(QDate(2026, 6, 1), QTime(12, 5), Qt::UTC).toLocalTime(); };
    struct Case {
        const char* profile;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"utcOffsetMinutes":60,"timeZone":"Europe/London"})", "13:05 (BST)"},
        {R"({"utcOffsetMinutes":0,"timeZone":"Europe/London"})", "12:05 (GMT)"},
        {R"({"utcOffsetMinutes":330})", "17:35"},
        {R"({"utcOffsetMinutes":-300,"timeZone":"America/New_York"})", "07:05 (America/New_York)"},
        {R"({"utcOffsetMinutes":90.9,"timeZone":"  "})", "13:35"},
        {R"({"timeZone":"Europe/London"})", "Not shared"},
        {R"({"utcOffsetMinutes":"60"})", "Not shared"},
        {R"({"utcOffsetMinutes":1e300})", "Not shared"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contactLocalTime(json(c.profile)), QString(c.expected)) << c.profile;
    // contactClock is shared by the whole process, so it has to be put back or later tests would
    // see the fixed time. The checks above are EXPECTs, which do not leave the test on a failure
    // and so still reach this line.
    contactClock = previous;
}

TEST(PeopleRules, ContactJobsMergeJobsThenTeamJobsOncePerIdAndMatchByTeamOrEmail) {
    const ContactChannel ana = contact("a", "Ana", " Ana@Site.example ");
    const auto job = [](const QString& id, const QString& title) {
        JobItem j;
        j.id = id;
        j.title = title;
        return j;
    };
    JobItem counterparty = job("j1", "Counterparty");
    counterparty.counterpartyEmail = "ANA@site.example ";
    JobItem unrelated = job("j2", "Unrelated");
    // This job and newCopy below share the id j3. The team's copy replaces the content but keeps
    // the earlier place in the order, which is why "New copy" is expected between "Counterparty"
    // and "Assigned" and not at the end.
    JobItem sharedFirst = job("j3", "Old copy");
    sharedFirst.createdByEmail = "ana@site.example";
    JobItem assigned = job("j4", "Assigned");
    assigned.assigneeEmails = {"x@y.example", " ana@site.EXAMPLE"};

    TeamSpace shared;
    shared.id = "t1";
    shared.name = "Shared";
    TeamMember member;
    member.email = "ana@site.example";
    shared.members = {member};
    // Nobody's address is on this job, so only Ana's membership of team t1 can make it hers. The
    // job in t2 is the counterpart: its team does not have her as a member, so it is never
    // expected.
    JobItem teamJob = job("j5", "Team job nobody works on");
    teamJob.teamId = "t1";
    JobItem newCopy = job("j3", "New copy");
    newCopy.createdByEmail = "ana@site.example";
    shared.jobs = {teamJob, newCopy};
    TeamSpace other;
    other.id = "t2";
    JobItem otherTeamJob = job("j6", "Other team");
    otherTeamJob.teamId = "t2";
    other.jobs = {otherTeamJob};

    QStringList titles;
    for (const JobItem* j :
         contactJobsOf(ana, {counterparty, unrelated, sharedFirst, assigned}, {shared, other}))
        titles << j->title;
    // The peer e-mail here has blanks, so the shared-team match (which lower-cases only)
    // does not see it; the team job counts once the address is clean.
    EXPECT_EQ(titles, (QStringList{"Counterparty", "New copy", "Assigned"}));

    titles.clear();
    const ContactChannel clean = contact("a", "Ana", "ana@site.example");
    for (const JobItem* j :
         contactJobsOf(clean, {counterparty, unrelated, sharedFirst, assigned}, {shared, other}))
        titles << j->title;
    EXPECT_EQ(titles, (QStringList{"Counterparty", "New copy", "Assigned", "Team job nobody works on"}));
}

// Each address is tried both as the creator of one job and as an assignee of another, so a match
// must give two jobs and a mismatch none. Two blank addresses do not match each other; otherwise a
// contact without an e-mail would collect the jobs that have none.
TEST(PeopleRules, ContactJobsCompareEMailsTrimmedWhateverTheCase) {
    struct Case {
        const char* peer;
        QString creator;
        bool matches;
    };
    // The rows cover letters and blanks outside ASCII: å equals Å but not a, and a no-break space
    // or an em space at either end is trimmed. Near misses, one letter short or with ".org" added,
    // must fail, so a prefix match is not enough.
    const Case cases[] = {
        {"ana@site.example", "ANA@SITE.EXAMPLE", true},
        {"Ana@Site.example", " \tana@site.example\n", true},
        {"ana@site.example", "ana@site.example.org", false},
        {"ana@site.example", "ana@site.exampl", false},
        {"ana@site.example", "bna@site.example", false},
        {"\u00e5sa@site.example", " \u00c5SA@Site.example ", true},
        {"\u00e5sa@site.example", "asa@site.example", false},
        {"\u00e5sa@site.example", "\u00e5sa@site.exampl\u00e9", false},
        {"ana@site.example", "ana@site.example\u00a0", true},
        {"a@b.example", "\u2003a@b.example \u00a0", true},
        {"a@b.example", "a@b.example x", false},
        {"", "", false},
        {"  ", "  ", false},
    };
    for (const Case& c : cases) {
        JobItem created;
        created.id = "j";
        created.createdByEmail = c.creator;
        JobItem assigned;
        // The id must differ from the first job's, because jobs are merged by id and two equal ids
        // would leave one result where two are expected.
        assigned.id = "k";
        assigned.assigneeEmails = {c.creator};
        const ContactChannel peer = contact("a", "Ana", QString::fromUtf8(c.peer));
        EXPECT_EQ(contactJobsOf(peer, {created, assigned}, {}).size(), c.matches ? 2 : 0)
            << c.peer << " / " << c.creator.toStdString();
    }
}

TEST(PeopleRules, DatesUseEnglishMonthNamesAndTheComposerHintTheFirstWord) {
    const RecordTime fifth = RecordTime::fromLocal(2026, 1, 5, 10);
    EXPECT_EQ(contactDate(fifth), "5 Jan 2026");
    EXPECT_EQ(contactDate(fifth, false), "5 Jan");
    EXPECT_EQ(contactLongDate(fifth), "5 January 2026");
    // An hour before midnight local time shows that the date is taken in local time. Formatted in
    // UTC, the same moment would already be 1 October on a machine whose zone is behind UTC.
    EXPECT_EQ(contactLongDate(RecordTime::fromLocal(2025, 9, 30, 23)), "30 September 2025");
    EXPECT_EQ(contactComposerHint("Marek Lind"), "Message Marek…");
    EXPECT_EQ(contactComposerHint("Cher"), "Message Cher…");
}

// ---- The screen state over a seeded workspace --------------------------------------------

class PeopleScreenState : public ::testing::Test {
protected:
    void SetUp() override {
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, "Morgan Reyes", "morgan@site.example");
    }
    // All four records are passed on each call, so an argument left out means an empty list or
    // map. Calling this after open() also tests that the page follows changes in the state.
    void seed(const QList<ContactChannel>& contacts, const QStringList& blocked = {},
              const char* threads = "{}", const char* requests = "[]") {
        StateSeed::load(state, {{"contacts", seedRecords(contacts)},
                                {"blockedContactIds", seedTexts(blocked)},
                                {"directMessages", boost::json::parse(threads)},
                                {"incomingContactRequests", boost::json::parse(requests)}});
    }
    // A page whose refresh counts its runs instead of calling the service.
    void open() {
        // The testers watch models that belong to the old page, so they must go before the page is
        // replaced. Each new tester then checks that its model keeps the Qt model rules through
        // all later rebuilds.
        testers.clear();
        page = std::make_unique<ContactsScreenState>();
        for (RowModel* model : {page->directory(), page->profileDetails(), page->profileTeams(),
                                page->recentJobs(), page->activityMessages(), page->activityJobs(),
                                page->profileJobs(), page->profileDocuments(), page->requests()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(model));
        // The run is counted before the gate, so a refresh that is being held already shows in
        // runs. The services go in before setState, so the refresh at start uses these and not the
        // real ones.
        page->setRefreshServices({[this]() -> QCoro::Task<void> {
                                      ++runs;
                                      co_await gate();
                                  },
                                  []() -> QCoro::Task<void> { co_return; }});
        page->setState(&state);
    }
    // Suspends in steps of 5 ms while holding is true, which keeps a refresh under way for as long
    // as a test wants. When holding is false it returns without waiting.
    QCoro::Task<void> gate() {
        while (holding) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    QString detail(const QString& id) const {
        const int row = page->directory()->indexOf(id);
        return page->directory()->value(row, rows::ContactRowDetail).toString();
    }

    // The order of these members matters, since they are destroyed from last to first: the testers
    // before the page whose models they watch, and the page before the state it reads.
    PellivaneState state;
    std::unique_ptr<ContactsScreenState> page;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    int runs = 0;
    bool holding = false;
};

TEST_F(PeopleScreenState, RowsFooterEmptyTextsAndRequestCount) {
    open();
    EXPECT_EQ(page->footerText(), "No people");
    EXPECT_EQ(page->emptyText(),
              "No contacts yet. Add someone with their full name and email, or their personal code.");
    EXPECT_EQ(page->requestsText(), "");
    EXPECT_TRUE(page->profile().isEmpty());

    seed({contact("a", "Ana", "ana@x.example", "connected", R"({"jobTitle":"Surveyor"})"),
          contact("b", "Ben", "ben@x.example"), contact("c", "Cara", "cara@x.example"),
          contact("p", "Pat", "pat@x.example", "pending")},
         {}, R"({"b":[{"id":"m1","sender":"Ben","body":"See you at nine","sentAt":"2026-01-05T09:00:00Z"}]})",
         R"([{"id":"r1","senderName":"Zoe"}])");
    EXPECT_EQ(page->footerText(), "1–4 of 4 people");
    // A row's detail is the first thing available: the job title, then the last message, then a
    // text for the status. Ana has a title, Ben only a message, and Cara and Pat neither.
    EXPECT_EQ(detail("a"), "Surveyor");
    EXPECT_EQ(detail("b"), "See you at nine");
    EXPECT_EQ(detail("c"), "Connected contact");
    EXPECT_EQ(detail("p"), "Invitation pending");
    EXPECT_EQ(page->requestsText(), "1 contact request");
    EXPECT_EQ(page->selectedContactId(), "a");

    page->setSearchText("cara");
    EXPECT_EQ(page->footerText(), "1–1 of 1 people");
    EXPECT_EQ(page->selectedContactId(), "a");  // hidden, not replaced
    EXPECT_TRUE(page->profile().isEmpty());
    page->setSearchText("");
    EXPECT_EQ(page->profile().value("id").toString(), "a");

    page->setSearchText("nobody");
    EXPECT_EQ(page->emptyText(), "No people match that search.");
    page->setSearchText("");
    page->setFilter("connected");
    EXPECT_EQ(page->visibleIds(), (QStringList{"a", "b", "c"}));
}

TEST_F(PeopleScreenState, ABlockedSelectionMovesAndRemovalSelectsTheFirstContactLeft) {
    seed({contact("a", "Ana", "ana@x.example"), contact("b", "Ben", "ben@x.example"),
          contact("c", "Cara", "cara@x.example")});
    open();
    page->selectContact("b");
    page->setTab("jobs");
    EXPECT_EQ(page->tab(), "jobs");
    seed({contact("a", "Ana", "ana@x.example"), contact("b", "Ben", "ben@x.example"),
          contact("c", "Cara", "cara@x.example")},
         {"b"});
    EXPECT_EQ(page->selectedContactId(), "a");
    EXPECT_EQ(page->visibleIds(), (QStringList{"a", "c"}));

    // The first contact left is blocked: the next build moves on to the first listed one.
    seed({contact("a", "Ana", "ana@x.example"), contact("b", "Ben", "ben@x.example"),
          contact("c", "Cara", "cara@x.example")},
         {"b"});
    // Removal first picks b, the first contact left, although it is blocked; the rebuild then
    // settles on c.
    page->removeContact("a");
    EXPECT_EQ(page->selectedContactId(), "c");

    page->renameContact("c", " C ");
    page->renameContact("c", "  Cara Lee  ");
    EXPECT_EQ(state.contactsState().contacts().last().peerName, "Cara Lee");
}

TEST_F(PeopleScreenState, RefreshRunsOnceAtStartNeverOverlapsAndTicks) {
    // Must be set before open(), because the first refresh starts inside it and would otherwise be
    // over before the overlap is tested.
    holding = true;
    open();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(page->refreshing());
    EXPECT_TRUE(page->refreshTimer().isActive());
    EXPECT_EQ(page->refreshTimer().interval(), 30'000);
    page->refreshNow();
    page->refreshNow();  // what a tick runs
    EXPECT_EQ(runs, 1);
    holding = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->refreshing(); }, 2000));
    page->refreshNow();
    EXPECT_EQ(runs, 2);

    // A failing step is dropped and clears the flag.
    page->setRefreshServices({[]() -> QCoro::Task<void> {
                                  // The co_return is never reached, but it makes the lambda a
                                  // coroutine, so the exception is raised through the task as a
                                  // failing service call would raise it.
                                  throw std::runtime_error("offline");
                                  co_return;
                              },
                              {}});
    // An earlier run must be over first. refreshNow ignores calls during a run, so the failing
    // step might otherwise not be tried at all.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->refreshing(); }, 2000));
    page->refreshNow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->refreshing(); }, 2000));
}

TEST_F(PeopleScreenState, ProfileOfAPendingContactAndItsTabsData) {
    // The profile has jobs but no version, so the e-mail still falls back to the contact's
    // address. Of the three jobs only the first two are listed, and the empty one gets the texts
    // "Job" and "Open".
    seed({contact("p", "Pat Quinn", "pat@x.example", "pending",
                  R"({"jobs":[{"title":"Roof check"},{},{"title":"Third"}]})")});
    open();
    const QVariantMap profile = page->profile();
    EXPECT_EQ(profile.value("roleLine").toString(), "Invitation pending");
    EXPECT_EQ(profile.value("statusText").toString(), "Invitation pending");
    EXPECT_FALSE(profile.value("connected").toBool());
    const RowModel& details = *page->profileDetails();
    // icon, label, value
    EXPECT_EQ(details.value(0, RowModel::FirstRole + 2).toString(), "pat@x.example");
    // Each detail carries the icon of what it is, one the icon set draws.
    QStringList icons;
    for (int row = 0; row < details.count(); ++row)
        icons << details.value(row, RowModel::FirstRole).toString();
    EXPECT_EQ(icons, (QStringList{"mail", "phone", "place", "clock"}));
    // title, detail, due
    const RowModel& recent = *page->recentJobs();
    ASSERT_EQ(recent.count(), 2);
    EXPECT_EQ(recent.value(0, RowModel::FirstRole).toString(), "Roof check");
    EXPECT_EQ(recent.value(1, RowModel::FirstRole).toString(), "Job");
    EXPECT_EQ(recent.value(1, RowModel::FirstRole + 1).toString(), "Open");
    // Jobs named in the peer's profile feed the recent list only; this tab lists jobs from the
    // workspace, and none are seeded.
    EXPECT_EQ(page->profileJobs()->count(), 0);
    const QVariantMap aside = profile.value("aside").toMap();
    EXPECT_EQ(aside.value("availability").toString(), "Unavailable");
    EXPECT_EQ(aside.value("availabilityDetail").toString(), "Invitation pending");
}

}  // namespace
