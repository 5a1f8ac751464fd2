// Every page follows the one text scale: with the platform's text enlarged, each text that a
// page shows grows with it, except the letters the design keeps at a fixed size (initials in
// avatars, badges, document marks).

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPointer>
#include <QQuickItem>

#include "shell/pellivane_app_model.h"
#include "shell/pellivane_shell_state.h"
#include "shell/theme.h"
#include "shell/workspace_pages.h"
#include "contacts/contacts_screen_state.h"
#include "teams/teams_screen_state.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

// Components whose letters keep their size whatever the text scale.
bool fixedBySize(const QQuickItem* item) {
    // The walk goes up the QObject parents, starting with the item itself, so a text nested
    // several levels inside an avatar or badge counts as fixed too. Class names are matched by
    // substring, because a type defined in QML gets a generated suffix in its class name; "Badge"
    // therefore covers every type with that word in its name.
    for (const QObject* o = item; o; o = o->parent()) {
        const QString type = QString::fromLatin1(o->metaObject()->className());
        for (const char* kept : {"Avatar", "Badge", "DocumentIcon", "BrandMark", "VimraNavigationMark",
                                 "WipBadge", "UnreadBadge", "WorkspaceIcon"})
            if (type.startsWith(QLatin1String(kept)) || type.contains(QLatin1String(kept))) return true;
    }
    return false;
}

// One text as measured at the normal scale. The QPointer turns null if the item is destroyed when
// the layout reacts to the larger scale, so the later comparison can skip it.
struct Shown {
    QPointer<QQuickItem> item;
    double size;
};

// Answers in pixels whichever unit the font was set in. QFont::pixelSize() is -1 for a font sized
// in points, and QFontInfo then gives the size actually used.
double sizeOf(QQuickItem* text) {
    const QFont font = text->property("font").value<QFont>();
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// The first object of type T held by an item shown under `from`.
template <typename T>
T* heldBy(QQuickItem* from) {
    // Only direct QObject children are searched here; the descent goes through childItems(), the
    // visual tree, whose parents can differ from the QObject ones. The search is depth first and
    // gives null when nothing matches.
    if (T* here = from->findChild<T*>(QString(), Qt::FindDirectChildrenOnly)) return here;
    for (QQuickItem* child : from->childItems())
        if (T* hit = heldBy<T>(child)) return hit;
    return nullptr;
}

void collect(QQuickItem* from, QList<Shown>& out) {
    // Opacity is not inherited in the item's own value, so the walk stops at a transparent
    // ancestor and leaves out everything below it.
    if (!from->isVisible() || from->opacity() == 0) return;
    // Blank texts are skipped, as they show nothing that could grow. Input fields are not
    // QQuickText and are not measured.
    if (from->inherits("QQuickText") && !from->property("text").toString().trimmed().isEmpty() &&
        !fixedBySize(from))
        out.append({from, sizeOf(from)});
    for (QQuickItem* child : from->childItems()) collect(child, out);
}

TEST(TextScale, EveryPageGrowsWithThePlatformsTextScale) {
    QmlHarness qml;
    // The model takes the state in its constructor, so the state is parented to it afterwards. The
    // model gets its own parent once the root item exists.
    auto* model = new PellivaneAppModel(new PellivaneState);
    model->state()->setParent(model);
    brelt::test::await(model->state()->initialise());
    // The signed-in state is set directly, so the main window appears without a sign-in.
    StateSeed::setAuthenticated(*model->state(), true);
    StateSeed::setProfile(*model->state(), QStringLiteral("Morgan Reyes"),
                          QStringLiteral("morgan@northfield.example"));
    JobItem job;
    job.id = QStringLiteral("job-1700000000000000");
    job.title = QStringLiteral("Fire door inspection");
    job.status = QStringLiteral("active");
    job.origin = QStringLiteral("personal");
    job.createdAt = job.updatedAt = RecordTime::now();
    ScheduleBlock session;
    session.id = QStringLiteral("session-1");
    session.title = QStringLiteral("Toolbox talk");
    session.date = RecordTime::now();
    // 660 minutes after midnight is 11 × 60, or 11:00 AM, the label that the time column check at
    // the end measures.
    session.startMinutes = 660;
    session.durationMinutes = 60;
    // A team with people, a job and a chat, and a connected contact: their pages show the most
    // kinds of text.
    TeamSpace crew;
    crew.id = QStringLiteral("crew");
    crew.name = QStringLiteral("Harbour Crew");
    crew.description = QStringLiteral("Quay works");
    crew.ownerEmail = QStringLiteral("morgan@northfield.example");
    crew.members = {TeamMember{.id = QStringLiteral("m1"),
                               .name = QStringLiteral("Morgan Reyes"),
                               .email = QStringLiteral("morgan@northfield.example"),
                               .role = QStringLiteral("Owner")},
                    TeamMember{.id = QStringLiteral("m2"),
                               .name = QStringLiteral("Ana Ruiz"),
                               .email = QStringLiteral("ana@northfield.example")}};
    // The copy keeps the timestamps of the personal job; the id, origin and team id must differ so
    // that it stands as the team's own record.
    JobItem teamJob = job;
    teamJob.id = QStringLiteral("team-job-1");
    teamJob.title = QStringLiteral("Crane lift plan");
    teamJob.origin = QStringLiteral("team");
    teamJob.status = QStringLiteral("ready");
    teamJob.teamId = crew.id;
    crew.jobs = {teamJob};
    TeamMessage said;
    said.id = QStringLiteral("msg-1");
    said.channelId = QStringLiteral("general");
    said.body = QStringLiteral("Seal for D1 ordered, fitting tomorrow.");
    said.senderEmail = QStringLiteral("ana@northfield.example");
    said.sender = QStringLiteral("Ana Ruiz");
    said.sentAt = RecordTime::now();
    crew.messages = {said};
    ContactChannel contact;
    contact.id = QStringLiteral("contact-1");
    contact.token = QStringLiteral("owner-token");
    contact.memberToken = QStringLiteral("member-token");
    contact.role = QStringLiteral("owner");
    contact.peerName = QStringLiteral("Marek Lind");
    contact.peerEmail = QStringLiteral("marek@example.com");
    contact.status = QStringLiteral("connected");
    contact.invitedEmail = contact.peerEmail;
    // All records are in the state before the root item is created, so the pages are built with
    // content.
    StateSeed::load(*model->state(), {{"jobs", seedRecords(QList<JobItem>{job})},
                                      {"sessions", seedRecords(QList<ScheduleBlock>{session})},
                                      {"teams", seedRecords(QList<TeamSpace>{crew})},
                                      {"contacts", seedRecords(QList<ContactChannel>{contact})},
                                      {"reduceMotion", true}});
    auto* root = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("PellivaneApp"), {{"app", QVariant::fromValue(model)}}));
    ASSERT_NE(root, nullptr);
    // From here the root owns the model, and through it the state, so both live as long as the
    // items bound to them.
    model->setParent(root);
    // The singleton comes from the engine that runs the pages, so a scale set on it reaches their
    // bindings.
    auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    ViewWindow view(root, 1600, 1000);
    BRELT_WAIT_UNTIL(view.find(QStringLiteral("pellivaneShell")));

    // Each text shown on the page at the normal size grows when the text is enlarged.
    const auto expectEveryTextGrows = [&](QQuickItem* slot) {
        theme->setPlatformTextScale(1.0);
        view.waitForFrame();
        QList<Shown> texts;
        collect(slot, texts);
        // Without this a page that shows no text would pass with nothing compared. The assertion
        // leaves only the lambda, so the remaining pages are still tested.
        ASSERT_FALSE(texts.isEmpty());
        theme->setPlatformTextScale(1.5);
        view.waitForFrame();
        QStringList fixed;
        // The limit of 1.3 lies below the scale of 1.5 to leave room for rounding: a 10 px text
        // should reach about 15 px and fails under 13 px. Texts that vanish or hide at the larger
        // scale are passed over.
        for (const Shown& t : texts)
            if (t.item && t.item->isVisible() && sizeOf(t.item) < t.size * 1.3)
                fixed << QStringLiteral("\"%1\" (%2)")
                             .arg(t.item->property("text").toString().left(30),
                                  QString::fromLatin1(t.item->parent()->metaObject()->className()));
        EXPECT_TRUE(fixed.isEmpty()) << fixed.size() << " texts of " << texts.size()
                                     << " kept their size: " << fixed.mid(0, 12).join(", ").toStdString();
        theme->setPlatformTextScale(1.0);
    };
    const auto pageSlot = [&](WorkspacePage::Page page) {
        return view.need(QStringLiteral("workspace-page-%1").arg(static_cast<int>(page)));
    };
    const WorkspacePage::Page pages[] = {
        WorkspacePage::Dashboard, WorkspacePage::Schedules, WorkspacePage::Jobs,    WorkspacePage::Templates,
        WorkspacePage::People,    WorkspacePage::Teams,     WorkspacePage::Reports, WorkspacePage::Inbox,
        WorkspacePage::Library,   WorkspacePage::Training};
    for (const WorkspacePage::Page page : pages) {
        SCOPED_TRACE(static_cast<int>(page));
        model->shellState()->navigateTo(page);
        expectEveryTextGrows(pageSlot(page));
    }

    // A contact's details, and every tab of a team.
    model->shellState()->navigateTo(WorkspacePage::People);
    ContactsScreenState* contacts = nullptr;
    // The assignment inside the condition is intended: the search is repeated until the page has
    // created its state object, and the pointer is then kept.
    BRELT_WAIT_UNTIL((contacts = heldBy<ContactsScreenState>(root)));
    contacts->selectContact(contact.id);
    view.need(QStringLiteral("contactInfo-Email"));
    {
        SCOPED_TRACE("contact");
        expectEveryTextGrows(pageSlot(WorkspacePage::People));
    }
    model->shellState()->navigateTo(WorkspacePage::Teams);
    TeamsScreenState* teams = nullptr;
    BRELT_WAIT_UNTIL((teams = heldBy<TeamsScreenState>(root)));
    for (const int tab : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(tab);
        teams->openTeam(crew.id, tab);
        view.need(QStringLiteral("team-tab-content-%1").arg(tab));
        // The seeded message must be present before measuring, or the tab could be checked without
        // any message text.
        if (tab == 4) view.need(QStringLiteral("team-message-msg-1"));
        expectEveryTextGrows(pageSlot(WorkspacePage::Teams));
    }

    // The dashboard's time column widens with the text: "11:00 AM" stays clear of the dot.
    model->shellState()->navigateTo(WorkspacePage::Dashboard);
    for (const double scale : {1.0, 1.5, 2.2}) {
        SCOPED_TRACE(scale);
        theme->setPlatformTextScale(scale);
        QQuickItem* times = view.need(QStringLiteral("dashboardSessionTimes-session-1"));
        QQuickItem* dot = view.need(QStringLiteral("dashboardSessionDot-session-1"));
        view.waitForFrame();
        double widest = 0;
        // The implicit width is what the label needs for its full text, even where the column
        // gives it less, so a column that is too narrow shows up.
        for (QQuickItem* label : times->childItems()) widest = std::max(widest, label->implicitWidth());
        // Both edges are compared in scene coordinates. With the column at x = 40 and a widest
        // label of 70, the dot must start at 110 or further right.
        const double timesRight = times->mapToScene(QPointF(widest, 0)).x();
        EXPECT_LE(timesRight, dot->mapToScene(QPointF(0, 0)).x());
    }
    theme->setPlatformTextScale(1.0);
}

}  // namespace
