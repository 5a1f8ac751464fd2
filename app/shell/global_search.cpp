/*
 * Turns a typed query into one sorted list of results, or into the fixed quick actions when the
 * query is blank. The query is trimmed and lower-cased once, then looked for as a substring in the
 * joined fields of each record, through one Haystack shared by every loop. A result carries
 * positions into the source lists rather than copies of records (people excepted), so it holds
 * only while those lists stay unchanged. Jobs and people are merged by key before they are
 * matched, and a last pass orders everything by group and title. The page methods map a chosen
 * result's action to a page number, with -1 for none.
 */
#include "shell/global_search.h"

#include "shell/page_labels.h"

#include <QHash>

#include <algorithm>

using namespace pagelabels;

namespace {

// The index fields keep their defaults, because a quick action refers to no record.
GlobalSearchItem quick(const char* title, const char* subtitle, const char* icon, GlobalSearchAction action) {
    GlobalSearchItem item;
    item.title = QString::fromUtf8(title);
    item.subtitle = QString::fromUtf8(subtitle);
    item.group = QStringLiteral("Quick actions");
    item.icon = QString::fromUtf8(icon);
    item.action = action;
    return item;
}

// The comparison is case-sensitive, and a status other than these two, the empty one included,
// falls through to the last label.
QString statusLabel(const QString& status) {
    if (status == QLatin1String("active")) return QStringLiteral("In progress");
    if (status == QLatin1String("archived")) return QStringLiteral("Completed");
    return QStringLiteral("Ready to begin");
}

// Joins the fields with single spaces and lower-cases the result into a reused buffer, so
// a query can match across the boundary of two fields.
class Haystack {
public:
    // The separator depends on first_ and not on the text, so an empty field still takes its
    // place: "a", "" and "b" give "a", two spaces, "b".
    Haystack& add(const QString& field) {
        if (!first_) text_ += QLatin1Char(' ');
        first_ = false;
        text_ += field;
        return *this;
    }
    // Ends one record: the buffer is emptied whether or not it matched, ready for the next add.
    // Each chain of adds must therefore finish here, or its fields would run into the next
    // record's. Only the text is lower-cased, so the needle must arrive in lower case already.
    bool matches(const QString& needle) {
        const bool hit = text_.toLower().contains(needle);
        text_.clear();
        first_ = true;
        return hit;
    }

private:
    QString text_;
    bool first_ = true;
};

// Falls back to "Contact" when the profile has no job title or holds something other than a string
// there. An empty string is returned as it is.
QString contactRole(const ContactChannel& contact) {
    const auto it = contact.peerProfile.find("jobTitle");
    if (it == contact.peerProfile.end() || !it->value().is_string()) return QStringLiteral("Contact");
    const auto& text = it->value().get_string();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// No action has a page both here and in pageAfterPause, so at most one of the two returns
// something other than -1. File results get -1 from both.
int GlobalSearchItem::pageNow() const {
    switch (action) {
    case GlobalSearchAction::openAssistant: return 4;
    case GlobalSearchAction::openTeams:
    case GlobalSearchAction::team: return 6;
    case GlobalSearchAction::job: return 2;
    case GlobalSearchAction::template_: return 3;
    case GlobalSearchAction::person: return 5;
    default: return -1;
    }
}

// Covers the actions that pageNow leaves at -1 but that still lead to a page. Creating a Job ends
// on page 2, the same page pageNow gives for an existing one.
int GlobalSearchItem::pageAfterPause() const {
    switch (action) {
    case GlobalSearchAction::addSession:
    case GlobalSearchAction::session: return 1;
    case GlobalSearchAction::createJob: return 2;
    case GlobalSearchAction::buildTemplate: return 3;
    default: return -1;
    }
}

// Written as a list of exceptions, so an action added later counts as opening after the pause
// unless it is named here. Job, template and person results have a page in pageNow and are true
// here as well.
bool GlobalSearchItem::opensAfterPause() const {
    return action != GlobalSearchAction::openAssistant && action != GlobalSearchAction::openTeams &&
           action != GlobalSearchAction::team;
}

// The order written here is the order returned, since these items bypass the sort in
// globalSearchResults.
QList<GlobalSearchItem> globalSearchQuickActions() {
    return {quick("Add a schedule block", "Set a time, location and visibility", "alarm-add",
                  GlobalSearchAction::addSession),
            quick("Create a Job", "Start with a blank Job or attach templates", "briefcase",
                  GlobalSearchAction::createJob),
            quick("Build a template", "Create reusable fields, sections and tables", "dashboard-custom",
                  GlobalSearchAction::buildTemplate),
            quick("Ask Brelt Assistant", "Talk through your day or update your plan", "sparkle",
                  GlobalSearchAction::openAssistant),
            quick("Open My Team", "Team Jobs, files, people and conversation", "group", GlobalSearchAction::openTeams)};
}

// A file without an update time is given the caller's now. The folder link and the tags are not
// carried over, and the collection is the same for every team file.
LibraryItem libraryItemFromTeamFile(const TeamFile& file, const RecordTime& now) {
    LibraryItem item;
    item.id = file.id;
    item.name = file.name;
    item.kind = file.kind;
    item.path = file.path;
    item.size = file.size;
    item.contentType = file.contentType;
    item.addedAt = file.updatedAt.value_or(now);
    item.owner = file.addedBy;
    item.collection = QStringLiteral("mine");
    item.lastActivity = QString();
    return item;
}

QList<GlobalSearchItem> globalSearchResults(const QString& query, const GlobalSearchSources& src) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return globalSearchQuickActions();

    // Results are gathered source by source in whatever order is handy; the sort at the end
    // decides the final order.
    QList<GlobalSearchItem> results;
    Haystack hay;
    const QString dot = QStringLiteral(" · ");

    for (int i = 0; i < src.sessions.size(); ++i) {
        const ScheduleBlock& s = src.sessions[i];
        if (!hay.add(s.title).add(s.location).add(s.type).matches(q)) continue;
        GlobalSearchItem item;
        item.title = s.title;
        // A block without a location loses the separator too, so the subtitle does not end in a
        // stray dot.
        item.subtitle = dateLabel(s.date) + dot + formatMinutes(s.startMinutes) +
                        (s.location.isEmpty() ? QString() : dot + s.location);
        item.group = QStringLiteral("Schedules");
        item.icon = QStringLiteral("calendar");
        item.action = GlobalSearchAction::session;
        item.index = i;
        results << item;
    }

    // Personal jobs, then every team's jobs; a later copy of an id replaces an earlier one.
    struct JobRef {
        // Is -1 for a personal job; otherwise the position in src.teams. The index below counts
        // within that team's jobs or the personal ones.
        int team;
        int index;
    };
    // jobSlot maps an id to its position in jobOrder. With personal jobs A and B, and A again as
    // job 3 of team 0, jobOrder ends as {0, 3}, {-1, 1}: the team's copy takes over A's slot and B
    // stays where it was.
    QList<JobRef> jobOrder;
    QHash<QString, qsizetype> jobSlot;
    jobSlot.reserve(src.jobs.size());
    const auto addJob = [&](const QString& id, JobRef ref) {
        const auto it = jobSlot.constFind(id);
        if (it != jobSlot.cend()) {
            jobOrder[*it] = ref;
        } else {
            jobSlot.insert(id, jobOrder.size());
            jobOrder << ref;
        }
    };
    for (int i = 0; i < src.jobs.size(); ++i) addJob(src.jobs[i].id, {-1, i});
    for (int t = 0; t < src.teams.size(); ++t)
        for (int i = 0; i < src.teams[t].jobs.size(); ++i) addJob(src.teams[t].jobs[i].id, {t, i});
    // Matching waits until the merge is done, so a copy that was replaced can't produce a result
    // of its own.
    for (const JobRef& ref : jobOrder) {
        const JobItem& job = ref.team < 0 ? src.jobs[ref.index] : src.teams[ref.team].jobs[ref.index];
        // The job's own team name wins, even when it is empty; next comes the name of the team
        // that holds it. An empty name is shown as "Personal" below.
        const QString teamName = job.teamName ? *job.teamName : ref.team >= 0 ? src.teams[ref.team].name : QString();
        if (!hay.add(job.title).add(job.description).add(teamName).matches(q)) continue;
        GlobalSearchItem item;
        item.title = job.title;
        item.subtitle = statusLabel(job.status) + dot + (teamName.isEmpty() ? QStringLiteral("Personal") : teamName) +
                        QStringLiteral(" · Due ") + (job.dueDate ? dateLabel(*job.dueDate) : QStringLiteral("Not set")) +
                        (job.assigneeNames.isEmpty() ? QString() : dot + job.assigneeNames.join(QStringLiteral(", ")));
        item.group = QStringLiteral("Jobs");
        item.icon = QStringLiteral("briefcase");
        item.action = GlobalSearchAction::job;
        // Only meaningful together with teamIndex, which tells which job list it counts in.
        item.index = ref.index;
        item.teamIndex = ref.team;
        results << item;
    }

    // Reused for each template. The pointers lead into src.templates, which does not change during
    // the search.
    QList<const JobTemplateField*> fields;
    for (int i = 0; i < src.templates.size(); ++i) {
        const JobTemplate& t = src.templates[i];
        fields.clear();
        for (const JobTemplateSection& section : t.sections)
            for (const JobTemplateField& field : section.fields) appendAllFields(field, fields);
        // The field labels join the same text, so a template is found by the name of a field
        // inside it.
        hay.add(t.name).add(t.description);
        for (const JobTemplateField* field : fields) hay.add(field->label);
        if (!hay.matches(q)) continue;
        GlobalSearchItem item;
        item.title = t.name;
        item.subtitle = t.category + dot + QString::number(t.sections.size()) + QStringLiteral(" sections · ") +
                        QString::number(fields.size()) + QStringLiteral(" fields");
        item.group = QStringLiteral("Templates");
        item.icon = QStringLiteral("dashboard-custom");
        item.action = GlobalSearchAction::template_;
        item.index = i;
        results << item;
    }

    // Here the first item with an id wins, the reverse of the job merge. Folders go in as well,
    // because files look up their parent in this table.
    QHash<QString, const LibraryItem*> firstById;
    firstById.reserve(src.libraryItems.size());
    for (const LibraryItem& item : src.libraryItems)
        if (!firstById.contains(item.id)) firstById.insert(item.id, &item);
    for (int i = 0; i < src.libraryItems.size(); ++i) {
        const LibraryItem& file = src.libraryItems[i];
        if (file.kind == QLatin1String("folder")) continue;
        // An unknown parent id gives a null pointer, just as no parent does, and the subtitle then
        // says "All files".
        const LibraryItem* folder = file.parentId ? firstById.value(*file.parentId) : nullptr;
        const QString folderName = folder ? folder->name : QString();
        hay.add(file.name).add(file.owner);
        for (const QString& tag : file.tags) hay.add(tag);
        // Holds the place of the tags, so owner and folder of an untagged file stand two spaces
        // apart.
        if (file.tags.isEmpty()) hay.add(QString());
        if (!hay.add(folderName).matches(q)) continue;
        GlobalSearchItem item;
        item.title = file.name;
        item.subtitle = QStringLiteral("Library / ") + (folder ? folderName : QStringLiteral("All files")) + dot +
                        file.owner + dot + fileSize(file.size);
        item.group = QStringLiteral("Files");
        item.icon = fileIcon(file.name);
        item.action = GlobalSearchAction::libraryFile;
        item.index = i;
        item.previewTitle = file.name;
        results << item;
    }

    // People keyed by e-mail exactly as stored; team members replace contacts.
    QList<TeamMember> people;
    QHash<QString, qsizetype> personSlot;
    // Replaces the whole record but keeps its position. For somebody in two teams, the later
    // team's role and status are the ones searched and shown.
    const auto putPerson = [&](const TeamMember& person) {
        const auto it = personSlot.constFind(person.email);
        if (it != personSlot.cend()) {
            people[*it] = person;
        } else {
            personSlot.insert(person.email, people.size());
            people << person;
        }
    };
    // Contacts must go in before the teams, since the last record put under an e-mail is the one
    // that stays.
    for (const ContactChannel& contact : src.contacts) {
        TeamMember person;
        person.id = contact.id;
        person.name = contact.peerName;
        person.email = contact.peerEmail;
        person.role = contactRole(contact);
        person.status = contact.status;
        putPerson(person);
    }

    for (int t = 0; t < src.teams.size(); ++t) {
        const TeamSpace& team = src.teams[t];
        if (hay.add(team.name).add(team.description).matches(q)) {
            GlobalSearchItem item;
            item.title = team.name;
            item.subtitle = QString::number(team.members.size()) + QStringLiteral(" people · ") +
                            QString::number(team.jobs.size()) + QStringLiteral(" Team Jobs");
            item.group = QStringLiteral("Teams");
            item.icon = QStringLiteral("group");
            item.action = GlobalSearchAction::team;
            item.teamIndex = t;
            results << item;
        }
        // Runs whether or not the team itself matched, because a member can match alone. The
        // user's own entry is left out by e-mail.
        for (const TeamMember& member : team.members)
            if (member.email != src.profile.email) putPerson(member);
        for (int f = 0; f < team.files.size(); ++f) {
            const TeamFile& file = team.files[f];
            if (file.kind == QLatin1String("folder")) continue;
            if (!hay.add(file.name).add(file.addedBy).add(team.name).matches(q)) continue;
            GlobalSearchItem item;
            item.title = file.name;
            item.subtitle = team.name + dot + fileSize(file.size);
            item.group = QStringLiteral("Files");
            item.icon = fileIcon(file.name);
            item.action = GlobalSearchAction::teamFile;
            item.index = f;
            item.teamIndex = t;
            item.previewTitle = file.name;
            item.previewSubtitle = team.name;
            results << item;
        }
    }

    // Comes after the team loop, when no record can be replaced any more.
    for (const TeamMember& person : people) {
        if (!hay.add(person.name).add(person.email).add(person.role).matches(q)) continue;
        GlobalSearchItem item;
        item.title = person.name;
        item.subtitle = person.email + dot + person.role + dot + person.status;
        item.group = QStringLiteral("People");
        item.icon = QStringLiteral("person");
        item.action = GlobalSearchAction::person;
        // People come from a merged list that is gone after the return, so the result carries the
        // record itself instead of an index.
        item.person = person;
        results << item;
    }

    // Sorting small keys keeps the large result items still and lower-cases each title once
    // instead of at every comparison.
    struct Key {
        qsizetype group;
        QString title;
        qsizetype index;
    };
    QList<Key> keys;
    keys.reserve(results.size());
    // A group missing from kGlobalSearchGroups would get -1 and sort ahead of all the others.
    for (qsizetype i = 0; i < results.size(); ++i)
        keys.push_back({kGlobalSearchGroups.indexOf(results[i].group), results[i].title.toLower(), i});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.group != b.group) return a.group < b.group;
        return a.title < b.title;
    });
    QList<GlobalSearchItem> sorted;
    sorted.reserve(results.size());
    // Each index occurs in exactly one key, so no result is moved from twice.
    for (const Key& key : keys) sorted << std::move(results[key.index]);
    return sorted;
}

// Trims the query as globalSearchResults does, so heading and list agree on what counts as blank.
// Counts of 0 and 2 take the plural, 1 the singular.
QString globalSearchCaption(const QString& query, qsizetype resultCount) {
    if (query.trimmed().isEmpty()) return QStringLiteral("QUICK ACTIONS");
    return QString::number(resultCount) + (resultCount == 1 ? QStringLiteral(" RESULT") : QStringLiteral(" RESULTS"));
}
