/*
 * Turns the shared contacts, requests, jobs and teams into the row models and the profile map of
 * the contacts page. Any change of state, search, filter, tab or selection leads to build(), which
 * filters the contacts, settles the selection, fills the directory and requests, and then fills or
 * clears the profile lists. The free functions ahead of the class hold the rules and work only on
 * what they are given, apart from the local time, which reads contactClock. Answering a request
 * and the timed refresh run as coroutines that hold guarded pointers, because the page may be
 * destroyed while they wait.
 */
#include "contacts/contacts_screen_state.h"

#include "records/account_key.h"
#include "contacts/contact_invitations.h"
#include "contacts/contact_request_message.h"
#include "contacts/contact_sync.h"
#include "contacts/contacts_state.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "state/app_state.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include <cmath>
#include <exception>

namespace {

const QString kAll = QStringLiteral("all");
const QString kConnected = QStringLiteral("connected");

// Covers the space and the run from tab to carriage return, U+0009 to U+000D.
bool isAsciiBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Whether `text`, trimmed and lower-cased, is `lowered`. The e-mails compared per job are
// almost always ASCII, where this builds no copy; anything else takes the full rule.
bool trimsAndLowersTo(QStringView text, QStringView lowered) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isAsciiBlank(text[begin].unicode())) ++begin;
    while (end > begin && isAsciiBlank(text[end - 1].unicode())) --end;
    const auto full = [&] { return text.trimmed().toString().toLower() == lowered; };
    // A character past ASCII at either end may be a blank of its own.
    if (begin < end && (text[begin].unicode() >= 0x80 || text[end - 1].unicode() >= 0x80)) return full();
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text[i].unicode();
        // Lower-casing beyond ASCII can change a text's length, so comparing place by place no
        // longer holds and the whole text is redone by the full rule.
        if (c >= 0x80) return full();
        // ASCII lower-cases in place, so a difference in an ASCII prefix is final.
        const qsizetype at = i - begin;
        if (at >= lowered.size() || (c >= u'A' && c <= u'Z' ? c + 32 : c) != lowered[at].unicode())
            return false;
    }
    // The loop proves only that the text is a prefix: "ann" against "anna" passes it and fails
    // here, as 3 is not 4. A blank text matches only an empty one.
    return end - begin == lowered.size();
}

// A profile value as trimmed text; empty when missing or null.
QString profileText(const boost::json::object& profile, std::string_view key) {
    // Values that aren't strings go through textFormOf instead of being dropped, so a peer's
    // profile may hold another JSON type without breaking the page.
    const boost::json::value* v = json_read::present(profile, key);
    if (!v) return {};
    if (v->is_string()) return json_read::toQString(v->get_string()).trimmed();
    return json_read::textFormOf(*v).trimmed();
}

bool isConnected(const ContactChannel& contact) { return contact.status == kConnected; }

QString monthName(int month, bool whole) {
    static const char* const names[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
    // The month is clamped before indexing, so 0 reads as January and 13 as December rather than
    // running outside the table. The short form is the first three letters, "Sep" for September.
    const QString name = QString::fromLatin1(names[qBound(1, month, 12) - 1]);
    return whole ? name : name.left(3);
}

QString jobStatusText(const QString& status) { return jobStatusLabel(jobStatusOf(status)); }

// title, detail, due
RowModel::Row overviewJob(const JobItem& job) {
    return {job.id,
            {job.title,
             jobStatusText(job.status) + QStringLiteral("  ·  ") +
                 (job.teamName && !job.teamName->isEmpty() ? *job.teamName : QStringLiteral("Shared work")),
             job.dueDate ? contactDate(*job.dueDate) : QString()}};
}

// title, due, status
RowModel::Row jobRow(const JobItem& job) {
    return {
        job.id,
        {job.title,
         job.dueDate ? QStringLiteral("Due ") + contactLongDate(*job.dueDate) : QStringLiteral("No deadline"),
         QString(job.status).replace(u'_', u' ')}};
}

QString errorSentence(const std::exception& error) {
    // A BreltError carries its own sentence for the user; any other exception has only what() to
    // show.
    if (const auto* breltError = dynamic_cast<const BreltError*>(&error)) return breltError->message();
    return QString::fromUtf8(error.what());
}

}  // namespace

// ---- Rules -------------------------------------------------------------------------------

QList<const ContactChannel*> visibleContacts(const QList<ContactChannel>& contacts,
                                             const QStringList& blocked, const QString& filter,
                                             const QString& search) {
    // The result points into the given list and stays valid only while that list is neither
    // changed nor destroyed. A contact passes if the query occurs in its name, e-mail or company;
    // a blank query passes all that the block list and filter leave.
    const QString query = search.trimmed().toLower();
    const bool connectedOnly = filter == kConnected;
    QList<const ContactChannel*> out;
    for (const ContactChannel& contact : contacts) {
        if (blocked.contains(contact.id)) continue;
        if (connectedOnly && !isConnected(contact)) continue;
        if (!query.isEmpty() && !contact.peerName.contains(query, Qt::CaseInsensitive) &&
            !contact.peerEmail.contains(query, Qt::CaseInsensitive) &&
            !profileText(contact.peerProfile, "company").contains(query, Qt::CaseInsensitive))
            continue;
        out.append(&contact);
    }
    return out;
}

std::optional<QString> settledContactSelection(const std::optional<QString>& selected,
                                               const QStringList& blocked, const QStringList& visibleIds) {
    // A selection that the search merely hides is kept, so it returns when the search is cleared.
    // Only a missing or blocked selection moves, to the first visible id; with nothing visible it
    // stays as it was.
    if ((!selected || blocked.contains(*selected)) && !visibleIds.isEmpty()) return visibleIds.first();
    return selected;
}

QString contactProfileValue(const ContactChannel& contact, const QString& key, const QString& fallback) {
    const QString value = profileText(contact.peerProfile, key.toStdString());
    if (!value.isEmpty()) return value;
    // A "version" key means the contact published a profile, so an empty value there was held back
    // and must not be replaced by the fallback. Only a profile without that key lets the e-mail
    // known from the contact show through.
    if (!contact.peerProfile.contains("version") && !fallback.isEmpty()) return fallback;
    return QStringLiteral("Not shared");
}

QString contactLocalTime(const boost::json::object& profile) {
    const boost::json::value* offsetValue = json_read::present(profile, "utcOffsetMinutes");
    if (!offsetValue || !offsetValue->is_number()) return QStringLiteral("Not shared");
    // The JSON library keeps a number as signed, unsigned or floating point, and each getter suits
    // only its own kind, so all three are brought to a double before the range check.
    double raw = 0;
    if (offsetValue->is_int64())
        raw = static_cast<double>(offsetValue->get_int64());
    else if (offsetValue->is_uint64())
        raw = static_cast<double>(offsetValue->get_uint64());
    else
        raw = offsetValue->get_double();
    // Past a day either way no zone exists; such a value is as good as missing.
    if (!std::isfinite(raw) || std::abs(raw) > 24 * 60) return QStringLiteral("Not shared");
    // An offset of 330.9 becomes 330; with the clock at 12:00 UTC, 330 * 60 = 19800 seconds are
    // added and the page shows 17:30.
    const qint64 offset = static_cast<qint64>(std::trunc(raw));
    const QDateTime local = contactClock().toUTC().addSecs(offset * 60);
    QString label = profileText(profile, "timeZone");
    // The zone's name is swapped for the abbreviation that fits the offset sent: 60 minutes gives
    // BST and any other value GMT.
    if (label == QLatin1String("Europe/London"))
        label = offset == 60 ? QStringLiteral("BST") : QStringLiteral("GMT");
    const QString time = local.toString(QStringLiteral("HH:mm"));
    return label.isEmpty() ? time : time + QStringLiteral(" (") + label + u')';
}

QList<const TeamSpace*> sharedTeamsOf(const ContactChannel& contact, const QList<TeamSpace>& teams) {
    // Without an e-mail the answer is no teams; otherwise an empty address would match each member
    // whose e-mail is also empty.
    const QString email = contact.peerEmail.toLower();
    QList<const TeamSpace*> out;
    if (email.isEmpty()) return out;
    for (const TeamSpace& team : teams)
        for (const TeamMember& member : team.members)
            if (member.email.toLower() == email) {
                out.append(&team);
                break;
            }
    return out;
}

QList<const JobItem*> contactJobsOf(const ContactChannel& contact, const QList<JobItem>& jobs,
                                    const QList<TeamSpace>& teams) {
    const QString email = accountKey(contact.peerEmail);
    QSet<QString> sharedTeamIds;
    for (const TeamSpace* team : sharedTeamsOf(contact, teams)) sharedTeamIds.insert(team->id);

    // The total is an upper bound, since a job may be both in the general list and in a team's.
    // Reserving it keeps both containers from growing during the gathering.
    qsizetype total = jobs.size();
    for (const TeamSpace& team : teams) total += team.jobs.size();
    // Keyed by views of the ids in the lists themselves, which outlive this call: one hash
    // and one probe per copy, and no string copied into the table. A place is stored plus
    // one, so a new key's zero tells it apart.
    QList<const JobItem*> candidates;
    QHash<QStringView, qsizetype> place;
    candidates.reserve(total);
    place.reserve(total);
    const auto gather = [&](const JobItem& job) {
        // Looking up a new id inserts a zero, which marks it as unseen. A later copy of the same
        // job replaces the earlier one at its old position: a list of A and B followed by a team's
        // B2 (same id as B) and C gives A, B2, C.
        qsizetype& at = place[QStringView(job.id)];
        if (at) {
            candidates[at - 1] = &job;
            return;
        }
        candidates.append(&job);
        at = candidates.size();
    };
    for (const JobItem& job : jobs) gather(job);
    for (const TeamSpace& team : teams)
        for (const JobItem& job : team.jobs) gather(job);

    const auto names = [&](QStringView value) { return trimsAndLowersTo(value, email); };
    QList<const JobItem*> out;
    for (const JobItem* job : candidates) {
        // Belonging to a shared team is enough on its own. Otherwise the contact has to be the
        // job's counterparty, creator or one of its assignees.
        bool mine = job->teamId && !job->teamId->isEmpty() && sharedTeamIds.contains(*job->teamId);
        // With no e-mail for the contact this test is skipped, as a blank address on a job would
        // otherwise count as a match.
        if (!mine && !email.isEmpty()) {
            mine = (job->counterpartyEmail && names(*job->counterpartyEmail)) ||
                   (job->createdByEmail && names(*job->createdByEmail));
            for (qsizetype i = 0; !mine && i < job->assigneeEmails.size(); ++i)
                mine = names(job->assigneeEmails[i]);
        }
        if (mine) out.append(job);
    }
    return out;
}

QString contactDate(const RecordTime& time, bool withYear) {
    // The stored time is moved to the local zone before its day is read, so a moment near midnight
    // UTC may show the neighbouring date.
    const RecordTime::Fields f = time.toLocal().fields();
    QString text = QString::number(f.day) + u' ' + monthName(f.month, false);
    if (withYear) text += u' ' + QString::number(f.year);
    return text;
}

QString contactLongDate(const RecordTime& time) {
    const RecordTime::Fields f = time.toLocal().fields();
    return QString::number(f.day) + u' ' + monthName(f.month, true) + u' ' + QString::number(f.year);
}

QString contactComposerHint(const QString& peerName) {
    // Only the part before the first space is used: "Ann Lee" gives "Message Ann…", and a name
    // without a space is used whole. Trimming first keeps a leading space from yielding an empty
    // name.
    const QString trimmed = peerName.trimmed();
    const qsizetype blank = trimmed.indexOf(u' ');
    return QStringLiteral("Message ") + (blank < 0 ? trimmed : trimmed.left(blank)) + QStringLiteral("…");
}

// ---- The page ----------------------------------------------------------------------------

ContactsScreenState::ContactsScreenState(QObject* parent)
    : StateFollower(Change::Contacts | Change::Inbox | Change::Jobs | Change::Teams | Change::Account,
                    parent),
      directory_({"name", "detail", "connected", "selected"}),
      requests_({"avatarName", "title", "email", "message", "error"}),
      profileDetails_({"icon", "label", "value"}),
      profileTeams_({"icon", "label"}),
      recentJobs_({"title", "detail", "due"}),
      activityMessages_({"sender", "message", "date"}),
      activityJobs_({"title", "due", "status"}),
      profileJobs_({"title", "due", "status"}),
      profileDocuments_({"title", "due", "status"}) {
    timer_.setInterval(kRefreshMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &ContactsScreenState::refreshNow);
    // The first state starts the page's own refresh: once at once, then on every tick.
    connect(this, &StateFollower::stateChanged, this, [this] {
        // stateChanged can arrive again later; a running timer shows that the refresh cycle has
        // begun and keeps it from being started twice.
        if (!state() || timer_.isActive()) return;
        refreshNow();
        timer_.start();
    });
}

void ContactsScreenState::setSearchText(const QString& text) {
    if (text == search_) return;
    search_ = text;
    build();
}

void ContactsScreenState::setFilter(const QString& filter) {
    // Any value other than "connected" falls back to "all", so the stored filter is one of the
    // two.
    const QString next = filter == kConnected ? kConnected : kAll;
    if (next == filter_) return;
    filter_ = next;
    build();
}

void ContactsScreenState::setTab(const QString& tab) {
    // An unknown tab name is ignored and the current tab stays.
    static const QStringList tabs = {"overview", "jobs", "documents", "activity"};
    if (!tabs.contains(tab) || tab == tab_) return;
    tab_ = tab;
    build();
}

void ContactsScreenState::selectContact(const QString& id) {
    // The id isn't checked here: build() settles it, and a profile appears only if the contact is
    // among the visible ones. Each selection starts again on the overview tab.
    selectedContactId_ = id;
    tab_ = QStringLiteral("overview");
    build();
}

QString ContactsScreenState::emptyText() const {
    // contactCount_ counts the stored contacts before blocking and filtering, so it tells an empty
    // search result from having no contacts.
    return contactCount_ > 0
               ? QStringLiteral("No people match that search.")
               : QStringLiteral(
                     "No contacts yet. Add someone with their full name and email, or their personal code.");
}

QString ContactsScreenState::footerText() const {
    const int n = visibleCount();
    if (n == 0) return QStringLiteral("No people");
    // Both places take the same number, so seven visible people read "1–7 of 7 people".
    return QStringLiteral("1–%1 of %1 people").arg(n);
}

QString ContactsScreenState::requestsText() const {
    if (requestCount_ == 0) return {};
    return QString::number(requestCount_) + QStringLiteral(" contact request") +
           (requestCount_ == 1 ? QString() : QStringLiteral("s"));
}

void ContactsScreenState::recompute(Change::Areas) { build(); }

// Names a request for the error table: its id, or "#" and its place when it has none, so the
// fourth request without an id is "#3". An empty key means there is no state or the index is out
// of range, which answerRequest relies on.
QString ContactsScreenState::requestKey(int index) const {
    const PellivaneState* s = state();
    if (!s || index < 0 || index >= s->inboxState().incomingContactRequests().size()) return {};
    const IncomingContactRequest& request = s->inboxState().incomingContactRequests()[index];
    return request.id.isEmpty() ? QStringLiteral("#") + QString::number(index) : request.id;
}

void ContactsScreenState::build() {
    const PellivaneState* s = state();
    if (!s) return;
    const QList<ContactChannel>& contacts = s->contactsState().contacts();
    const QStringList& blocked = s->contactsState().blockedContactIds();
    const QList<const ContactChannel*> visible = visibleContacts(contacts, blocked, filter_, search_);

    // The order matters: the visible ids are needed to settle the selection, and the settled
    // selection marks the selected row below.
    visibleIds_.clear();
    visibleIds_.reserve(visible.size());
    for (const ContactChannel* contact : visible) visibleIds_.append(contact->id);
    selectedContactId_ = settledContactSelection(selectedContactId_, blocked, visibleIds_);
    contactCount_ = static_cast<int>(contacts.size());

    const QMap<QString, QList<TeamMessage>>& threads = s->contactsState().directMessages();
    QList<RowModel::Row> rows;
    rows.reserve(visible.size());
    // Stays null when the selected contact is filtered out, which clears the profile further down
    // although the selection itself is kept.
    const ContactChannel* selected = nullptr;
    for (const ContactChannel* contact : visible) {
        QString detail;
        if (isConnected(*contact)) {
            // For a connected contact the line is the job title, else the last message, else a
            // fixed text. One that isn't connected shows as pending, whatever its profile holds.
            detail = profileText(contact->peerProfile, "jobTitle");
            if (detail.isEmpty()) {
                const auto thread = threads.constFind(contact->id);
                if (thread != threads.cend() && !thread->isEmpty()) detail = thread->last().body;
            }
            if (detail.isEmpty()) detail = QStringLiteral("Connected contact");
        } else {
            detail = QStringLiteral("Invitation pending");
        }
        const bool isSelected = selectedContactId_ && *selectedContactId_ == contact->id;
        if (isSelected) selected = contact;
        rows.append({contact->id, {contact->peerName, detail, isConnected(*contact), isSelected}});
    }
    directory_.setRows(std::move(rows));

    const QList<IncomingContactRequest>& incoming = s->inboxState().incomingContactRequests();
    requestCount_ = static_cast<int>(incoming.size());
    QList<RowModel::Row> requests;
    // Only errors whose request is still in the list are carried over, so the table doesn't grow
    // with requests that have gone.
    QHash<QString, QString> keptErrors;
    for (int i = 0; i < incoming.size(); ++i) {
        const boost::json::object& request = incoming[i].stored;
        const QString sender = profileText(request, "senderName");
        const QString key = requestKey(i);
        const QString error = requestErrors_.value(key);
        if (!error.isEmpty()) keptErrors.insert(key, error);
        // A request is answered by its place in the list, so its row is known by it too.
        requests.append({QString::number(i),
                         {sender.isEmpty() ? QStringLiteral("Contact") : sender,
                          sender.isEmpty() ? QStringLiteral("Brelt user") : sender,
                          profileText(request, "senderEmail"), contactRequestMessageFrom(request), error}});
    }
    requests_.setRows(std::move(requests));
    requestErrors_ = std::move(keptErrors);

    if (selected) {
        profile_ = buildProfile(*selected);
    } else {
        // The lists are separate models, so emptying the map alone would leave the previous
        // contact's rows on show.
        profile_.clear();
        clearProfileLists();
    }
    emit changed();
}

void ContactsScreenState::clearProfileLists() {
    for (RowModel* list : {&profileDetails_, &profileTeams_, &recentJobs_, &activityMessages_, &activityJobs_,
                           &profileJobs_, &profileDocuments_})
        list->setRows({});
}

// Works in two ways at once: it fills the profile's row models as it goes and returns the single
// values as a map. The caller must therefore pass a contact from the current state, which is read
// again here.
QVariantMap ContactsScreenState::buildProfile(const ContactChannel& contact) {
    const PellivaneState* s = state();
    const bool connected = isConnected(contact);
    const QList<const TeamSpace*> shared = sharedTeamsOf(contact, s->teams());
    // Derived once here and handed to every tab.
    const QList<const JobItem*> jobs = contactJobsOf(contact, s->jobs(), s->teams());

    QStringList role;
    for (const char* key : {"jobTitle", "company"})
        if (const QString part = profileText(contact.peerProfile, key); !part.isEmpty()) role << part;
    QString roleLine = role.join(QStringLiteral(" · "));
    if (roleLine.isEmpty())
        roleLine = connected ? QStringLiteral("Brelt contact") : QStringLiteral("Invitation pending");

    profileDetails_.setRows({
        {"email",
         {"mail", "Email", contactProfileValue(contact, QStringLiteral("email"), contact.peerEmail)}},
        {"phone", {"phone", "Phone", contactProfileValue(contact, "phone")}},
        {"location", {"place", "Location", contactProfileValue(contact, "location")}},
        {"time", {"clock", "Local time", contactLocalTime(contact.peerProfile)}},
    });

    QList<RowModel::Row> teams;
    // The icon depends on the place alone: the second team gets the briefcase and the others get
    // the groups icon.
    for (qsizetype i = 0; i < shared.size(); ++i)
        teams.append({shared[i]->id, {i == 1 ? "briefcase" : "groups", shared[i]->name}});
    profileTeams_.setRows(std::move(teams));

    // Recent shared jobs: the contact's own, else what the public profile lists.
    QList<RowModel::Row> recent;
    // At most two rows are shown. Jobs found for the contact take the places, and profile entries
    // are used only when there are none at all: one found job gives one row, not one plus a
    // profile entry.
    for (qsizetype i = 0; i < jobs.size() && i < 2; ++i) recent.append(overviewJob(*jobs[i]));
    bool profileJobs = false;
    if (const boost::json::value* listed = json_read::present(contact.peerProfile, "jobs");
        listed && listed->is_array()) {
        for (const boost::json::value& entry : listed->get_array()) {
            if (!entry.is_object()) continue;
            // Noted before the skip below, so hasRecent is set by any object in the profile's
            // list, even one that gets no row.
            profileJobs = true;
            if (!jobs.isEmpty() || recent.size() >= 2) continue;
            const QString title = profileText(entry.get_object(), "title");
            // The status is shown as the profile spells it, not passed through jobStatusText.
            const QString status = profileText(entry.get_object(), "status");
            // The profile's entries carry no id of ours: each is known by its place.
            recent.append({QStringLiteral("profile-job-%1").arg(recent.size()),
                           {title.isEmpty() ? QStringLiteral("Job") : title,
                            status.isEmpty() ? QStringLiteral("Open") : status, QString()}});
        }
    }
    recentJobs_.setRows(std::move(recent));

    QList<RowModel::Row> jobRows, documents, activityJobs;
    for (const JobItem* job : jobs) {
        jobRows.append(jobRow(*job));
        // A job appears under documents only if its document was started and has text beyond
        // blanks; the same job still has its row in the jobs list.
        if (job->documentStarted && !job->documentBody.trimmed().isEmpty())
            documents.append({job->id, {job->title, QString(), QString()}});
        if (activityJobs.size() < 5) activityJobs.append(jobRow(*job));
    }
    profileJobs_.setRows(std::move(jobRows));
    profileDocuments_.setRows(std::move(documents));
    activityJobs_.setRows(std::move(activityJobs));

    // Newest first; a message is known by its place from the newest, as ids of a thread that
    // arrived from elsewhere may repeat or be missing.
    QList<RowModel::Row> messages;
    const QList<TeamMessage> thread = s->contactsState().directMessages().value(contact.id);
    // The thread is read from its end and stops at 20 rows: with 25 messages, indices 24 down to 5
    // are taken and get the ids "0" to "19".
    for (qsizetype i = thread.size() - 1; i >= 0 && messages.size() < 20; --i)
        messages.append({QString::number(messages.size()),
                         {thread[i].sender, thread[i].body, contactDate(thread[i].sentAt, false)}});
    activityMessages_.setRows(std::move(messages));

    return {{"id", contact.id},
            {"name", contact.peerName},
            {"email", contact.peerEmail},
            {"connected", connected},
            {"roleLine", roleLine},
            {"statusText", connected ? QStringLiteral("Online") : QStringLiteral("Invitation pending")},
            {"hasRecent", !jobs.isEmpty() || profileJobs},
            {"aside", buildAside(contact, shared)}};
}

QVariantMap ContactsScreenState::buildAside(const ContactChannel& contact,
                                            const QList<const TeamSpace*>& shared) const {
    const PellivaneState* s = state();
    const bool connected = isConnected(contact);
    // Both sides are compared by accountKey. The check for an empty key in the loop keeps a
    // contact without an e-mail from matching blank assignees.
    const QString email = accountKey(contact.peerEmail);
    QString linkedTitle;
    bool linked = false;
    // Finds the first job, in team order and then job order, that has the contact as an assignee.
    // A break leaves only its own loop, so the linked flag is tested again at each level to end
    // the whole search.
    for (const TeamSpace& team : s->teams()) {
        for (const JobItem& job : team.jobs) {
            for (const QString& assignee : job.assigneeEmails)
                if (!email.isEmpty() && accountKey(assignee) == email) {
                    linked = true;
                    linkedTitle = job.title;
                    break;
                }
            if (linked) break;
        }
        if (linked) break;
    }
    QVariantMap aside{
        {"availability", connected ? QStringLiteral("Now") : QStringLiteral("Unavailable")},
        {"availabilityDetail",
         connected ? QStringLiteral("Usually responds within 1 hour") : QStringLiteral("Invitation pending")},
        {"hasMessage", false},
    };
    const QList<TeamMessage> thread = s->contactsState().directMessages().value(contact.id);
    if (!thread.isEmpty()) {
        aside.insert("hasMessage", true);
        // The conversation takes the linked job's title, though the message shown is the last of
        // the direct thread whether or not it concerns that job.
        aside.insert("conversationTitle",
                     linked ? linkedTitle : QStringLiteral("Conversation with ") + contact.peerName);
        aside.insert("lastBody", thread.last().body);
        aside.insert("lastDate", contactDate(thread.last().sentAt));
    }
    QStringList teamNames;
    for (qsizetype i = 0; i < shared.size() && i < 3; ++i) teamNames << shared[i]->name;
    aside.insert("teams", teamNames);
    return aside;
}

void ContactsScreenState::answerRequest(int index, bool accept) {
    PellivaneState* s = state();
    // A non-empty key also proves that the index is in range, which makes the list access below
    // valid.
    const QString key = requestKey(index);
    if (!s || key.isEmpty()) return;
    // The request is copied because the incoming list may be replaced while the answer is on its
    // way.
    const boost::json::object request = s->inboxState().incomingContactRequests()[index].stored;
    QPointer<ContactsScreenState> self(this);
    QPointer<PellivaneState> alive(s);
    requestErrors_.remove(key);
    // The lambda captures nothing and takes all it needs as parameters: those are kept in the
    // coroutine's frame, while the lambda object itself ends with this method.
    auto run = [](QPointer<ContactsScreenState> self, QPointer<PellivaneState> alive,
                  boost::json::object request, QString key, int index, bool accept) -> QCoro::Task<void> {
        QString failure;
        try {
            co_await alive->contactsState().invitations().answerContactRequest(request, accept);
        } catch (const std::exception& error) {
            failure = errorSentence(error);
        }
        // The page may have been closed during the wait, so self is tested before any member is
        // used.
        if (!self) co_return;
        if (!failure.isEmpty()) {
            // The error is stored under the key taken before the wait, and build() then puts it on
            // the row with that key.
            self->requestErrors_.insert(key, failure);
            self->build();
            co_return;
        }
        emit self->answered(index, accept);
        // Accepting refreshes at once instead of waiting for the next tick; if a refresh is
        // already running, this call returns without starting another.
        if (accept) co_await self->refresh();
    };
    auto task = run(self, alive, request, key, index, accept);
    QCoro::connect(std::move(task), this, [] {});
}

void ContactsScreenState::renameContact(const QString& id, const QString& name) {
    // The name must have at least two characters after trimming; a shorter one is ignored without
    // a message, and the trimmed form is what gets stored.
    if (PellivaneState* s = state(); s && name.trimmed().size() >= 2)
        s->contactsState().updateContactDisplayName(id, name.trimmed());
}

void ContactsScreenState::removeContact(const QString& id) {
    PellivaneState* s = state();
    if (!s) return;
    s->contactsState().removeContact(id);
    // The first stored contact may be blocked; build() then moves the selection to the first
    // visible one, if there is one.
    selectedContactId_ = s->contactsState().contacts().isEmpty()
                             ? std::nullopt
                             : std::optional<QString>(s->contactsState().contacts().first().id);
    build();
}

void ContactsScreenState::refreshNow() {
    QCoro::connect(refresh(), this, [] {});
}

QCoro::Task<void> ContactsScreenState::refresh() {
    // Only one refresh runs at a time. A tick that finds one under way is dropped, not queued, so
    // a slow network doesn't pile up work.
    if (refreshing_ || !state()) co_return;
    QPointer<ContactsScreenState> self(this);
    QPointer<PellivaneState> alive(state());
    refreshing_ = true;
    emit changed();
    // The defaults are filled into a local copy, which leaves services_ as it was and keeps the
    // functions alive in this coroutine's frame while their tasks run.
    ContactsRefreshServices services = services_;
    if (!services.refreshNetworkRequests)
        services.refreshNetworkRequests = [alive]() -> QCoro::Task<void> {
            if (alive) co_await alive->contactsState().refreshNetworkRequests();
        };
    if (!services.syncContacts)
        services.syncContacts = [alive]() -> QCoro::Task<void> {
            if (alive) co_await alive->contactsState().syncContacts();
        };
    try {
        co_await services.refreshNetworkRequests();
        // The contacts are tested after the requests have been refreshed, so one that appeared
        // during that wait is included in the sync. An exception in the first step skips this one.
        if (self && alive && !alive->contactsState().contacts().isEmpty()) co_await services.syncContacts();
    } catch (...) {
        // The next tick tries again; nothing is shown.
    }
    // This point is reached on success and failure alike, so the flag is reset and later ticks
    // aren't shut out. Only a destroyed page leaves earlier.
    if (!self) co_return;
    refreshing_ = false;
    emit changed();
}
