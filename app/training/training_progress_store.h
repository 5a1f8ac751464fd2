#pragma once

// The reading progress of the learning paths and the person's own records of outside
// training, for one account at a time, kept on this device in the workspace's preference
// file under a key of the account's own. Every change is a read-modify-write of one path's
// entry, run one after another; nothing is written for an account whose stored progress was
// not read first, so a value that could not be read is never overwritten.

#include "platform/preference_file.h"
#include "records/record_time.h"
#include "state/account_preference_store.h"
#include "training/training_catalogue.h"
#include "training/training_records.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <utility>

struct TrainingPathProgress {
    QSet<QString> reviewedStepIds;
    std::optional<QString> lastStepId;
    std::optional<RecordTime> updatedAt;  // local
    std::optional<ExternalTrainingRecord> record;

    // The number of the path's steps marked reviewed; ids of other steps do not count.
    int reviewedCount(const TrainingPath& path) const;
    bool isReviewed(const TrainingPath& path) const { return reviewedCount(path) == path.steps.size(); }
    // The position of the last step in the path, or 0.
    int resumeIndex(const TrainingPath& path) const;
    bool started() const { return lastStepId.has_value() || !reviewedStepIds.isEmpty(); }

    // The reviewed ids sorted by character code.
    QStringList sortedReviewedIds() const;
};

boost::json::object toJson(const TrainingPathProgress& progress);
// Throws FormatError for a member of the wrong type or an unreadable record.
TrainingPathProgress trainingPathProgressFromJson(const boost::json::object& object);

class TrainingProgressStore : public QObject {
    Q_OBJECT

public:
    // On the workspace's preference file.
    explicit TrainingProgressStore(QObject* parent = nullptr);
    TrainingProgressStore(PreferenceStore preferences, QObject* parent = nullptr);
    ~TrainingProgressStore() override;

    // "vimra.training.v1." + the SHA-256 hex digest of the trimmed, lower-cased e-mail.
    static QString preferencesKey(const QString& email);

    const QString& account() const { return store_.account(); }
    bool loaded() const { return loaded_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& loadError() const { return loadError_; }

    // Loads the account of `email`; never fails (a failure sets `loadError`). Unless forced,
    // a load of the account already loaded or loading does nothing.
    QCoro::Task<void> load(const QString& email, bool force = false);

    // The stored progress of a path, or the empty progress.
    const TrainingPathProgress& progress(const QString& pathId) const;
    // The ids of the paths with an entry, in the order the entries were made.
    QStringList pathIds() const;

    // The changes. Argument checks throw from the call; the task completes once the new value
    // is written and taken over, or fails with what stopped it.
    QCoro::Task<void> visit(const TrainingPath& path, const QString& stepId);
    QCoro::Task<void> setReviewed(const TrainingPath& path, const QString& stepId, bool reviewed);
    QCoro::Task<void> resetReading(const TrainingPath& path);
    QCoro::Task<void> saveRecord(const TrainingPath& path, const ExternalTrainingRecord& record);
    QCoro::Task<void> removeRecord(const TrainingPath& path);

    // The learning record as JSON text indented by two spaces; throws StateError before a load.
    QString exportJson() const;

    // Stops every load and queued change; no notification follows.
    void dispose();
    bool disposed() const { return store_.disposed(); }

signals:
    void changed();

private:
    using Transform = std::function<TrainingPathProgress(const TrainingPathProgress&)>;
    QCoro::Task<void> change(const QString& pathId, Transform transform);
    void notify();

    AccountPreferenceStore store_;
    QList<std::pair<QString, TrainingPathProgress>> paths_;
    bool loaded_ = false;
    bool loading_ = false;
    std::optional<QString> loadError_;
};
