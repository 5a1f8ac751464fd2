// The offline assistant's changes to Jobs and schedule entries, and the one-level undo and
// redo they share with the online assistant's actions.

#include "assistant/assistant_state.h"
#include "assistant/local_assistant_dialogue_support.h"
#include "assistant/local_assistant_engine.h"
#include "assistant/local_assistant_reply.h"

#include "jobs/job_operations.h"
#include "records/errors.h"
#include "records/record_ids.h"
#include "schedule/schedule_state.h"
#include "state/app_state.h"
#include "state/storage_repository.h"
#include "state/storage_state.h"

#include <algorithm>

using namespace local_assistant;

namespace {

using E = LocalAssistantEngine;

// Opens each reply below that reports a finished edit. Questions, refusals and the undo and redo
// replies go out without it.
const QString kPlanUpdated = QStringLiteral("Plan updated\n");

// Puts curly quotes around a name, so titles look the same in replies, in change labels and in the
// lists of templates to choose from.
QString quoted(const QString& text) { return QStringLiteral("\u201C") + text + QStringLiteral("\u201D"); }

// The edits return this before they call beginAssistantChange, so the text's promise that nothing
// was changed also holds for the undo history. The string is built on the first call and later
// calls get a reference to the same one.
const QString& sentJobRefusal() {
    static const QString text = QStringLiteral(
        "I could not make that change because outgoing Jobs are view only after they have been sent. Nothing "
        "was "
        "changed.");
    return text;
}

// Expects an entry whose teamId is set. Edits of an existing entry return this before they open a
// change, so a refused request leaves the earlier undo in place.
QString teamEntryRefusal(const ScheduleBlock& block) {
    return quoted(block.title) +
           QStringLiteral(
               " is on a team schedule. Change it on the Schedule screen, where the team\u2019s rights "
               "apply.");
}

// Takes the words after "called", "named" or "titled". The capture is lazy: it grows only until
// one of the listed words follows, or the text ends. "add a meeting called Budget review on
// Friday" therefore gives "Budget review", because " on" comes next. Curly or straight quotes
// around the title and one closing mark at the end of the text stay outside the capture.
std::optional<QString> scheduleTitle(const QString& text) {
    const auto match =
        cachedRegExp(
            QStringLiteral("\\b(?:called|named|titled)\\s+[\"\u201C]?(.+?)[\"\u201D]?(?=\\s+(?:on|at|from|"
                           "for|in|lasting|every)\\b|[.!?]?$)"),
            false)
            .match(text);
    // Gives none when no naming word is followed by a title; scheduleCreate then asks for one.
    if (!match.hasMatch()) return std::nullopt;
    return E::trimmed(match.captured(1));
}

// Tells whether the text tries to give a clock time, without checking that the time exists: "3pm"
// and "10:30 am" match, and so does "99 pm". Callers pair it with an empty result from
// E::timeMinutes to tell a time that can't be used from no time at all. A time without am or pm,
// such as "15:30", doesn't count here.
bool mentionsClockTime(const QString& normalized) {
    return cachedRegExp(QStringLiteral("\\b\\d{1,2}(?::\\d{2})?\\s*(?:am|pm)\\b"))
        .match(normalized)
        .hasMatch();
}

// The recovery copy that deleting the Job made: the newest "job-deleted" entry holding it.
QCoro::Task<std::optional<QString>> recoveryEntryOf(std::shared_ptr<StorageRecoveryRepository> vault,
                                                    QString jobId) {
    // No recovery store means no copy to find, and the caller simply notes no id. jobId is taken
    // by value so that it lives in the coroutine's own frame while the listing is awaited.
    if (!vault) co_return std::nullopt;
    auto listing = vault->listAndPrune();
    const QList<RecoveryEntry> entries = co_await listing;
    // The first match wins, so getting the newest copy rests on the listing putting newer entries
    // first.
    for (const RecoveryEntry& entry : entries) {
        if (entry.kind != u"job-deleted") continue;
        // Each lookup gives a null pointer when the key is absent or the value is of another kind,
        // and the next step passes that null on. An entry with an unexpected payload is thus
        // skipped rather than ending the search with an error.
        const auto* job = entry.payload.if_contains("job");
        const auto* object = job ? job->if_object() : nullptr;
        const auto* id = object ? object->if_contains("id") : nullptr;
        if (id && id->is_string() &&
            QString::fromUtf8(id->as_string().data(), qsizetype(id->as_string().size())) == jobId)
            co_return entry.id;
    }
    co_return std::nullopt;
}

}  // namespace

// ---- The journal -----------------------------------------------------------------------------

void AssistantState::beginAssistantChange(const QString& label) {
    // Opens a change. An edit must call this before it touches the state and recordAssistantChange
    // after, because the change is worked out by comparing the two moments. Questions and refusals
    // have to return before this point, since opening a change gives up the previous undo and
    // redo.
    recordAssistantChange();
    const PellivaneState& state = core_.state();
    // The lists as they stand before the edit. While both are set a change counts as open.
    assistantChangeStartJobs_ = state.jobs();
    assistantChangeStartSessions_ = state.sessions();
    // There is one level of history, so a new change ends both the old undo and the old redo.
    assistantUndo_.reset();
    assistantRedo_.reset();
    // Must read as a noun phrase, since undo and redo put it into a sentence: "the price of
    // “Shelf”" becomes "Undone — the price of “Shelf” has been restored."
    assistantChangeLabel_ = label;
}

// Closes the open change: compares the lists kept at its start with the current ones and stores
// the differences as the change to undo. With no change open it returns at once and leaves an
// existing undo as it is, so a second call in a row does nothing.
void AssistantState::recordAssistantChange() {
    if (!assistantChangeStartJobs_ || !assistantChangeStartSessions_) return;
    const PellivaneState& state = core_.state();
    AssistantChange change;
    change.jobs = assistantRecordChanges(*assistantChangeStartJobs_, state.jobs());
    change.sessions = assistantRecordChanges(*assistantChangeStartSessions_, state.sessions());
    // beginAssistantChange emptied assistantUndo_, so recovery ids found here were noted since the
    // change was opened. They are carried over because the next line replaces the whole value.
    if (assistantUndo_) change.recoveryEntryIds = assistantUndo_->recoveryEntryIds;
    assistantUndo_ = change;
    // Clearing the starting lists marks the change as closed.
    assistantChangeStartJobs_.reset();
    assistantChangeStartSessions_.reset();
}

namespace {

// The versions of the touched Jobs that one direction of a change puts back, for the Jobs'
// own operation.
QList<JobOperations::JobVersion> jobVersions(const QList<AssistantRecordChange<JobItem>>& changes,
                                             bool backwards) {
    QList<JobOperations::JobVersion> versions;
    // Backwards takes the state and list position before the change, forwards those after it. A
    // side on which the Job didn't exist has no version: undoing a creation passes an empty
    // `before`, for example.
    for (const auto& change : changes)
        versions.append({change.id, backwards ? change.before : change.after,
                         backwards ? change.beforeIndex : change.afterIndex});
    return versions;
}

// Writes the touched entries back through the schedule's operations.
void applySessionChanges(ScheduleState& schedule, const QList<AssistantRecordChange<ScheduleBlock>>& changes,
                         bool backwards) {
    QList<ScheduleBlock> upserts;
    QStringList removals;
    // An entry that exists on the wanted side is saved and one that doesn't is removed. Undoing a
    // weekly series of four finds no `before` for its entries, so it yields four removals and no
    // saves.
    for (const auto& change : changes) {
        const auto& wanted = backwards ? change.before : change.after;
        if (wanted)
            upserts << *wanted;
        else
            removals << change.id;
    }
    if (!upserts.isEmpty()) schedule.saveSessions(upserts);
    for (const QString& id : removals) {
        // The entry may have been removed by other means since the change was recorded, so only
        // ids still on the schedule are deleted.
        if (std::any_of(schedule.sessions().cbegin(), schedule.sessions().cend(),
                        [&](const ScheduleBlock& s) { return s.id == id; }))
            schedule.deleteSession(id);
    }
}

}  // namespace

// Puts back the `before` side of the last change, then offers the same change to assistantRedo.
// The label is left in place because redo reports with it too.
QCoro::Task<QString> AssistantState::assistantUndo() {
    // A change still open is closed first, so that the undo covers it.
    recordAssistantChange();
    const QString label = assistantChangeLabel_.value_or(QStringLiteral("the last change"));
    if (!assistantUndo_) co_return QStringLiteral("There isn\u2019t a recent assistant change to undo.");
    // The change is taken out before anything is restored, so a further undo finds nothing and
    // gets the reply above.
    AssistantChange change = *assistantUndo_;
    assistantUndo_.reset();
    PellivaneState& state = core_.state();
    state.jobsState().operations().restoreJobVersions(jobVersions(change.jobs, true));
    applySessionChanges(state.scheduleState(), change.sessions, true);
    // The Job is back in the list: its recovery copy would bring it back a second time.
    QStringList entries;
    // A Job with a `before` and no `after` was deleted by the change and has just been restored.
    // `take` also drops its id from the change, so the redo stored below doesn't hold the id of a
    // copy that is about to go; redoing the deletion looks up a new one.
    for (const auto& job : change.jobs) {
        if (job.before && !job.after && change.recoveryEntryIds.contains(job.id))
            entries << change.recoveryEntryIds.take(job.id);
    }
    // Stored after the loop, so the used recovery ids are gone from it, and before the wait below,
    // so redo is available while the copies are being removed.
    assistantRedo_ = change;
    if (!entries.isEmpty()) {
        auto removing = state.storage().permanentlyDeleteRecovery(entries);
        co_await removing;
    }
    co_return QStringLiteral("Undone \u2014 ") + label + QStringLiteral(" has been restored.");
}

// Applies the `after` side of the undone change and makes that change undoable again. Deleted Jobs
// of the user's own take a separate path from the rest.
QCoro::Task<QString> AssistantState::assistantRedo() {
    const QString label = assistantChangeLabel_.value_or(QStringLiteral("the last change"));
    if (!assistantRedo_) co_return QStringLiteral("There isn\u2019t an undone change to redo.");
    AssistantChange change = *assistantRedo_;
    assistantRedo_.reset();
    PellivaneState& state = core_.state();
    // A Job the change deleted goes to Recovery again rather than vanishing.
    QStringList deletions;
    QList<AssistantRecordChange<JobItem>> direct;
    // Restoring an empty version would drop the Job from the list without a recovery copy, so own
    // Jobs that the change deleted are set aside for deleteJob. Created and edited Jobs, and
    // removed ones of another origin, go straight through jobVersions.
    for (const auto& job : change.jobs) {
        if (job.before && !job.after && job.before->origin == u"self")
            deletions << job.id;
        else
            direct << job;
    }
    state.jobsState().operations().restoreJobVersions(jobVersions(direct, false));
    applySessionChanges(state.scheduleState(), change.sessions, false);
    // Set before the deletions so that the id of each new recovery copy can be noted in it.
    assistantUndo_ = change;
    // Each Job is looked up in Recovery only after its deletion has finished, because the copy
    // doesn't exist before that. The next undo needs the id to clear the copy away.
    for (const QString& id : deletions) {
        auto deleting = state.jobsState().operations().deleteJob(id);
        co_await deleting;
        auto finding = recoveryEntryOf(state.storage().recoveryRepository(), id);
        if (const auto entry = co_await finding) assistantUndo_->recoveryEntryIds.insert(id, *entry);
    }
    co_return QStringLiteral("Redone \u2014 ") + label + u'.';
}

// ---- The edits -------------------------------------------------------------------------------

namespace {

// These two stand in for the list of names when there are none, and are worded to fit after
// "Choose one of": "Choose one of your Jobs after creating one."
const QString kYourJobs = QStringLiteral("your Jobs after creating one");
const QString kYourBlocks = QStringLiteral("your schedule blocks after creating one");

// Names each template in full, joined as alternatives: “Survey” or “Invoice”. choiceLabels, by
// contrast, stops after four names.
QString allTemplateNames(const PellivaneState& state) {
    QStringList names;
    for (const JobTemplate& t : state.templates()) names << quoted(t.name);
    return names.join(QStringLiteral(" or "));
}

}  // namespace

// Must be taken before beginAssistantChange, which clears the first two values and overwrites the
// third. abandonChange puts them back if the edit fails.
AssistantState::LocalReply::Journal AssistantState::LocalReply::journal() const {
    return {owner.assistantUndo_, owner.assistantRedo_, owner.assistantChangeLabel_};
}

// Ends an open change as if it had never been opened, giving back the undo, redo and label that
// journal() took.
void AssistantState::LocalReply::abandonChange(Journal before) {
    // Without these resets the failed edit would still count as open, and the next
    // recordAssistantChange would store it over the history restored below.
    owner.assistantChangeStartJobs_.reset();
    owner.assistantChangeStartSessions_.reset();
    // The order must match the one in journal(): undo, redo, label.
    std::tie(owner.assistantUndo_, owner.assistantRedo_, owner.assistantChangeLabel_) = std::move(before);
}

// Shows the pattern of the edits below: ask or refuse first, then open the change, save, record
// it, move the conversation's focus and reply. A missing title is asked for before a missing
// template, one question at a time.
QCoro::Task<QString> AssistantState::LocalReply::jobCreate() {
    const std::optional<QString> title = E::jobTitle(text);
    if (!title) {
        // The pending question keeps the intent and the full text, so details already given, such
        // as a price or a day, aren't lost with it.
        recordPending(intent, QStringLiteral("job title"), text);
        co_return QStringLiteral("What should I call the new Job?");
    }
    // A template whose name merely shares a word with the request is not asked for.
    const bool asksTemplate =
        cachedRegExp(QStringLiteral("\\b(?:templates?|forms?)\\b")).match(normalized).hasMatch();
    // A chosen template counts only when the text says "template" or "form". If the word is there
    // but no template was chosen, the next step asks which one instead of creating the Job without
    // it.
    const std::optional<JobTemplate> attached = asksTemplate ? chosenTemplate : std::nullopt;
    if (asksTemplate && !attached) {
        recordPending(intent, QStringLiteral("template"), text);
        co_return QStringLiteral("Which template should I attach? Choose ") + allTemplateNames(state) + u'.';
    }
    JobItem created;
    created.id = makeId(u"job");
    created.title = *title;
    created.description = E::description(text).value_or(QString());
    created.status = QStringLiteral("ready");
    created.origin = QStringLiteral("self");
    // Stays empty when the text has no day word. scheduleCreate differs here and falls back to the
    // current day.
    created.dueDate = dayFromWords(normalized, now);
    created.price = E::price(text);
    if (attached) {
        // The id and the template's present content are stored side by side. templateAttach
        // appends to both lists as well, so that the two keep the same order.
        created.templateIds = {attached->id};
        created.templateSnapshots = {*attached};
    }
    created.createdAt = now;
    created.updatedAt = now;
    created.createdByName = state.profile().name;
    created.createdByEmail = state.profile().email;
    // From here to recordAssistantChange only the save may happen, as whatever differs between the
    // two calls becomes part of the undo.
    owner.beginAssistantChange(QStringLiteral("the Job ") + quoted(*title));
    state.jobsState().operations().saveJob(created);
    owner.recordAssistantChange();
    LocalAssistantContext::Changes changes;
    // The new Job becomes the subject of the conversation, both as Job and for documents, and the
    // schedule entry spoken of before is dropped.
    changes.jobId = created.id;
    changes.documentJobId = created.id;
    changes.clearSession = true;
    changes.clearPending = true;
    focus(changes);
    // The optional parts vanish when absent. A price of 99.5 adds " at £99.50", and no price adds
    // nothing.
    co_return kPlanUpdated + QStringLiteral("Created ") + quoted(*title) + QStringLiteral(" in Jobs") +
        (attached ? QStringLiteral(" with the ") + quoted(attached->name) + QStringLiteral(" template")
                  : QString()) +
        (created.price ? QStringLiteral(" at \u00A3") + amountText(*created.price) : QString()) +
        QStringLiteral(". It is ready to begin.");
}

QCoro::Task<QString> AssistantState::LocalReply::jobDescriptionUpdate() {
    if (!job)
        co_return clarify(QStringLiteral("Which Job should I update?"), intent,
                          QStringLiteral("job-description-job"), QStringLiteral("job"),
                          QStringLiteral("Choose one of ") + choiceLabels(jobTitles(state), kYourJobs) +
                              QStringLiteral(". I\u2019ll keep the description change ready."),
                          text);
    // Checked before the description is read, so the user isn't asked for a text that would then
    // be refused.
    if (job->origin == u"sent") co_return sentJobRefusal();
    const std::optional<QString> description = E::description(text);
    // An empty description counts as a missing one, so this request can't blank a Job's
    // description.
    if (!description || description->isEmpty()) {
        LocalAssistantContext::Changes askedAbout;
        // The question is stored together with its Job, since the answer will probably hold only
        // the description.
        askedAbout.jobId = job->id;
        recordPending(intent, QStringLiteral("description"), text, askedAbout);
        co_return QStringLiteral("What should the description for ") + quoted(job->title) +
            QStringLiteral(" say?");
    }
    owner.beginAssistantChange(QStringLiteral("the description of ") + quoted(job->title));
    JobItem::Changes changes;
    changes.description = *description;
    state.jobsState().operations().saveJob(job->copyWith(changes));
    owner.recordAssistantChange();
    LocalAssistantContext::Changes context;
    context.jobId = job->id;
    context.clearPending = true;
    focus(context);
    co_return kPlanUpdated + QStringLiteral("Updated ") + quoted(job->title) +
        QStringLiteral(" \u2014 its description is now ") + quoted(*description) + u'.';
}

QCoro::Task<QString> AssistantState::LocalReply::jobPriceUpdate() {
    if (!job)
        co_return clarify(QStringLiteral("Which Job needs its price changed?"), intent,
                          QStringLiteral("job-price-job"), QStringLiteral("job"),
                          QStringLiteral("Choose one of ") + choiceLabels(jobTitles(state), kYourJobs) +
                              QStringLiteral(". I\u2019ll ask for the amount next if it is still missing."),
                          text);
    if (job->origin == u"sent") co_return sentJobRefusal();
    const std::optional<double> price = E::price(text);
    // The Job's id is part of the key, so asking for the price of one Job is kept apart from
    // asking for that of another.
    if (!price)
        co_return clarify(QStringLiteral("What price should I set for ") + quoted(job->title) + u'?', intent,
                          QStringLiteral("job-price-amount-") + job->id, QStringLiteral("price"),
                          QStringLiteral("Send just the amount for ") + quoted(job->title) +
                              QStringLiteral(", for example \u00A3450."),
                          text);
    owner.beginAssistantChange(QStringLiteral("the price of ") + quoted(job->title));
    // Only the price is set in the changes; copyWith builds the version to save from the current
    // Job.
    JobItem::Changes changes;
    changes.price = *price;
    state.jobsState().operations().saveJob(job->copyWith(changes));
    owner.recordAssistantChange();
    LocalAssistantContext::Changes context;
    context.jobId = job->id;
    focus(context);
    co_return kPlanUpdated + QStringLiteral("Updated ") + quoted(job->title) +
        QStringLiteral(" \u2014 its price is now \u00A3") + amountText(*price) + u'.';
}

// Serves completing, starting and reopening. Starting and reopening do the same thing, setting the
// status to "active", and differ only in the verb of the reply.
QCoro::Task<QString> AssistantState::LocalReply::jobProgress() {
    if (!job)
        co_return clarify(QStringLiteral("Which Job do you mean?"), intent,
                          localIntentName(intent) + QStringLiteral("-job"), QStringLiteral("job"),
                          QStringLiteral("Choose one of ") + choiceLabels(jobTitles(state), kYourJobs) + u'.',
                          text);
    // Progress belongs to whoever does the work: not the sender of an outgoing Job, and
    // for a team Job only its claimant.
    if (job->origin == u"sent" || !jobCanBeEdited(state, *job))
        co_return QStringLiteral("Only the person doing ") + quoted(job->title) +
            QStringLiteral(" can change its progress.");
    // Completion can fail after the change has been opened, so the earlier history is kept for
    // abandonChange.
    const Journal before = journal();
    owner.beginAssistantChange(QStringLiteral("the status of ") + quoted(job->title));
    if (intent == LocalIntent::JobComplete) {
        // Completion goes through the Jobs' own operation, so a received or team Job is
        // submitted for approval and the audit trail records it.
        try {
            auto completing = state.jobsState().operations().completeJob(*job, QString());
            co_await completing;
        } catch (const BreltError& error) {
            // The error's message becomes the reply, and the user can still undo what came before
            // the failed attempt.
            abandonChange(before);
            co_return error.message();
        }
    } else {
        JobItem::Changes changes;
        changes.status = QStringLiteral("active");
        state.jobsState().operations().saveJob(job->copyWith(changes));
    }
    // Runs after the completion has been awaited, so that the status it set is part of the
    // recorded change.
    owner.recordAssistantChange();
    LocalAssistantContext::Changes context;
    context.jobId = job->id;
    focus(context);
    // The last case needs no test of its own: an intent that is neither completing nor starting is
    // reported as reopening.
    const QString verb = intent == LocalIntent::JobComplete ? QStringLiteral("Completed")
                         : intent == LocalIntent::JobStart  ? QStringLiteral("Started")
                                                            : QStringLiteral("Reopened");
    co_return kPlanUpdated + verb + u' ' + quoted(job->title) + u'.';
}

// Deletes through the Jobs' own operation, then ties the recovery copy to the undo, so that
// undoing can remove the copy again.
QCoro::Task<QString> AssistantState::LocalReply::jobDelete() {
    if (!job)
        co_return clarify(QStringLiteral("Which Job should I delete?"), intent,
                          QStringLiteral("job-delete-job"), QStringLiteral("job"),
                          QStringLiteral("Choose one of ") + choiceLabels(jobTitles(state), kYourJobs) + u'.',
                          text);
    // Stricter than the other edits: a received or team Job is turned away too, not only a sent
    // one.
    if (job->origin != u"self")
        co_return QStringLiteral("Delete ") + quoted(job->title) +
            QStringLiteral(" from its owning person or team workspace instead.");
    const Journal before = journal();
    owner.beginAssistantChange(QStringLiteral("the Job ") + quoted(job->title));
    try {
        auto deleting = state.jobsState().operations().deleteJob(job->id);
        co_await deleting;
    } catch (...) {
        // Nothing was deleted: an undo must not claim to restore it.
        abandonChange(before);
        throw;
    }
    // Must come before the lookup, because this call creates the assistantUndo_ value that the
    // recovery id goes into.
    owner.recordAssistantChange();
    auto finding = recoveryEntryOf(state.storage().recoveryRepository(), job->id);
    // The undo is checked again after the wait, since it may have been used up meanwhile. When no
    // copy is found, the undo still restores the Job and has no copy to clear away.
    if (const auto entry = co_await finding; entry && owner.assistantUndo_)
        owner.assistantUndo_->recoveryEntryIds.insert(job->id, *entry);
    LocalAssistantContext::Changes context;
    // The deleted Job must not stay the one that a following "it" refers to.
    context.clearJob = true;
    context.clearPending = true;
    focus(context);
    co_return kPlanUpdated + QStringLiteral("Deleted ") + quoted(job->title) +
        QStringLiteral(". You can undo this change.");
}

// Renames either a Job or a schedule entry. The new name comes first: without one it asks for it,
// whichever item is meant.
QCoro::Task<QString> AssistantState::LocalReply::itemRename() {
    // Takes what follows "to" or "as" up to the end of the text, leaving out surrounding quotes
    // and one closing mark. From "rename shelf to “book shelf”." it keeps "book shelf".
    const auto match =
        cachedRegExp(QStringLiteral("\\b(?:to|as)\\s+[\"\u201C]?(.+?)[\"\u201D]?[.!?]?$"), false).match(text);
    const QString newName = match.hasMatch() ? E::trimmed(match.captured(1)) : QString();
    if (newName.isEmpty()) co_return QStringLiteral("What should the new name be?");
    // The item the text names wins over one the assistant only fell back on.
    const bool jobNamed = job && E::entitySimilarity(text, job->title) >= 0.76;
    const bool blockNamed = block && E::entitySimilarity(text, block->title) >= 0.76;
    // With both a Job and an entry at hand, the entry wins only if the text names it and doesn't
    // name the Job. If both are named, or neither is, the Job is renamed.
    const bool renameJob = job && !(blockNamed && !jobNamed);
    if (!renameJob && !block)
        co_return clarify(QStringLiteral("Which Job or schedule block should I rename?"), intent,
                          QStringLiteral("rename-item"), QStringLiteral("job or schedule block"),
                          QStringLiteral("Name one item. Jobs: ") + choiceLabels(jobTitles(state)) +
                              QStringLiteral(". Schedule: ") + choiceLabels(blockTitles(state)) + u'.',
                          text);
    const QString title = E::titleCase(newName);
    if (renameJob) {
        if (job->origin == u"sent") co_return sentJobRefusal();
        owner.beginAssistantChange(QStringLiteral("the name of ") + quoted(job->title));
        JobItem::Changes changes;
        changes.title = title;
        state.jobsState().operations().saveJob(job->copyWith(changes));
        owner.recordAssistantChange();
        LocalAssistantContext::Changes context;
        context.jobId = job->id;
        // The focus moves to the kind of item just renamed and the other kind is dropped; the
        // schedule branch below does the reverse.
        context.clearSession = true;
        focus(context);
        co_return kPlanUpdated + QStringLiteral("Renamed the Job to ") + quoted(title) + u'.';
    }
    // `block` is set here: the case of neither a Job to rename nor an entry has already returned
    // with a question.
    if (block->teamId) co_return teamEntryRefusal(*block);
    owner.beginAssistantChange(QStringLiteral("the name of ") + quoted(block->title));
    ScheduleBlock::Changes changes;
    changes.title = title;
    state.scheduleState().saveSession(block->copyWith(changes));
    owner.recordAssistantChange();
    LocalAssistantContext::Changes context;
    context.sessionId = block->id;
    context.clearJob = true;
    focus(context);
    co_return kPlanUpdated + QStringLiteral("Renamed the schedule block to ") + quoted(title) + u'.';
}

// Needs a template and a Job and asks for the template first. The question about the Job has the
// template's id in its key, so it belongs to that one choice.
QCoro::Task<QString> AssistantState::LocalReply::templateAttach() {
    if (!chosenTemplate)
        co_return clarify(
            QStringLiteral("Which template should I use? Choose ") + allTemplateNames(state) + u'.', intent,
            QStringLiteral("attach-template"), QStringLiteral("template"),
            QStringLiteral("Send one template name: ") +
                choiceLabels(templateNames(state), QStringLiteral("create a template first")) + u'.',
            text);
    if (!job)
        co_return clarify(
            QStringLiteral("Which Job should receive ") + quoted(chosenTemplate->name) + u'?', intent,
            QStringLiteral("attach-template-job-") + chosenTemplate->id, QStringLiteral("job"),
            QStringLiteral("Choose one of ") + choiceLabels(jobTitles(state), kYourJobs) + u'.', text);
    if (job->origin == u"sent") co_return sentJobRefusal();
    // Attaching twice would list the template twice on the Job. Returning here also keeps the
    // earlier undo, as no change has been opened.
    if (job->templateIds.contains(chosenTemplate->id))
        co_return quoted(chosenTemplate->name) + QStringLiteral(" is already attached to ") +
            quoted(job->title) + u'.';
    owner.beginAssistantChange(QStringLiteral("the templates on ") + quoted(job->title));
    JobItem::Changes changes;
    // Ids and snapshots must grow together, so that the entry at one position describes the same
    // template in both lists.
    changes.templateIds = job->templateIds + QList<QString>{chosenTemplate->id};
    changes.templateSnapshots = job->templateSnapshots + QList<JobTemplate>{*chosenTemplate};
    state.jobsState().operations().saveJob(job->copyWith(changes));
    owner.recordAssistantChange();
    LocalAssistantContext::Changes context;
    context.jobId = job->id;
    context.templateId = chosenTemplate->id;
    focus(context);
    co_return kPlanUpdated + QStringLiteral("Attached ") + quoted(chosenTemplate->name) +
        QStringLiteral(" to ") + quoted(job->title) + u'.';
}

// Creates one entry or a short series. Only the title must be given; day, time, length, place and
// type have defaults.
QCoro::Task<QString> AssistantState::LocalReply::scheduleCreate() {
    const std::optional<QString> title = scheduleTitle(text);
    if (!title) {
        recordPending(intent, QStringLiteral("schedule title"), text);
        co_return QStringLiteral("What should I call that schedule block?");
    }
    const RecordTime day = dayFromWords(normalized, now).value_or(now);
    const std::optional<int> time = E::timeMinutes(text);
    // A time that was written but can't be used is asked about, rather than quietly replaced by
    // the default start.
    if (!time && mentionsClockTime(normalized))
        co_return QStringLiteral("What time should ") + quoted(*title) +
            QStringLiteral(" start? Send a time on the clock, such as 3pm.");
    // Counted in minutes of the day: 540 is 9 × 60, so a block without a time starts at nine in
    // the morning. Without a length it lasts an hour.
    const int start = time.value_or(540);
    const int duration = E::durationMinutes(text).value_or(60);
    const QString location = E::location(text).value_or(QStringLiteral("Online"));
    // The first match decides, so a text with both "focus" and "personal" gives a Focus block, and
    // one with neither gives a Meeting.
    const QString type = normalized.contains(QStringLiteral("focus"))      ? QStringLiteral("Focus")
                         : normalized.contains(QStringLiteral("personal")) ? QStringLiteral("Personal")
                                                                           : QStringLiteral("Meeting");
    const bool recurring = intent == LocalIntent::ScheduleRecurring;
    const bool daily =
        recurring && cachedRegExp(QStringLiteral("\\b(?:daily|every day|each day|every weekday)\\b"))
                         .match(normalized)
                         .hasMatch();
    // One entry for a single request, five for a daily series, and four for other recurring ones,
    // which are weekly.
    const int count = !recurring ? 1 : daily ? 5 : 4;
    QList<ScheduleBlock> created;
    for (int i = 0; i < count; ++i) {
        ScheduleBlock entry;
        entry.id = makeId(QStringLiteral("session-") + QString::number(i));
        entry.title = E::titleCase(*title);
        // Daily entries lie 0 to 4 days after the first, weekly ones 0, 7, 14 and 21. A weekly
        // series from Fri 7/3 falls on 7/3, 7/10, 7/17 and 7/24. Moving by calendar days keeps the
        // local time of day.
        entry.date = !recurring ? day : daysFrom(day, daily ? i : 7 * i);
        entry.startMinutes = start;
        entry.durationMinutes = duration;
        entry.location = location;
        entry.type = type;
        created << entry;
    }
    // The label carries the count, as in "4 schedule blocks called “Standup”".
    owner.beginAssistantChange(QString::number(count) + QStringLiteral(" schedule block") +
                               (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" called ") +
                               quoted(*title));
    // The series is saved inside one change, so a single undo takes it away as a whole.
    state.scheduleState().saveSessions(created);
    owner.recordAssistantChange();
    LocalAssistantContext::Changes context;
    // Of a series, the first entry becomes the current one, so a follow-up such as "move it"
    // concerns that entry alone.
    context.sessionId = created.first().id;
    context.clearJob = true;
    context.clearPending = true;
    focus(context);
    const QString repeat = !recurring ? QString()
                           : daily    ? QStringLiteral(" for the next five days")
                                      : QStringLiteral(" weekly for four weeks");
    co_return kPlanUpdated + QStringLiteral("Scheduled ") + quoted(*title) + repeat + QStringLiteral(" on ") +
        dayLabel(day) + QStringLiteral(" at ") + formatMinutes(start) + QStringLiteral(" for ") +
        QString::number(duration) + QStringLiteral("m in ") + location + u'.';
}

// The remaining intents change one existing entry.
QString AssistantState::LocalReply::clarifyBlock(const QString& question, const QString& key,
                                                 const QString& extra) {
    // Shared question for schedule edits that found no entry. `extra` follows the list of choices
    // and can announce what will be asked next, as scheduleMove does.
    return clarify(
        question, intent, key, QStringLiteral("schedule block"),
        QStringLiteral("Choose one of ") + choiceLabels(blockTitles(state), kYourBlocks) + u'.' + extra,
        text);
}

QCoro::Task<QString> AssistantState::LocalReply::scheduleLocation() {
    if (!block)
        co_return clarifyBlock(QStringLiteral("Which schedule block should have its location changed?"),
                               QStringLiteral("schedule-location-block"));
    if (block->teamId) co_return teamEntryRefusal(*block);
    const std::optional<QString> location = E::location(text);
    if (!location) {
        // The entry is kept with the question, so that an answer holding just a place can still be
        // matched to it.
        LocalAssistantContext::Changes askedAbout;
        askedAbout.sessionId = block->id;
        recordPending(intent, QStringLiteral("location"), text, askedAbout);
        co_return QStringLiteral("What should the new location for ") + quoted(block->title) +
            QStringLiteral(" be?");
    }
    owner.beginAssistantChange(QStringLiteral("the location of ") + quoted(block->title));
    ScheduleBlock::Changes changes;
    changes.location = *location;
    state.scheduleState().saveSession(block->copyWith(changes));
    owner.recordAssistantChange();
    LocalAssistantContext::Changes context;
    context.sessionId = block->id;
    context.clearPending = true;
    focus(context);
    co_return kPlanUpdated + QStringLiteral("The location for ") + quoted(block->title) +
        QStringLiteral(" is now ") + *location + u'.';
}

QCoro::Task<QString> AssistantState::LocalReply::scheduleDuration() {
    if (!block)
        co_return clarifyBlock(QStringLiteral("Which schedule block should change length?"),
                               QStringLiteral("schedule-duration-block"));
    if (block->teamId) co_return teamEntryRefusal(*block);
    const std::optional<int> minutes = E::durationMinutes(text);
    // The key holds the entry's id, which keeps the question about this entry's length apart from
    // the same question about another.
    if (!minutes)
        co_return clarify(
            QStringLiteral("How long should ") + quoted(block->title) + QStringLiteral(" last?"), intent,
            QStringLiteral("schedule-duration-value-") + block->id, QStringLiteral("duration"),
            QStringLiteral("Send the length for ") + quoted(block->title) +
                QStringLiteral(", for example 45 minutes."),
            text);
    owner.beginAssistantChange(QStringLiteral("the duration of ") + quoted(block->title));
    ScheduleBlock::Changes changes;
    changes.durationMinutes = *minutes;
    state.scheduleState().saveSession(block->copyWith(changes));
    owner.recordAssistantChange();
    co_return kPlanUpdated + quoted(block->title) + QStringLiteral(" now lasts ") +
        QString::number(*minutes) + QStringLiteral("m.");
}

QCoro::Task<QString> AssistantState::LocalReply::scheduleVisibility() {
    if (!block)
        co_return clarifyBlock(QStringLiteral("Which schedule block should have its privacy changed?"),
                               QStringLiteral("schedule-visibility-block"));
    if (block->teamId) co_return teamEntryRefusal(*block);
    // Tested in this order: "private" wins over "contact", and "contact" also matches "contacts".
    // Other wordings fall through to "selected", so this edit never asks which setting is meant.
    const QString value = normalized.contains(QStringLiteral("private"))   ? QStringLiteral("private")
                          : normalized.contains(QStringLiteral("contact")) ? QStringLiteral("contacts")
                                                                           : QStringLiteral("selected");
    owner.beginAssistantChange(QStringLiteral("the visibility of ") + quoted(block->title));
    ScheduleBlock::Changes changes;
    changes.visibility = value;
    state.scheduleState().saveSession(block->copyWith(changes));
    owner.recordAssistantChange();
    LocalAssistantContext::Changes context;
    context.sessionId = block->id;
    focus(context);
    const QString wording = value == u"private"    ? QStringLiteral("private")
                            : value == u"contacts" ? QStringLiteral("visible to contacts")
                                                   : QStringLiteral("visible to selected people");
    co_return kPlanUpdated + quoted(block->title) + QStringLiteral(" is now ") + wording + u'.';
}

// Changes the day, the start time or both, and leaves the part that isn't mentioned. "Friday"
// alone sets the date, and "4pm" alone sets the start.
QCoro::Task<QString> AssistantState::LocalReply::scheduleMove() {
    if (!block)
        co_return clarifyBlock(QStringLiteral("Which meeting or schedule block should I move?"),
                               QStringLiteral("schedule-move-block"),
                               QStringLiteral(" I\u2019ll ask for the new time next."));
    if (block->teamId) co_return teamEntryRefusal(*block);
    const std::optional<RecordTime> day = dayFromWords(normalized, now);
    const std::optional<int> minute = E::timeMinutes(text);
    // A clock time that is not on the clock ("at 99 pm") is asked for again rather than
    // dropped while the day moves.
    if ((!day && !minute) || (!minute && mentionsClockTime(normalized))) {
        LocalAssistantContext::Changes askedAbout;
        askedAbout.sessionId = block->id;
        recordPending(intent, QStringLiteral("date or time"), text, askedAbout);
        co_return QStringLiteral("Tell me the new day or time for ") + quoted(block->title) + u'.';
    }
    owner.beginAssistantChange(QStringLiteral("the time of ") + quoted(block->title));
    ScheduleBlock::Changes changes;
    if (day) changes.date = *day;
    if (minute) changes.startMinutes = *minute;
    // Kept in a variable because the reply states the resulting day and time, including the one
    // that wasn't changed.
    const ScheduleBlock moved = block->copyWith(changes);
    state.scheduleState().saveSession(moved);
    owner.recordAssistantChange();
    LocalAssistantContext::Changes context;
    context.sessionId = block->id;
    context.clearPending = true;
    focus(context);
    co_return kPlanUpdated + QStringLiteral("Moved ") + quoted(block->title) + QStringLiteral(" to ") +
        dayLabel(moved.date) + QStringLiteral(" at ") + formatMinutes(moved.startMinutes) + u'.';
}

QCoro::Task<QString> AssistantState::LocalReply::scheduleDelete() {
    if (!block)
        co_return clarifyBlock(QStringLiteral("Which schedule block should I remove?"),
                               QStringLiteral("schedule-delete-block"));
    if (block->teamId) co_return teamEntryRefusal(*block);
    // The bare title is enough as a label here, since undo then says that “Standup” has been
    // restored.
    owner.beginAssistantChange(quoted(block->title));
    state.scheduleState().deleteSession(block->id);
    owner.recordAssistantChange();
    LocalAssistantContext::Changes context;
    // The removed entry must not stay in focus, where a later request could pick it up.
    context.clearSession = true;
    context.clearPending = true;
    focus(context);
    co_return kPlanUpdated + QStringLiteral("Removed ") + quoted(block->title) +
        QStringLiteral(" from your schedule. You can undo this.");
}
