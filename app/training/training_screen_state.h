#pragma once

// The changing state and the logic of the Training page: the catalogue's search and filters,
// the open learning path and step, the resources beside the reading, and the actions that
// save progress, save documents, open outside pages and keep the personal training record.
// Actions run one at a time; each is dropped while another runs, and a failure shows one
// sentence. Progress lives in a store of the screen's own for the signed-in account.

#include "shell/kit/row_model.h"
#include "shell/page_models.h"
#include "training/training_catalogue.h"
#include "training/training_progress_store.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The width rules of the page, in logical pixels; `scale` is the text scale factor.
namespace training_layout {
// Catalogue grid: 3 columns from 1130 below scale 1.25, 2 from 690 below 1.6, else 1.
int gridColumns(double width, double scale);
// The step tiles fit in one row when width / scale is at least 720.
bool stepTilesFit(double width, double scale);
// The path page puts the resources beside the reading from 1010 (1210 above scale 1.3).
bool wideLayout(double width, double scale);
}  // namespace training_layout

// The check of the record dialog's six fields, run when the user saves: the messages shown
// under the fields, keyed by field ("course", "provider", "issued", "review", "url"); empty
// when every field is acceptable.
QVariantMap trainingRecordFormErrors(const QString& course, const QString& provider, const QString& issued,
                                     const QString& review, const QString& url, const QDate& today);
// The record the dialog gives back, built from its field texts (already checked).
ExternalTrainingRecord trainingRecordFromForm(const QVariantMap& fields);

// The label of a path's state on its card.
QString trainingCardStatus(const TrainingPath& path, const TrainingPathProgress& progress);
// "Revisit", "Continue" or "Explore".
QString trainingCardAction(const TrainingPath& path, const TrainingPathProgress& progress);

// The rows of the catalogue's cards.
class TrainingPathRows : public RowModel {
    Q_OBJECT
public:
    enum Role {
        Title = FirstRole,
        Topic,
        IconKey,
        Summary,
        StepCount,
        Reviewed,
        FullyReviewed,
        Status,
        ActionWord,
        AccessibleName,
    };
    explicit TrainingPathRows(QObject* parent = nullptr)
        : RowModel({"title", "topic", "iconKey", "summary", "stepCount", "reviewed", "fullyReviewed",
                    "status", "actionWord", "accessibleName"},
                   parent) {}
};

// The tiles of the open path's step navigation.
class TrainingStepRows : public RowModel {
    Q_OBJECT
public:
    enum Role { Index = FirstRole, ShortTitle, Reviewed, Current };
    explicit TrainingStepRows(QObject* parent = nullptr)
        : RowModel({"index", "shortTitle", "reviewed", "current"}, parent) {}
};

// The paragraphs or the "Try this next" items of the open step, numbered from 1.
class TrainingTextRows : public RowModel {
    Q_OBJECT
public:
    enum Role { Number = FirstRole, Body };
    explicit TrainingTextRows(QObject* parent = nullptr) : RowModel({"number", "body"}, parent) {}
};

// The official guidance buttons of the open step.
class TrainingSourceRows : public RowModel {
    Q_OBJECT
public:
    enum Role { Title = FirstRole, Publisher, Address };
    explicit TrainingSourceRows(QObject* parent = nullptr)
        : RowModel({"title", "publisher", "address"}, parent) {}
};

// The outside course cards of the open path.
class TrainingProviderRows : public RowModel {
    Q_OBJECT
public:
    enum Role { Index = FirstRole, Course, Organisation, Description, Award, Address };
    explicit TrainingProviderRows(QObject* parent = nullptr)
        : RowModel({"index", "course", "organisation", "description", "award", "address"}, parent) {}
};

class TrainingScreenState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RowModel* paths READ pathRows CONSTANT)
    Q_PROPERTY(RowModel* steps READ stepRows CONSTANT)
    Q_PROPERTY(RowModel* paragraphs READ paragraphRows CONSTANT)
    Q_PROPERTY(RowModel* tryThis READ tryThisRows CONSTANT)
    Q_PROPERTY(RowModel* sources READ sourceRows CONSTANT)
    Q_PROPERTY(RowModel* providers READ providerRows CONSTANT)
    // The store.
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY viewChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString busyAction READ busyAction NOTIFY viewChanged)
    Q_PROPERTY(int busyRevision READ busyRevision NOTIFY viewChanged)
    Q_PROPERTY(QString account READ account NOTIFY viewChanged)
    // The catalogue.
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY viewChanged)
    Q_PROPERTY(QString progressFilter READ progressFilter WRITE setProgressFilter NOTIFY viewChanged)
    Q_PROPERTY(QString topic READ topic WRITE setTopic NOTIFY viewChanged)
    Q_PROPERTY(QString countLabel READ countLabel NOTIFY viewChanged)
    Q_PROPERTY(bool showContinue READ showContinue NOTIFY viewChanged)
    Q_PROPERTY(QString continuePathId READ continuePathId NOTIFY viewChanged)
    Q_PROPERTY(QString continueTitle READ continueTitle NOTIFY viewChanged)
    Q_PROPERTY(QString continueSubtitle READ continueSubtitle NOTIFY viewChanged)
    // The open path and step.
    Q_PROPERTY(QString pathId READ pathId NOTIFY viewChanged)
    Q_PROPERTY(QString pathTitle READ pathTitle NOTIFY viewChanged)
    Q_PROPERTY(QString pathAudience READ pathAudience NOTIFY viewChanged)
    Q_PROPERTY(QString pathIconKey READ pathIconKey NOTIFY viewChanged)
    Q_PROPERTY(QString pathLimits READ pathLimits NOTIFY viewChanged)
    Q_PROPERTY(QString pathJurisdiction READ pathJurisdiction NOTIFY viewChanged)
    Q_PROPERTY(int stepIndex READ stepIndex NOTIFY viewChanged)
    Q_PROPERTY(int stepCount READ stepCount NOTIFY viewChanged)
    Q_PROPERTY(QString stepId READ stepId NOTIFY viewChanged)
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY viewChanged)
    Q_PROPERTY(QString stepShortTitle READ stepShortTitle NOTIFY viewChanged)
    Q_PROPERTY(QStringList stepParagraphs READ stepParagraphs NOTIFY viewChanged)
    Q_PROPERTY(QStringList stepTryThis READ stepTryThis NOTIFY viewChanged)
    Q_PROPERTY(QString stepReflection READ stepReflection NOTIFY viewChanged)
    Q_PROPERTY(bool stepReviewed READ stepReviewed NOTIFY viewChanged)
    Q_PROPERTY(QString reviewLabel READ reviewLabel NOTIFY viewChanged)
    // The resources of the open path.
    Q_PROPERTY(int reviewedCount READ reviewedCount NOTIFY viewChanged)
    Q_PROPERTY(bool pathReviewed READ pathReviewed NOTIFY viewChanged)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap record READ recordFacts NOTIFY viewChanged)
    Q_PROPERTY(bool showResources READ showResources WRITE setShowResources NOTIFY viewChanged)

public:
    explicit TrainingScreenState(QObject* parent = nullptr);
    ~TrainingScreenState() override;

    RowModel* pathRows() { return &paths_; }
    RowModel* stepRows() { return &steps_; }
    RowModel* paragraphRows() { return &paragraphs_; }
    RowModel* tryThisRows() { return &tryThis_; }
    RowModel* sourceRows() { return &sources_; }
    RowModel* providerRows() { return &providers_; }
    TrainingProgressStore& store() { return *store_; }

    bool loading() const { return store_ && store_->loading(); }
    QString loadError() const { return store_ ? store_->loadError().value_or(QString()) : QString(); }
    bool canSave() const { return store_ && store_->loaded() && !busy(); }
    bool busy() const { return busyAction_.has_value(); }
    QString busyAction() const { return busyAction_.value_or(QString()); }
    int busyRevision() const { return busyRevision_; }
    QString account() const { return account_; }

    QString search() const { return search_; }
    void setSearch(const QString& text);
    QString progressFilter() const { return progressFilter_; }
    void setProgressFilter(const QString& value);
    QString topic() const { return topic_; }
    void setTopic(const QString& value);
    QString countLabel() const;
    bool showContinue() const { return continuePath() != nullptr; }
    QString continuePathId() const;
    QString continueTitle() const;
    QString continueSubtitle() const;
    // The paths that pass the search and both filters, in catalogue order.
    QList<const TrainingPath*> visiblePaths() const;
    // The started paths that are not fully reviewed, latest change first.
    QList<const TrainingPath*> continueOrder() const;

    QString pathId() const { return path_ ? path_->id : QString(); }
    QString pathTitle() const { return path_ ? path_->title : QString(); }
    QString pathAudience() const { return path_ ? path_->audience : QString(); }
    QString pathIconKey() const { return path_ ? path_->iconKey : QString(); }
    QString pathLimits() const { return path_ ? path_->limits : QString(); }
    QString pathJurisdiction() const { return path_ ? path_->jurisdiction : QString(); }
    int stepIndex() const { return stepIndex_; }
    int stepCount() const { return path_ ? static_cast<int>(path_->steps.size()) : 0; }
    QString stepId() const { return step() ? step()->id : QString(); }
    QString stepTitle() const { return step() ? step()->title : QString(); }
    QString stepShortTitle() const { return step() ? step()->shortTitle : QString(); }
    QStringList stepParagraphs() const { return step() ? step()->paragraphs : QStringList(); }
    QStringList stepTryThis() const { return step() ? step()->tryThis : QStringList(); }
    QString stepReflection() const { return step() ? step()->reflection : QString(); }
    bool stepReviewed() const;
    QString reviewLabel() const;

    int reviewedCount() const;
    bool pathReviewed() const;
    bool hasRecord() const;
    // {course, provider, completed, reference, review, url} as the pane shows them.
    QVariantMap recordFacts() const;
    bool showResources() const { return showResources_; }
    void setShowResources(bool shown);

    // Layout rules for the view.
    Q_INVOKABLE int gridColumns(double width, double scale) const {
        return training_layout::gridColumns(width, scale);
    }
    Q_INVOKABLE bool stepTilesFit(double width, double scale) const {
        return training_layout::stepTilesFit(width, scale);
    }
    Q_INVOKABLE bool wideLayout(double width, double scale) const {
        return training_layout::wideLayout(width, scale);
    }
    Q_INVOKABLE QString todayText() const;
    // Every field's message ("" when fine) and "ok".
    // Views read the map by key; as a plain value the linter leaves its keys alone.
    Q_INVOKABLE QVariant recordErrors(const QString& course, const QString& provider, const QString& issued,
                                      const QString& review, const QString& url) const;
    // The open path's record as the dialog's six field texts; without one, today's date and
    // five empty texts.
    Q_INVOKABLE QVariantMap recordFields() const;

    // ---- Navigation ----------------------------------------------------------------------
    Q_INVOKABLE void openPath(const QString& id);
    Q_INVOKABLE void closePath();
    Q_INVOKABLE void selectStep(int index);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void retryLoad();

    // ---- Actions (one at a time) ---------------------------------------------------------
    Q_INVOKABLE void reviewStep();
    Q_INVOKABLE void unreviewStep();
    Q_INVOKABLE void resetReading(QQuickItem* context);
    Q_INVOKABLE void exportRecord(QQuickItem* context);
    Q_INVOKABLE void download(bool workbook, QQuickItem* context);
    Q_INVOKABLE void openWeb(const QString& label, const QString& address, QQuickItem* context);
    Q_INVOKABLE void editRecord(QQuickItem* context);
    Q_INVOKABLE void removeRecord(QQuickItem* context);
    // Puts a text on the clipboard.
    Q_INVOKABLE void copyText(const QString& text) const;

signals:
    void viewChanged();
    // A transient message for the screen's message bar.
    void notice(const QString& text);
    // The reading pane (and, with `includeResources`, the resources pane) goes back to the top.
    void readingStart(bool includeResources);

protected:
    void recompute(Change::Areas changed) override;

private:
    const TrainingStep* step() const;
    void refresh();
    void accountChanged();
    void rememberStep();
    void toTop(bool includeResources);
    QCoro::Task<void> perform(QString id, std::function<QCoro::Task<void>()> action);
    const TrainingPath* continuePath() const;
    QCoro::Task<void> runReview();
    QCoro::Task<void> runReset(QPointer<QQuickItem> context);
    QCoro::Task<void> runExport(QPointer<QQuickItem> context);
    QCoro::Task<void> runDownload(bool workbook, QPointer<QQuickItem> context);
    QCoro::Task<void> runOpenWeb(QString label, QString address, QPointer<QQuickItem> context);
    QCoro::Task<void> runEditRecord(QPointer<QQuickItem> context);
    QCoro::Task<void> runRemoveRecord(QPointer<QQuickItem> context);

    TrainingPathRows paths_;
    TrainingStepRows steps_;
    TrainingTextRows paragraphs_;
    TrainingTextRows tryThis_;
    TrainingSourceRows sources_;
    TrainingProviderRows providers_;
    // The training group's store, once a state is set.
    QPointer<TrainingProgressStore> store_;
    // The stored progress of a path (the empty progress before a state is set).
    const TrainingPathProgress& progressOf(const QString& pathId) const;
    QString search_;
    QString progressFilter_ = QStringLiteral("All paths");
    QString topic_ = QStringLiteral("All topics");
    const TrainingPath* path_ = nullptr;
    int stepIndex_ = 0;
    std::optional<QString> busyAction_;
    int busyRevision_ = 0;
    bool showResources_ = true;
    QString account_;
    bool accountRead_ = false;
};

// Opens the save dialog titled "Save Brelt learning document" for a file of the given name
// and extension and writes the bytes there; the chosen path, or none when cancelled.
QCoro::Task<std::optional<QString>> saveTrainingFile(QString name, QByteArray bytes, QString extension,
                                                     QPointer<QQuickItem> context);

// Shows one of the training dialogs over the window of `context` and completes with the
// value it closed with (an invalid value when dismissed). Fails when it cannot be shown.
QCoro::Task<QVariant> showTrainingDialog(QString file, QPointer<QQuickItem> context, QVariantMap properties);
