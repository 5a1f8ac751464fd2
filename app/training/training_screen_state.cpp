/*
 * Drives the training screen: it combines a catalogue of learning paths with the signed-in
 * account's saved progress and turns them into card, step and record data for the view. Changes to
 * the account or to training data arrive through recompute(), which points store_ at the current
 * progress before anything reads it. Navigation and filter changes end in refresh(), which
 * rebuilds the row lists and then emits viewChanged. Saving, exporting, downloading and opening
 * links run as coroutines through perform(), one at a time. Because a dialog or a save can outlast
 * the screen, the account or the open path, those coroutines copy what they need first and compare
 * it again after waiting.
 */
#include "training/training_screen_state.h"
#include "shell/kit/label_helpers.h"

#include "records/account_key.h"
#include "contacts/request_links_view.h"
#include "documents/save_file_dialog.h"
#include "platform/clipboard.h"
#include "records/errors.h"
#include "shell/kit/dialog_result.h"
#include "shell/kit/workspace_motion.h"
#include "state/app_state.h"
#include "core/serial_queue.h"

#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QTimer>

#include <algorithm>

namespace {

// perform() shows this for an exception of whatever type, so the wording has to suit every action
// that runs through it, from saving a record to opening a link.
const QString kActionFailed = QStringLiteral(
    "That action could not be completed. Your existing training records have been kept. Please try again.");

// A null state gives an empty key. The inner call passes an email string, so it picks the overload
// from the records header and does not recurse.
QString accountKey(const PellivaneState* state) {
    return state ? accountKey(state->profile().email) : QString();
}

}  // namespace

// ---- Layout rules --------------------------------------------------------------------------

namespace training_layout {

// Larger text needs wider cards, so a column count must pass both a width and a scale limit. A
// width of 1200 gives 3 columns at scale 1.0, 2 at scale 1.3 and 1 at scale 1.6.
int gridColumns(double width, double scale) {
    if (width >= 1130 && scale < 1.25) return 3;
    if (width >= 690 && scale < 1.6) return 2;
    return 1;
}

// Compares the width left after text scaling: 900 at scale 1.25 is 720 and just fits, while 900 at
// 1.5 is 600 and does not. A zero or negative scale counts as 1, which also avoids dividing by
// zero.
bool stepTilesFit(double width, double scale) { return width / (scale > 0 ? scale : 1) >= 720; }

// The limit moves in one jump rather than in proportion: a width of 1100 is wide at scale 1.3 but
// not at 1.4.
bool wideLayout(double width, double scale) { return width >= (scale > 1.3 ? 1210 : 1010); }

}  // namespace training_layout

// ---- The record dialog's checks --------------------------------------------------------------

QVariantMap trainingRecordFormErrors(const QString& course, const QString& provider, const QString& issued,
                                     const QString& review, const QString& url, const QDate& today) {
    // Holds an entry only for a field that fails, so an empty map means the form can be saved.
    // Every field is checked, letting the dialog show its errors together instead of one at a
    // time.
    QVariantMap errors;
    if (course.trimmed().isEmpty())
        errors.insert(QStringLiteral("course"), QStringLiteral("Enter the completed course."));
    if (provider.trimmed().isEmpty())
        errors.insert(QStringLiteral("provider"), QStringLiteral("Enter the provider."));
    const std::optional<QDate> issuedOn = parseTrainingDate(issued);
    // The missing-date test must come first, because the other two read the parsed value.
    // Completion today is accepted, and so is any day from 1950-01-01 on.
    if (!issuedOn || issuedOn->year() < 1950 || *issuedOn > today)
        errors.insert(QStringLiteral("issued"),
                      QStringLiteral("Use a valid date, no later than today (YYYY-MM-DD)."));
    // A blank review date is allowed. Spaces alone count as blank here and in
    // trainingRecordFromForm, so the two agree on what was left out.
    if (!review.trimmed().isEmpty()) {
        const std::optional<QDate> reviewOn = parseTrainingDate(review);
        // The order of the dates is compared only when the completion date could be read;
        // otherwise the review date just has to be a real day. With completion on 2024-05-10, a
        // review on 2024-05-10 passes and one on 2024-05-09 fails.
        if (!reviewOn || (issuedOn && *reviewOn < *issuedOn))
            errors.insert(QStringLiteral("review"), QStringLiteral("Use a date on or after completion."));
    }
    if (!url.trimmed().isEmpty()) {
        try {
            // Called for its exception alone; the parsed address is dropped and the record keeps
            // the text as typed, apart from outer spaces.
            trainingWebUri(url.trimmed());
        } catch (const FormatError&) {
            errors.insert(QStringLiteral("url"),
                          QStringLiteral("Use a full http:// or https:// address without login details."));
        }
    }
    return errors;
}

// Reports no errors itself and expects text that trainingRecordFormErrors accepts. An unreadable
// completion date would become a null QDate, and an unreadable review date would be stored as
// none. A key absent from the map reads as empty text.
ExternalTrainingRecord trainingRecordFromForm(const QVariantMap& fields) {
    const auto text = [&](const char* key) { return fields.value(QLatin1String(key)).toString(); };
    ExternalTrainingRecord record;
    record.course = text("course").trimmed();
    record.provider = text("provider").trimmed();
    record.issuedOn = parseTrainingDate(text("issued")).value_or(QDate());
    record.reference = text("reference").trimmed();
    if (!text("review").trimmed().isEmpty()) record.reviewOn = parseTrainingDate(text("review"));
    record.verificationUrl = text("url").trimmed();
    return record;
}

// ---- Card labels ---------------------------------------------------------------------------

QString trainingCardStatus(const TrainingPath& path, const TrainingPathProgress& progress) {
    const int reviewed = progress.reviewedCount(path);
    // Tested before the count, so a finished path shows this label and not "5 of 5 reviewed". With
    // two of five steps reviewed the result is "2 of 5 reviewed".
    if (progress.isReviewed(path)) return QStringLiteral("Guide reviewed");
    if (reviewed == 0) return QStringLiteral("Self-paced");
    return QStringLiteral("%1 of %2 reviewed").arg(reviewed).arg(path.steps.size());
}

// Looks at whether the path was started, not at the number of reviewed steps, so a path that was
// started with no step reviewed reads "Continue" beside the status "Self-paced".
QString trainingCardAction(const TrainingPath& path, const TrainingPathProgress& progress) {
    if (progress.isReviewed(path)) return QStringLiteral("Revisit");
    if (progress.started()) return QStringLiteral("Continue");
    return QStringLiteral("Explore");
}

// ---- Dialogs and files -----------------------------------------------------------------------

QCoro::Task<std::optional<QString>> saveTrainingFile(QString name, QByteArray bytes, QString extension,
                                                     QPointer<QQuickItem> context) {
    // Gives the chosen location, or no value when nothing was saved. Callers end quietly on no
    // value, since a cancelled save is not a failure.
    SaveFileDialog::Request request;
    request.title = QStringLiteral("Save Brelt learning document");
    request.suggestedName = name;
    request.extensions = {extension};
    request.bytes = std::move(bytes);
    request.context = context;
    auto saving = SaveFileDialog::platform().save(request);
    co_return co_await saving;
}

// Waits for the dialog's answer. Dismissal gives an invalid QVariant, which callers see as false
// from toBool() or as a value that is not a map. A dialog that cannot be created throws, which
// perform() turns into the failure notice.
QCoro::Task<QVariant> showTrainingDialog(QString file, QPointer<QQuickItem> context, QVariantMap properties) {
    QObject* dialog = openWorkspaceDialog(file, context, properties);
    if (!dialog) throw StateError(QStringLiteral("The dialog could not be opened."));
    // Shared because both callbacks hold it as well as this coroutine, so it still exists when the
    // dialog is destroyed after the answer was taken. In that case setValue is called a second
    // time.
    auto result = std::make_shared<PendingResult<QVariant>>();
    new DialogResult(dialog, [result](const QVariant& value) {
        // A map made in a view arrives as a script value.
        result->setValue(value.metaType() == QMetaType::fromType<QJSValue>()
                             ? value.value<QJSValue>().toVariant()
                             : value);
    });
    // A dialog torn down with its window counts as dismissed.
    QObject::connect(dialog, &QObject::destroyed, [result] { result->setValue(QVariant()); });
    co_return co_await *result;
}

// ---- The screen state ----------------------------------------------------------------------

TrainingScreenState::TrainingScreenState(QObject* parent)
    : StateFollower(Change::Account | Change::Training, parent) {
    // Fills the row lists before the first recompute(). Until a store is known, progressOf()
    // supplies blank progress, so the catalogue can already be listed.
    refresh();
}

TrainingScreenState::~TrainingScreenState() = default;

// Returns a reference in both cases; the blank value is static so that the reference outlives the
// call. Callers can therefore read progress without testing store_.
const TrainingPathProgress& TrainingScreenState::progressOf(const QString& pathId) const {
    static const TrainingPathProgress none;
    return store_ ? store_->progress(pathId) : none;
}

void TrainingScreenState::recompute(Change::Areas changed) {
    // The progress belongs to the workspace's training group, which announces its changes.
    if (!state()) return;
    // Must be set before accountChanged(), which uses store_ without a null test.
    store_ = &state()->trainingState().progress();
    if (changed & Change::Account)
        accountChanged();
    else
        refresh();
}

// Account news also arrives when the email behind the key is unchanged, and then the open path and
// filters must stay as they are. For a different key, the previous reader's search, filters and
// open path are cleared before the new progress is loaded and shown.
void TrainingScreenState::accountChanged() {
    const QString key = accountKey(state());
    // accountRead_ separates "not read yet" from an account whose key is empty. Without it, a
    // first empty key could equal the initial account_ and the load would be skipped.
    if (accountRead_ && key == account_) return;
    const bool first = !accountRead_;
    accountRead_ = true;
    account_ = key;
    if (!first) {
        search_.clear();
        path_ = nullptr;
        stepIndex_ = 0;
        progressFilter_ = QStringLiteral("All paths");
        topic_ = QStringLiteral("All topics");
    }
    store_->load(account_);
    refresh();
}

// Does nothing while a load is running, so repeated presses do not stack up loads.
void TrainingScreenState::retryLoad() {
    if (!store_ || store_->loading()) return;
    store_->load(account_, true);
}

// Null when no path is open or the index is outside its steps. A non-null result therefore also
// proves path_ is set, which stepReviewed() and rememberStep() rely on when they dereference it.
const TrainingStep* TrainingScreenState::step() const {
    if (!path_ || stepIndex_ < 0 || stepIndex_ >= path_->steps.size()) return nullptr;
    return &path_->steps[stepIndex_];
}

// A path must pass the search, the topic and the progress filter, and results keep catalogue
// order. The list holds pointers to catalogue entries, not copies. A progress filter other than
// the two named here hides nothing, so "All paths" needs no branch.
QList<const TrainingPath*> TrainingScreenState::visiblePaths() const {
    QList<const TrainingPath*> out;
    for (const TrainingPath& path : trainingCatalogue()) {
        if (!path.matches(search_)) continue;
        if (topic_ != u"All topics" && path.topic != topic_) continue;
        const TrainingPathProgress& progress = progressOf(path.id);
        if (progressFilter_ == u"In progress" && !(progress.started() && !progress.isReviewed(path)))
            continue;
        if (progressFilter_ == u"Reviewed" && !progress.isReviewed(path)) continue;
        out << &path;
    }
    return out;
}

// Paths started but not fully reviewed, with the latest update first. A path with no update time
// counts as 0 and so sorts behind those with a later time; the stable sort leaves equal times in
// catalogue order.
QList<const TrainingPath*> TrainingScreenState::continueOrder() const {
    QList<const TrainingPath*> out;
    for (const TrainingPath& path : trainingCatalogue()) {
        const TrainingPathProgress& progress = progressOf(path.id);
        if (progress.started() && !progress.isReviewed(path)) out << &path;
    }
    const auto time = [&](const TrainingPath* p) {
        const auto& at = progressOf(p->id).updatedAt;
        return at ? at->microsecondsSinceEpoch() : std::int64_t(0);
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const TrainingPath* a, const TrainingPath* b) { return time(a) > time(b); });
    return out;
}

// Offers a path only while the list is unfiltered, so the suggestion cannot contradict what the
// reader is searching for. The title, subtitle and id all come from here and so appear and vanish
// together.
const TrainingPath* TrainingScreenState::continuePath() const {
    if (!search_.isEmpty() || progressFilter_ != u"All paths" || topic_ != u"All topics") return nullptr;
    const QList<const TrainingPath*> order = continueOrder();
    return order.isEmpty() ? nullptr : order.first();
}

QString TrainingScreenState::continuePathId() const {
    const TrainingPath* p = continuePath();
    return p ? p->id : QString();
}

QString TrainingScreenState::continueTitle() const {
    const TrainingPath* p = continuePath();
    return p ? QStringLiteral("Continue ") + p->title : QString();
}

QString TrainingScreenState::continueSubtitle() const {
    const TrainingPath* p = continuePath();
    if (!p) return {};
    // resumeIndex is zero-based and the label is not: index 2 in a path of five steps reads "Step
    // 3 of 5".
    return QStringLiteral("Step %1 of %2 · pick up where you left off")
        .arg(progressOf(p->id).resumeIndex(*p) + 1)
        .arg(p->steps.size());
}

QString TrainingScreenState::countLabel() const {
    const qsizetype count = visiblePaths().size();
    // The leading :: is needed, because inside the class the plain name finds this member, which
    // takes no arguments, and hides the free function.
    return ::countLabel(count, QStringLiteral("path"));
}

void TrainingScreenState::setSearch(const QString& text) {
    // An unchanged value stops here, so a view that writes the same text back does not trigger
    // another rebuild of the rows. The other two filter setters do the same.
    if (search_ == text) return;
    search_ = text;
    refresh();
}

void TrainingScreenState::setProgressFilter(const QString& value) {
    if (progressFilter_ == value) return;
    progressFilter_ = value;
    refresh();
}

void TrainingScreenState::setTopic(const QString& value) {
    if (topic_ == value) return;
    topic_ = value;
    refresh();
}

// Resets the three fields directly rather than through their setters, so the rows are rebuilt once
// and not up to three times.
void TrainingScreenState::clearFilters() {
    search_.clear();
    topic_ = QStringLiteral("All topics");
    progressFilter_ = QStringLiteral("All paths");
    refresh();
}

void TrainingScreenState::setShowResources(bool shown) {
    if (showResources_ == shown) return;
    showResources_ = shown;
    // No row depends on this flag, so the signal is enough and the lists are not rebuilt.
    emit viewChanged();
}

bool TrainingScreenState::stepReviewed() const {
    return step() && progressOf(path_->id).reviewedStepIds.contains(step()->id);
}

QString TrainingScreenState::reviewLabel() const {
    if (busyAction_ == u"review") return QStringLiteral("Saving…");
    if (!path_) return {};
    // Follows what runReview() does next: it moves on from every step but the last. In a path of
    // five steps, index 4 gets the shorter label.
    return stepIndex_ == path_->steps.size() - 1 ? QStringLiteral("Mark step reviewed")
                                                 : QStringLiteral("Mark reviewed & continue");
}

int TrainingScreenState::reviewedCount() const {
    return path_ ? progressOf(path_->id).reviewedCount(*path_) : 0;
}

bool TrainingScreenState::pathReviewed() const { return path_ && progressOf(path_->id).isReviewed(*path_); }

// Guards the dereference of the optional record in recordFacts() and recordFields().
bool TrainingScreenState::hasRecord() const { return path_ && progressOf(path_->id).record.has_value(); }

// Text for display, with its captions built in. Missing parts become empty strings instead of
// missing keys, so the view can look up each key whether or not a record exists.
QVariantMap TrainingScreenState::recordFacts() const {
    const ExternalTrainingRecord r = hasRecord() ? *progressOf(path_->id).record : ExternalTrainingRecord();
    return {
        {QStringLiteral("course"), r.course},
        {QStringLiteral("provider"), r.provider},
        {QStringLiteral("completed"),
         r.issuedOn.isValid() ? QStringLiteral("Completed ") + trainingDate(r.issuedOn) : QString()},
        {QStringLiteral("reference"),
         r.reference.isEmpty() ? QString() : QStringLiteral("Reference: ") + r.reference},
        {QStringLiteral("review"),
         r.reviewOn ? QStringLiteral("Your review date: ") + trainingDate(*r.reviewOn) : QString()},
        {QStringLiteral("url"), r.verificationUrl},
    };
}

// Plain values for the dialog, under the same keys that trainingRecordFromForm reads back. Dates
// are written by trainingDate in the form parseTrainingDate accepts. A new record starts with
// today as its completion date.
QVariantMap TrainingScreenState::recordFields() const {
    if (!hasRecord())
        return {{QStringLiteral("course"), QString()},   {QStringLiteral("provider"), QString()},
                {QStringLiteral("issued"), todayText()}, {QStringLiteral("reference"), QString()},
                {QStringLiteral("review"), QString()},   {QStringLiteral("url"), QString()}};
    const ExternalTrainingRecord& r = *progressOf(path_->id).record;
    return {
        {QStringLiteral("course"), r.course},
        {QStringLiteral("provider"), r.provider},
        {QStringLiteral("issued"), trainingDate(r.issuedOn)},
        {QStringLiteral("reference"), r.reference},
        {QStringLiteral("review"), r.reviewOn ? trainingDate(*r.reviewOn) : QString()},
        {QStringLiteral("url"), r.verificationUrl},
    };
}

QString TrainingScreenState::todayText() const { return trainingDate(QDate::currentDate()); }

QVariant TrainingScreenState::recordErrors(const QString& course, const QString& provider,
                                           const QString& issued, const QString& review,
                                           const QString& url) const {
    QVariantMap all = trainingRecordFormErrors(course, provider, issued, review, url, QDate::currentDate());
    // Must be worked out before the loop below adds blank entries; after it the map is never empty
    // and "ok" would be false even for a valid form.
    all.insert(QStringLiteral("ok"), all.isEmpty());
    for (const char* key : {"course", "provider", "issued", "review", "url"})
        if (!all.contains(QLatin1String(key))) all.insert(QLatin1String(key), QString());
    return all;
}

void TrainingScreenState::copyText(const QString& text) const { Clipboard::platform().setText(text); }

// Rebuilds every list from the current fields and progress, so callers change their fields first
// and call this once. The values in each row are positional: reordering or inserting one shifts
// what the views read.
void TrainingScreenState::refresh() {
    QList<RowModel::Row> cards;
    for (const TrainingPath* path : visiblePaths()) {
        const TrainingPathProgress& progress = progressOf(path->id);
        const QString status = trainingCardStatus(*path, progress);
        cards << RowModel::Row{path->id,
                               {path->title, path->topic, path->iconKey, path->summary,
                                static_cast<int>(path->steps.size()), progress.reviewedCount(*path),
                                progress.isReviewed(*path), status, trainingCardAction(*path, progress),
                                QStringLiteral("%1. %2. Open learning path.").arg(path->title, status)}};
    }
    paths_.setRows(std::move(cards));

    QList<RowModel::Row> tiles;
    QList<RowModel::Row> paragraphs;
    QList<RowModel::Row> tryThis;
    QList<RowModel::Row> guidance;
    QList<RowModel::Row> courses;
    if (path_) {
        const TrainingPathProgress& progress = progressOf(path_->id);
        for (int i = 0; i < path_->steps.size(); ++i) {
            const TrainingStep& s = path_->steps[i];
            // The first value is the zero-based index, the form selectStep() takes, whereas
            // paragraphs and suggestions below are numbered from 1 for reading.
            tiles << RowModel::Row{
                s.id, {i, s.shortTitle, progress.reviewedStepIds.contains(s.id), i == stepIndex_}};
        }
        if (const TrainingStep* open = step()) {
            // Keyed by step and position, so a new step replaces the rows.
            const QString key = path_->id + u':' + open->id + u':';
            for (int i = 0; i < open->paragraphs.size(); ++i)
                paragraphs << RowModel::Row{key + QString::number(i), {i + 1, open->paragraphs[i]}};
            for (int i = 0; i < open->tryThis.size(); ++i)
                tryThis << RowModel::Row{key + QString::number(i), {i + 1, open->tryThis[i]}};
        }
        if (const TrainingStep* open = step())
            for (const TrainingSource& source : path_->sourcesFor(*open))
                guidance << RowModel::Row{source.id, {source.title, source.publisher, source.address}};
        // Providers belong to the path, so they are listed even without a current step, unlike the
        // sources above.
        for (int i = 0; i < path_->providers.size(); ++i) {
            const TrainingProvider& p = path_->providers[i];
            courses << RowModel::Row{QString::number(i),
                                     {i, p.course, p.organisation, p.description, p.award, p.address}};
        }
    }
    // Runs with no path open too; the empty lists then clear the rows of the path that was closed.
    steps_.setRows(std::move(tiles));
    paragraphs_.setRows(std::move(paragraphs));
    tryThis_.setRows(std::move(tryThis));
    sources_.setRows(std::move(guidance));
    providers_.setRows(std::move(courses));
    // Comes after all the row lists are replaced, so a view that reacts to the signal finds rows
    // that match the current path and step.
    emit viewChanged();
}

// ---- Navigation ----------------------------------------------------------------------------

void TrainingScreenState::openPath(const QString& id) {
    const TrainingPath* path = trainingPath(id);
    // An unknown id leaves the path that is already open untouched.
    if (!path) return;
    path_ = path;
    // Opens where the reader left off, not at the first step. The lookup uses the saved progress,
    // so it has to happen before rememberStep() records the new visit.
    stepIndex_ = progressOf(id).resumeIndex(*path);
    refresh();
    toTop(true);
    rememberStep();
}

void TrainingScreenState::closePath() {
    if (!path_) return;
    path_ = nullptr;
    stepIndex_ = 0;
    refresh();
}

void TrainingScreenState::selectStep(int index) {
    // Choosing the current step again is ignored, which avoids another scroll to the top and
    // another save of the same place.
    if (!path_ || index < 0 || index >= path_->steps.size() || index == stepIndex_) return;
    stepIndex_ = index;
    refresh();
    toTop(false);
    rememberStep();
}

void TrainingScreenState::toTop(bool includeResources) {
    // After the next frame, and only when the reader is still on the same step.
    const QString pathId = this->pathId();
    // The path and step are copied so that the timer can tell whether it is out of date. If steps
    // 1 and 2 are selected before it fires, the first callback sees index 2 instead of 1 and stays
    // silent, and the reader is sent to the top once.
    const int index = stepIndex_;
    QPointer<TrainingScreenState> self(this);
    QTimer::singleShot(0, this, [self, pathId, index, includeResources] {
        if (!self || self->pathId() != pathId || self->stepIndex_ != index) return;
        emit self->readingStart(includeResources);
    });
}

// Saves the place in the background, outside perform(), so moving between steps does not mark the
// screen busy. Before the progress has loaded, nothing is saved.
void TrainingScreenState::rememberStep() {
    if (!store_ || !store_->loaded() || !step()) return;
    const QString account = account_;
    QPointer<TrainingScreenState> self(this);
    // This lambda takes parameters and captures nothing on purpose: the closure is gone when
    // rememberStep() returns, but a coroutine's parameters are kept in its own frame until the
    // save ends.
    auto visiting = [](QPointer<TrainingScreenState> self, QString account,
                       QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await task;
        } catch (...) {
            // The account may have changed while saving; a failure for the previous one is not
            // reported to the next.
            if (self && self->account_ == account)
                emit self->notice(QStringLiteral("The guide is open, but your place could not be saved."));
        }
    };
    visiting(self, account, store_->visit(*path_, step()->id));
}

// ---- Actions -------------------------------------------------------------------------------

QCoro::Task<void> TrainingScreenState::perform(QString id, std::function<QCoro::Task<void>()> action) {
    if (busyAction_) co_return;
    QPointer<TrainingScreenState> self(this);
    const QString account = account_;
    busyAction_ = id;
    ++busyRevision_;
    emit viewChanged();
    bool failed = false;
    try {
        auto running = action();
        co_await running;
    } catch (...) {
        failed = true;
    }
    // After the wait the screen may be gone, so no member is touched before this test.
    if (!self) co_return;
    if (failed && account_ == account) emit notice(kActionFailed);
    // Cleared even if the account changed meanwhile; otherwise the screen would stay busy and
    // refuse further actions. Only the failure notice depends on the account.
    busyAction_.reset();
    ++busyRevision_;
    emit viewChanged();
}

void TrainingScreenState::reviewStep() {
    // runReview() reads path_ and the current step without testing them, so these conditions must
    // hold before it starts.
    if (!store_ || !store_->loaded() || busy() || !step()) return;
    runReview();
}

QCoro::Task<void> TrainingScreenState::runReview() {
    QPointer<TrainingScreenState> self(this);
    const TrainingPath* path = path_;
    const int index = stepIndex_;
    const QString account = account_;
    const QString stepId = path->steps[index].id;
    // Stays false if the save throws or perform() refuses to run. The lambda may refer to this
    // local because this coroutine waits for perform(), which in turn waits for the lambda.
    bool done = false;
    auto performing = perform(QStringLiteral("review"), [this, path, stepId, &done]() -> QCoro::Task<void> {
        auto marking = store_->setReviewed(*path, stepId, true);
        co_await marking;
        done = true;
    });
    co_await performing;
    // The reader may have moved on or signed out while the step was being saved. Advancing then
    // would pull them away from the place they chose.
    if (!done || !self || self->account_ != account || self->path_ != path || self->stepIndex_ != index)
        co_return;
    // With five steps, index 1 moves on to index 2. At index 4 there is nowhere to go, and the
    // notice depends on whether an earlier step is still unreviewed.
    if (index < path->steps.size() - 1) {
        selectStep(index + 1);
    } else if (progressOf(path->id).isReviewed(*path)) {
        emit notice(QStringLiteral("Guide reviewed. External training and assessment are still separate."));
    } else {
        emit notice(QStringLiteral("Step reviewed. You can revisit any earlier unreviewed steps."));
    }
}

void TrainingScreenState::unreviewStep() {
    if (!canSave() || !step()) return;
    const TrainingPath* path = path_;
    const QString stepId = step()->id;
    // The place in the path does not change, and nothing is refreshed here: the tiles follow when
    // the training change reaches recompute().
    perform(QStringLiteral("unreview"),
            [this, path, stepId]() { return store_->setReviewed(*path, stepId, false); });
}

void TrainingScreenState::resetReading(QQuickItem* context) {
    if (!canSave() || !path_) return;
    runReset(QPointer<QQuickItem>(context));
}

QCoro::Task<void> TrainingScreenState::runReset(QPointer<QQuickItem> context) {
    QPointer<TrainingScreenState> self(this);
    const TrainingPath* path = path_;
    const QString account = account_;
    // The question is asked inside the action, so the screen already counts as busy while the
    // dialog is open and no second action can start behind it.
    auto performing = perform(QStringLiteral("reset"), [self, path, account, context]() -> QCoro::Task<void> {
        auto asking = showTrainingDialog(
            QStringLiteral("TrainingConfirmDialog.qml"), context,
            {{QStringLiteral("title"), QStringLiteral("Reset this guide’s progress?")},
             {QStringLiteral("message"),
              QStringLiteral(
                  "Only the reading progress for %1 will be cleared. Your external training record, your "
                  "account and your other guides are kept.")
                  .arg(path->title)},
             {QStringLiteral("confirmLabel"), QStringLiteral("Reset reading")}});
        const QVariant answer = co_await asking;
        // Dismissing the dialog reads as false. The account is compared again because the answer
        // may come after a sign-out, and the reset must not reach another account's progress.
        if (answer.toBool() != true || !self || !self->store_ || self->account_ != account) co_return;
        auto resetting = self->store_->resetReading(*path);
        co_await resetting;
        // The saved progress is cleared even if the reader has opened another path by now, but
        // then the step on screen is left alone.
        if (!self || self->account_ != account || self->path_ != path) co_return;
        self->stepIndex_ = 0;
        self->refresh();
        self->toTop(false);
    });
    co_await performing;
}

void TrainingScreenState::exportRecord(QQuickItem* context) {
    if (!canSave()) return;
    runExport(QPointer<QQuickItem>(context));
}

QCoro::Task<void> TrainingScreenState::runExport(QPointer<QQuickItem> context) {
    QPointer<TrainingScreenState> self(this);
    const QString account = account_;
    auto performing = perform(QStringLiteral("export"), [self, account, context]() -> QCoro::Task<void> {
        const QString name = QStringLiteral("Brelt-learning-record.json");
        // The export text is taken before the first wait, so the file holds the record as it was
        // when the action began, however long the save dialog stays open.
        auto saving =
            saveTrainingFile(name, self->store_->exportJson().toUtf8(), QStringLiteral("json"), context);
        const std::optional<QString> saved = co_await saving;
        if (!saved || !self || self->account_ != account) co_return;
        QPointer<PellivaneState> central(self->state());
        bool listed = false;
        if (central) {
            // The file is already saved at this point. Catching the error here keeps a failed list
            // entry from being reported as a failed export; it only changes the wording of the
            // notice.
            try {
                auto recording = central->recordStorageDownload(*saved, QFileInfo(*saved).fileName());
                co_await recording;
                listed = true;
            } catch (...) {}
        }
        if (!self) co_return;
        emit self->notice(
            listed ? QStringLiteral("Learning record exported. Keep the file private; it includes your "
                                    "account email.")
                   : QStringLiteral("Learning record saved. It could not be added to the download list."));
    });
    co_await performing;
}

void TrainingScreenState::download(bool workbook, QQuickItem* context) {
    // Needs an open path but no loaded progress, because the documents are built into the program
    // and hold nothing of the reader's.
    if (busy() || !path_) return;
    runDownload(workbook, QPointer<QQuickItem>(context));
}

QCoro::Task<void> TrainingScreenState::runDownload(bool workbook, QPointer<QQuickItem> context) {
    QPointer<TrainingScreenState> self(this);
    const TrainingPath* path = path_;
    const QString account = account_;
    const QString asset = workbook ? path->workbookAsset() : path->guideAsset();
    // The asset path serves as the action id, so the guide and the workbook of a path can be told
    // apart while one of them is being saved.
    auto performing = perform(asset, [self, path, account, asset, workbook, context]() -> QCoro::Task<void> {
        QFile file(QStringLiteral(":/") + asset);
        // Throwing hands the failure to perform(), which shows the general notice and ends the
        // busy state.
        if (!file.open(QIODevice::ReadOnly))
            throw FileSystemError(QStringLiteral("The document could not be read."), asset);
        QByteArray bytes = file.readAll();
        if (!self || self->account_ != account) co_return;
        const QString name = QStringLiteral("Brelt-") + path->id +
                             (workbook ? QStringLiteral("-workbook.pdf") : QStringLiteral("-guide.pdf"));
        auto saving = saveTrainingFile(name, std::move(bytes), QStringLiteral("pdf"), context);
        const std::optional<QString> saved = co_await saving;
        if (!saved || !self || self->account_ != account) co_return;
        QPointer<PellivaneState> central(self->state());
        bool listed = false;
        if (central) {
            try {
                auto recording = central->recordStorageDownload(*saved, QFileInfo(*saved).fileName());
                co_await recording;
                listed = true;
            } catch (...) {}
        }
        if (!self) co_return;
        emit self->notice(
            listed ? QStringLiteral("PDF saved. It is an introductory learning document, not a certificate.")
                   : QStringLiteral("PDF saved. It could not be added to the Storage download list."));
    });
    co_await performing;
}

void TrainingScreenState::openWeb(const QString& label, const QString& address, QQuickItem* context) {
    if (busy()) return;
    runOpenWeb(label, address, QPointer<QQuickItem>(context));
}

QCoro::Task<void> TrainingScreenState::runOpenWeb(QString label, QString address,
                                                  QPointer<QQuickItem> context) {
    QPointer<TrainingScreenState> self(this);
    auto performing =
        perform(QStringLiteral("external-link"), [self, label, address, context]() -> QCoro::Task<void> {
            // Parsed before the dialog opens: an address that is not full http(s), or that carries
            // login details, throws here and the reader is never asked to confirm it. The dialog
            // and the browser then receive the same parsed form.
            const QUrl url = trainingWebUri(address);
            auto asking =
                showTrainingDialog(QStringLiteral("TrainingExternalLinkDialog.qml"), context,
                                   {{QStringLiteral("label"), label},
                                    {QStringLiteral("address"), url.toString()},
                                    {QStringLiteral("screenState"), QVariant::fromValue(self.data())}});
            const QVariant answer = co_await asking;
            if (answer.toBool() != true || !self) co_return;
            if (openRequestWebLink(url.toString()))
                emit self->notice(QStringLiteral(
                    "Your browser could not be opened. Copy the address and open it in your browser."));
        });
    co_await performing;
}

void TrainingScreenState::editRecord(QQuickItem* context) {
    if (!canSave() || !path_) return;
    runEditRecord(QPointer<QQuickItem>(context));
}

QCoro::Task<void> TrainingScreenState::runEditRecord(QPointer<QQuickItem> context) {
    QPointer<TrainingScreenState> self(this);
    const TrainingPath* path = path_;
    const QString account = account_;
    // Read before the dialog opens, so the form starts from the record of the path that was open
    // when editing began.
    const QVariantMap fields = recordFields();
    const bool editing = hasRecord();
    auto performing = perform(
        QStringLiteral("record"), [self, path, account, fields, editing, context]() -> QCoro::Task<void> {
            auto asking =
                showTrainingDialog(QStringLiteral("TrainingRecordDialog.qml"), context,
                                   {{QStringLiteral("pathTitle"), path->title},
                                    {QStringLiteral("editing"), editing},
                                    {QStringLiteral("initial"), fields},
                                    {QStringLiteral("screenState"), QVariant::fromValue(self.data())}});
            const QVariant answer = co_await asking;
            // A completed form answers with a map, and dismissal does not. The test works for
            // forms built in a view because showTrainingDialog() has already converted their
            // script values.
            if (answer.typeId() != QMetaType::QVariantMap || !self || !self->store_ ||
                self->account_ != account)
                co_return;
            // Saves to the path the form was opened for, even if another one is on screen by now.
            auto saving = self->store_->saveRecord(*path, trainingRecordFromForm(answer.toMap()));
            co_await saving;
            if (self && self->account_ == account)
                emit self->notice(
                    QStringLiteral("Personal training record saved. It has not been verified by Brelt."));
        });
    co_await performing;
}

void TrainingScreenState::removeRecord(QQuickItem* context) {
    if (!canSave() || !path_) return;
    runRemoveRecord(QPointer<QQuickItem>(context));
}

QCoro::Task<void> TrainingScreenState::runRemoveRecord(QPointer<QQuickItem> context) {
    QPointer<TrainingScreenState> self(this);
    const TrainingPath* path = path_;
    const QString account = account_;
    auto performing =
        perform(QStringLiteral("remove-record"), [self, path, account, context]() -> QCoro::Task<void> {
            auto asking = showTrainingDialog(
                QStringLiteral("TrainingConfirmDialog.qml"), context,
                {{QStringLiteral("title"), QStringLiteral("Remove this personal record?")},
                 {QStringLiteral("message"),
                  QStringLiteral(
                      "This removes the training details saved in Brelt. It does not cancel an external "
                      "qualification or delete the provider’s original certificate. Reading progress is "
                      "kept.")},
                 {QStringLiteral("confirmLabel"), QStringLiteral("Remove record")}});
            const QVariant answer = co_await asking;
            // As with a reset, the confirmation counts only for the account that was asked.
            // Success shows no notice, unlike saving a record.
            if (answer.toBool() != true || !self || !self->store_ || self->account_ != account) co_return;
            auto removing = self->store_->removeRecord(*path);
            co_await removing;
        });
    co_await performing;
}
