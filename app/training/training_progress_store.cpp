/*
 * Keeps one account's reading progress and training records in memory and writes each change
 * through to the preference file. load() switches the account, waits for pending writes, parses
 * the stored JSON and only then sets loaded_, without which changes and exports are refused. The
 * public changes each hand a small transform to change(), which queues a step that builds the new
 * JSON from the current paths and a step that takes the new paths over. Every load takes a
 * generation number from the underlying store, and work that belongs to an older generation or a
 * destroyed object is dropped.
 */
#include "training/training_progress_store.h"

#include "records/account_key.h"
#include "records/errors.h"
#include "state/storage_export.h"
#include "state/workspace_preferences.h"

#include <QPointer>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <stdexcept>

namespace {

const QString kNotAvailable =
    QStringLiteral("Saved training progress is not available. Please retry loading.");
const QString kAccountChanged = QStringLiteral("The active account changed.");
// Shown for every failed load, whatever the cause; the exception's own text is not passed on.
const QString kLoadFailed = QStringLiteral(
    "Your saved progress could not be loaded. The guides still work; retry before saving so existing records "
    "are not "
    "overwritten.");

// The size is passed along, so text containing a null character is not cut short.
boost::json::string jsonText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return boost::json::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

QString qText(const boost::json::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A static object, because progress() returns a reference that must outlive the call.
const TrainingPathProgress& emptyProgress() {
    static const TrainingPathProgress empty;
    return empty;
}

// Boost.JSON objects keep insertion order, so the order of the entries, which pathIds() reports,
// survives saving and loading.
boost::json::object pathsJson(const QList<std::pair<QString, TrainingPathProgress>>& paths) {
    boost::json::object out;
    for (const auto& [id, progress] : paths) out[jsonText(id)] = toJson(progress);
    return out;
}

}  // namespace

// ---- Progress of one path ----------------------------------------------------------------

int TrainingPathProgress::reviewedCount(const TrainingPath& path) const {
    // Counts the path's steps, not the stored ids. With four ids of this path and one the path
    // does not have, the result is 4, so stale ids can never complete a path.
    return static_cast<int>(std::count_if(path.steps.cbegin(), path.steps.cend(), [&](const TrainingStep& s) {
        return reviewedStepIds.contains(s.id);
    }));
}

int TrainingPathProgress::resumeIndex(const TrainingPath& path) const {
    if (!lastStepId) return 0;
    // A step that the path does not have gives a negative index, which becomes 0, the first step.
    return std::max(0, path.stepIndex(*lastStepId));
}

QStringList TrainingPathProgress::sortedReviewedIds() const {
    // A QSet has no stable order; sorting makes equal progress give equal JSON.
    QStringList ids(reviewedStepIds.cbegin(), reviewedStepIds.cend());
    // By UTF-16 code unit, the order of a plain character-code comparison.
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return ids;
}

// Absent values are written as null instead of being left out, so each entry has the same four
// members. trainingPathProgressFromJson() reads null as absent again.
boost::json::object toJson(const TrainingPathProgress& p) {
    boost::json::object o;
    boost::json::array reviewed;
    for (const QString& id : p.sortedReviewedIds()) reviewed.emplace_back(jsonText(id));
    o["reviewedStepIds"] = std::move(reviewed);
    if (p.lastStepId)
        o["lastStepId"] = jsonText(*p.lastStepId);
    else
        o["lastStepId"] = nullptr;
    if (p.updatedAt)
        o["updatedAt"] = jsonText(p.updatedAt->toIso());
    else
        o["updatedAt"] = nullptr;
    if (p.record)
        o["record"] = toJson(*p.record);
    else
        o["record"] = nullptr;
    return o;
}

// A missing member leaves its default, so an empty object reads as empty progress. One exception
// here makes the whole load fail, not just this path.
TrainingPathProgress trainingPathProgressFromJson(const boost::json::object& o) {
    const FormatError invalid(QStringLiteral("Invalid saved learning progress."));
    TrainingPathProgress p;
    if (const boost::json::value* reviewed = o.if_contains("reviewedStepIds")) {
        if (!reviewed->is_array()) throw invalid;
        for (const boost::json::value& id : reviewed->get_array())
            if (id.is_string()) p.reviewedStepIds.insert(qText(id.get_string()));
    }
    if (const boost::json::value* last = o.if_contains("lastStepId")) {
        if (last->is_string())
            p.lastStepId = qText(last->get_string());
        else if (!last->is_null())
            throw invalid;
    }
    if (const boost::json::value* updated = o.if_contains("updatedAt")) {
        if (updated->is_string())
            p.updatedAt = RecordTime::parseIso(qText(updated->get_string()));
        else if (!updated->is_null())
            throw invalid;
    }
    if (const boost::json::value* record = o.if_contains("record"); record && record->is_object())
        p.record = trainingRecordFromJson(*record);
    return p;
}

// ---- The store ---------------------------------------------------------------------------

TrainingProgressStore::TrainingProgressStore(QObject* parent)
    : TrainingProgressStore(createWorkspacePreferences(), parent) {}

namespace {
const QString kKeyPrefix = QStringLiteral("vimra.training.v1.");
}  // namespace

TrainingProgressStore::TrainingProgressStore(PreferenceStore preferences, QObject* parent)
    : QObject(parent), store_(std::move(preferences), kKeyPrefix) {}

// Disposing first ends the queued steps, which hold a plain `this`, before the members go away.
TrainingProgressStore::~TrainingProgressStore() { dispose(); }

QString TrainingProgressStore::preferencesKey(const QString& email) {
    return AccountPreferenceStore::keyFor(kKeyPrefix, email);
}

void TrainingProgressStore::notify() {
    if (!store_.disposed()) emit changed();
}

void TrainingProgressStore::dispose() {
    if (store_.disposed()) return;
    store_.dispose();
    // Listeners are cut off as well, so a later emit could not reach them either.
    disconnect(this, &TrainingProgressStore::changed, nullptr, nullptr);
}

QCoro::Task<void> TrainingProgressStore::load(const QString& email, bool force) {
    // The key is worked out before the first suspension; `email` is a reference and may be gone
    // once the coroutine resumes.
    const QString key = accountKey(email);
    if (store_.disposed()) co_return;
    // After a failed load both flags are false, so calling again for the same account retries even
    // without `force`.
    if (!force && key == store_.account() && (loaded_ || loading_)) co_return;
    // Makes any load still under way outdated; it finds out through current() and leaves the state
    // to this one.
    const qint64 generation = store_.switchAccount(key);
    // From here until the load succeeds, change() and exportJson() refuse to work and progress()
    // gives empty entries, so nothing of the previous account shows or gets saved under the new
    // one.
    loaded_ = false;
    loading_ = true;
    loadError_.reset();
    paths_.clear();
    notify();

    QPointer<TrainingProgressStore> self(this);
    // `self` is tested first because store_ is a member and must not be touched once the object is
    // gone.
    const auto current = [&] { return self && store_.current(generation); };
    bool failed = false;
    try {
        if (key.isEmpty()) throw StateError(QStringLiteral("Sign in to save learning progress."));
        // A change still being written is read back, not overtaken.
        auto drained = store_.drained();
        co_await drained;
        // Leaves the flags alone, as they now belong to the newer load. There is no further
        // suspension below, so this one check covers the rest of the reading.
        if (!current()) co_return;
        const std::optional<QString> stored = store_.readText();
        // A value that is there but is not text (an object, a number, a flag, null) is as
        // unreadable as damaged text: reading it as no progress would let the next step
        // visited write over it.
        if (!stored && store_.holdsOtherThanText())
            throw FormatError(QStringLiteral("Unsupported saved training data."));
        // Filled in a local list, so damage in a later entry never leaves paths_ half read. With
        // nothing stored it stays empty and the load still succeeds, which is how a new account
        // starts.
        QList<std::pair<QString, TrainingPathProgress>> paths;
        if (stored) {
            const QByteArray utf8 = stored->toUtf8();
            const boost::json::value value =
                boost::json::parse(std::string_view(utf8.constData(), utf8.size()));
            const boost::json::object* root = value.if_object();
            const boost::json::value* schema = root ? root->if_contains("schema") : nullptr;
            const boost::json::value* members = root ? root->if_contains("paths") : nullptr;
            // The parser gives an integer for 1 but a double for 1.0, and both are accepted as
            // schema 1. Any other value fails the load, so data of an unknown layout is not
            // overwritten.
            const bool schemaOne = schema && ((schema->is_int64() && schema->get_int64() == 1) ||
                                              (schema->is_uint64() && schema->get_uint64() == 1) ||
                                              (schema->is_double() && schema->get_double() == 1.0));
            if (!schemaOne || !members || !members->is_object())
                throw FormatError(QStringLiteral("Unsupported saved training data."));
            for (const auto& [id, entry] : members->get_object()) {
                if (!entry.is_object()) throw FormatError(QStringLiteral("Invalid saved learning progress."));
                paths.append({QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())),
                              trainingPathProgressFromJson(entry.get_object())});
            }
        }
        paths_ = std::move(paths);
        loaded_ = true;
        loading_ = false;
        notify();
    } catch (...) {
        failed = true;
    }
    // An outdated load must not put its error on the account that replaced it.
    if (failed && current()) {
        loadError_ = kLoadFailed;
        // Staying unloaded is what protects the stored value: change() throws before anything is
        // written.
        loaded_ = false;
        paths_.clear();
        loading_ = false;
        notify();
    }
}

// The reference points into paths_ and is valid until the next load or finished change replaces
// the list; copy the result to keep it across a co_await.
const TrainingPathProgress& TrainingProgressStore::progress(const QString& pathId) const {
    for (const auto& [id, progress] : paths_)
        if (id == pathId) return progress;
    return emptyProgress();
}

QStringList TrainingProgressStore::pathIds() const {
    QStringList ids;
    for (const auto& entry : paths_) ids << entry.first;
    return ids;
}

// Queues a read-modify-write of one path's entry. This is a coroutine, so its exceptions arrive
// through the task and not from the call.
QCoro::Task<void> TrainingProgressStore::change(const QString& pathId, Transform transform) {
    if (!loaded_ || store_.disposed()) throw StateError(kNotAvailable);
    // The paths as this change leaves them, worked out when its turn comes.
    auto paths = std::make_shared<QList<std::pair<QString, TrainingPathProgress>>>();
    // Runs at its turn in the queue and not now, so it builds on the changes before it: marking
    // step A and then step B at once saves both. Everything but `this` is captured by value, since
    // the reference to the path id may not last that long.
    auto make = [this, paths, pathId, transform] {
        *paths = paths_;
        const TrainingPathProgress next = transform(progress(pathId));
        // begin() detaches the copied list, so paths_ keeps its old content until the new text is
        // written.
        const auto at =
            std::find_if(paths->begin(), paths->end(), [&](const auto& e) { return e.first == pathId; });
        if (at != paths->end())
            at->second = next;
        else
            paths->append({pathId, next});
        // Holds every path, not just the changed one, because the account's progress is stored as
        // a single text.
        boost::json::object value;
        value["schema"] = 1;
        value["paths"] = pathsJson(*paths);
        return QString::fromStdString(boost::json::serialize(value));
    };
    // Runs after the write, so a failed write leaves the list in memory as it was. It empties the
    // shared list and can run once per change.
    auto adopt = [this, paths] {
        paths_ = std::move(*paths);
        notify();
    };
    // The store drops the change when the account moved on, and it is disposed with this
    // object, so `this` is alive whenever either step runs.
    auto queued = store_.change(store_.generation(), std::move(make), std::move(adopt), kAccountChanged);
    co_await queued;
}

QCoro::Task<void> TrainingProgressStore::visit(const TrainingPath& path, const QString& stepId) {
    // The check sits outside a coroutine, so a wrong step throws from the call itself, before
    // anything is queued.
    if (path.stepIndex(stepId) < 0) throw std::invalid_argument("Unknown learning step.");
    return change(path.id, [stepId](const TrainingPathProgress& p) {
        TrainingPathProgress next = p;
        // Starts from a copy, so the reviewed steps and the training record are carried over.
        next.lastStepId = stepId;
        next.updatedAt = RecordTime::now();
        return next;
    });
}

QCoro::Task<void> TrainingProgressStore::setReviewed(const TrainingPath& path, const QString& stepId,
                                                     bool reviewed) {
    if (path.stepIndex(stepId) < 0) throw std::invalid_argument("Unknown learning step.");
    return change(path.id, [stepId, reviewed](const TrainingPathProgress& p) {
        TrainingPathProgress next = p;
        if (reviewed)
            next.reviewedStepIds.insert(stepId);
        else
            next.reviewedStepIds.remove(stepId);
        // Marking a step, or taking the mark away, also makes it the place to resume.
        next.lastStepId = stepId;
        next.updatedAt = RecordTime::now();
        return next;
    });
}

QCoro::Task<void> TrainingProgressStore::resetReading(const TrainingPath& path) {
    return change(path.id, [](const TrainingPathProgress& p) {
        // Starts from empty progress and takes over just the training record, so started() is
        // false afterwards and the path opens at its first step.
        TrainingPathProgress next;
        next.record = p.record;
        next.updatedAt = RecordTime::now();
        return next;
    });
}

QCoro::Task<void> TrainingProgressStore::saveRecord(const TrainingPath& path,
                                                    const ExternalTrainingRecord& record) {
    // Throws from the call for a record that breaks the limits, so it never reaches the queue.
    checkTrainingRecord(record);
    return change(path.id, [record](const TrainingPathProgress& p) {
        TrainingPathProgress next = p;
        next.record = record;
        next.updatedAt = RecordTime::now();
        return next;
    });
}

QCoro::Task<void> TrainingProgressStore::removeRecord(const TrainingPath& path) {
    return change(path.id, [](const TrainingPathProgress& p) {
        TrainingPathProgress next = p;
        next.record.reset();
        next.updatedAt = RecordTime::now();
        return next;
    });
}

QString TrainingProgressStore::exportJson() const {
    // An export made before a successful load would look like an account without progress.
    if (!loaded_) throw StateError(QStringLiteral("Load saved progress before exporting."));
    boost::json::object o;
    o["schema"] = 1;
    o["account"] = jsonText(store_.account());
    // The time of export is in UTC, while the entries' updatedAt values are local.
    o["exportedAt"] = jsonText(RecordTime::nowUtc().toIso());
    o["notice"] = "Self-recorded local learning progress. Not a certificate or verification of competence.";
    o["paths"] = pathsJson(paths_);
    return QString::fromUtf8(prettyJson(o));
}
