/*
 * Keeps the job list in step with the service's shared jobs. Sending and answering go to the
 * service first and change the local list only after it has replied, so a failed request leaves
 * the list as it was. syncSharedJobs reads the service's list, lets newer local work win, merges
 * the result into the job list and pushes that newer work again through saveSharedJobRemote. After
 * a suspension the methods check that the core's context still lives before they touch the state,
 * and they announce a change only once it has been persisted.
 */
#include "contacts/shared_jobs.h"
#include "service/service_list_reads.h"

#include "contacts/contact_protocol.h"
#include "contacts/contacts_state.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "service/collaboration_protocol.h"
#include "service/http_error.h"
#include "state/app_state.h"
#include "teams/team_tasks.h"

#include <QPointer>
#include <QSet>
#include <QUrl>

namespace {

const QString kNotLinked =
    QStringLiteral("This job request is missing its connection details. Refresh Inbox first.");

bool hasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// Strictly later: equal times give false, so the service's copy wins a tie. A missing `a` is never
// later, and a present `a` is later than a missing `b`.
bool laterThan(const std::optional<RecordTime>& a, const std::optional<RecordTime>& b) {
    if (!a) return false;
    if (!b) return true;
    return a->microsecondsSinceEpoch() > b->microsecondsSinceEpoch();
}

}  // namespace

PellivaneState& SharedJobs::state() { return core_.state(); }

QCoro::Task<void> SharedJobs::sendContactJob(ContactChannel contact, Offer offer) {
    const RecordTime now = RecordTime::now();
    // Comes before the token is read below, so that there is a personal code to read it from.
    state().identity().ensurePersonalCode();
    // The id is made on this device and serves as both the job's id and its shared id, so the
    // local copy and the service's can be matched without reading the reply.
    const QString sharedId = makeId(u"shared-job");
    const AccountProfile profile = state().profile();
    const QString token = state().identity().personalCodeToken();

    JobItem job;
    job.id = sharedId;
    job.sharedId = sharedId;
    job.title = offer.title.trimmed();
    job.description = offer.description.trimmed();
    job.status = QStringLiteral("ready");
    job.dueDate = offer.dueDate;
    job.price = offer.price;
    job.priority = offer.priority;
    job.origin = QStringLiteral("sent");
    job.counterpartyName = contact.peerName;
    job.counterpartyEmail = contact.peerEmail;
    // Stays on the local copy because answerSharedJob and saveSharedJobRemote refuse a job without
    // a token.
    job.syncToken = token;
    job.offerStatus = QStringLiteral("pending");
    job.templateIds = offer.templateIds;
    job.templateSnapshots = offer.templateSnapshots;
    job.documentBody = offer.documentText;
    // A text of blanks alone is kept as the body but does not count as a started document.
    job.documentStarted = !offer.documentText.trimmed().isEmpty();
    job.createdByName = profile.name;
    job.createdByEmail = profile.email;
    job.createdAt = now;
    job.updatedAt = now;
    job.approvalStatus = QStringLiteral("not_required");

    boost::json::object body;
    body["id"] = json_write::text(sharedId);
    body["senderEmail"] = json_write::text(profile.email);
    body["recipientEmail"] = json_write::text(contact.peerEmail);
    body["senderToken"] = json_write::text(token);
    body["job"] = sharedJobForService(job);
    QPointer<QObject> self(core_.context());
    auto sending = state().serviceClient().collaborationRequest(
        QStringLiteral("/api/shared-jobs"), QStringLiteral("POST"), boost::json::value(std::move(body)));
    co_await sending;
    // A failed request throws at the co_await above, so the job enters the list only when the
    // service has accepted it.
    if (!self) co_return;

    // First in the list, in place of any job with its id.
    state().jobsState().removeJobsIf([&](const JobItem& kept) { return kept.id == job.id; });
    state().jobsState().putJob(job);
    auto written = core_.persist();
    co_await written;
    if (self) core_.notifyChanged(Change::Jobs);
}

QCoro::Task<void> SharedJobs::syncSharedJobs() {
    PersonalIdentity& identity = state().identity();
    identity.ensurePersonalCode();
    const QString token = identity.personalCodeToken();
    // Percent-encoding keeps reserved characters inside their value: a "+" in the email goes out
    // as "%2B" and not as a form-encoded space.
    const QString path = QStringLiteral("/api/shared-jobs?email=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(state().profile().email)) +
                         QStringLiteral("&token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)) +
                         QStringLiteral("&box=all");
    QPointer<QObject> self(core_.context());
    // Another account or personal token reads another list.
    if (path != fetchedPath_) {
        fetched_.forget();
        fetchedPath_ = path;
    }
    auto fetching = fetched_.refresh(collaborationPages(state().serviceClient(), path));
    co_await fetching;
    if (!self) co_return;
    QList<JobItem> fetched = sharedJobsFromReply(fetched_.whole(), token);

    // A received job saved here after the service's copy was made holds work whose push did
    // not arrive: it stays as it is and goes to the service again.
    QList<JobItem> pushAgain;
    for (JobItem& job : fetched) {
        // Only received jobs can keep local work; for a sent job the service's copy always
        // replaces the one held here.
        if (job.origin != u"received") continue;
        for (const JobItem& local : state().jobs()) {
            if (local.origin != u"received" || local.sharedId != job.sharedId || local.id != job.id) continue;
            if (laterThan(local.updatedAt, job.updatedAt)) {
                // The local copy takes the fetched one's place, so the merge below carries it into
                // the list. Without a token it is still kept, but cannot be pushed.
                job = local;
                if (hasText(job.syncToken)) pushAgain.append(job);
            }
            break;
        }
    }
    QSet<QString> fetchedIds;
    for (const JobItem& job : fetched)
        if (job.sharedId) fetchedIds.insert(*job.sharedId);
    // The merged list holds every other job in its order, then the fetched ones. It equals
    // the held list when the fetched jobs already stand, equal and in order, at its end and
    // nowhere else: that is checked without copying the list, which may be very long.
    const QList<JobItem>& held = state().jobs();
    // With A, S1, B, S2 held and S1, S2 fetched, `tail` is 2. S1 at index 1 lies before it, so the
    // list counts as changed and becomes A, B, S1, S2; the next sync finds S1 and S2 at 2 and 3
    // and writes nothing. A negative `tail` means fewer jobs are held than were fetched, which is
    // a change at once.
    const qsizetype tail = held.size() - fetched.size();
    bool unchanged = tail >= 0;
    qsizetype matched = 0;
    for (qsizetype i = 0; unchanged && i < held.size(); ++i) {
        const JobItem& local = held[i];
        if (!local.sharedId || !fetchedIds.contains(*local.sharedId)) {
            unchanged = i < tail;
            continue;
        }
        // The index test comes first, so `fetched` is never read at a negative position.
        unchanged = i >= tail && local == fetched[i - tail];
        ++matched;
    }
    unchanged = unchanged && matched == fetched.size();
    // Nothing new: nothing is written or announced (the inbox runs this every 4 seconds), but
    // work whose push did not arrive still goes again.
    if (!unchanged) {
        QList<JobItem> jobs;
        jobs.reserve(held.size());
        // A shared job that the service did not return is not in `fetchedIds` and so stays in the
        // list.
        for (const JobItem& local : held)
            if (!local.sharedId || !fetchedIds.contains(*local.sharedId)) jobs.append(local);
        jobs.append(fetched);
        state().jobsState().replaceJobs(std::move(jobs));
        auto written = core_.persist();
        co_await written;
        if (!self) co_return;
        core_.notifyChanged(Change::Jobs);
    }
    // Started without waiting, from copies of the jobs. If a push does not arrive, the local copy
    // is still the later one and the next sync picks it up again.
    for (const JobItem& job : pushAgain) team_tasks::detach(core_.context(), saveSharedJobRemote(job));
}

QCoro::Task<void> SharedJobs::answerSharedJob(JobItem job, bool accept) {
    if (!hasText(job.sharedId) || !hasText(job.syncToken)) throw StateError(kNotLinked);
    const QString offer = accept ? QStringLiteral("accepted") : QStringLiteral("declined");
    boost::json::object body;
    body["id"] = json_write::text(*job.sharedId);
    body["token"] = json_write::text(*job.syncToken);
    body["offerStatus"] = json_write::text(offer);
    if (accept) {
        // The status is set on a copy, so the job sent along agrees with the answer; a decline
        // sends the answer alone.
        JobItem accepted = job;
        accepted.offerStatus = offer;
        body["job"] = sharedJobForService(accepted);
    }
    QPointer<QObject> self(core_.context());
    auto answering = state().serviceClient().collaborationRequest(
        QStringLiteral("/api/shared-jobs"), QStringLiteral("PATCH"), boost::json::value(std::move(body)));
    co_await answering;
    if (!self) co_return;
    // A copy of the list, because putJob changes the state's list during the loop. Only the offer
    // status is set on the held job, so edits saved while the request ran are kept.
    const QList<JobItem> held = state().jobs();
    for (JobItem each : held)
        if (each.id == job.id || each.sharedId == job.sharedId) {
            each.offerStatus = offer;
            state().jobsState().putJob(std::move(each));
        }
    auto written = core_.persist();
    co_await written;
    if (self) core_.notifyChanged(Change::Jobs);
}

// Leaves the local list alone and touches no member after the co_await, so it needs no check of
// the context.
QCoro::Task<void> SharedJobs::saveSharedJobRemote(JobItem job) {
    if (!hasText(job.sharedId) || !hasText(job.syncToken)) throw StateError(kNotLinked);
    boost::json::object body;
    body["id"] = json_write::text(*job.sharedId);
    body["token"] = json_write::text(*job.syncToken);
    body["status"] = json_write::text(job.status);
    body["offerStatus"] = json_write::optionalText(job.offerStatus);
    body["job"] = sharedJobForService(job);
    auto pushing = state().serviceClient().collaborationRequest(
        QStringLiteral("/api/shared-jobs"), QStringLiteral("PATCH"), boost::json::value(std::move(body)));
    co_await pushing;
}

// The job operations reach the shared jobs through the central state.
QCoro::Task<void> PellivaneState::syncSharedJobs() { return contacts_->sharedJobs().syncSharedJobs(); }
// Not a coroutine itself: the job moves into the parameter of the inner one, which keeps it for as
// long as the push runs.
QCoro::Task<void> PellivaneState::saveSharedJobRemote(JobItem job) {
    return contacts_->sharedJobs().saveSharedJobRemote(std::move(job));
}
