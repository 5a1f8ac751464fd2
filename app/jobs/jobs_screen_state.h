#pragma once

// The Jobs page's changing state and all its logic: the workspace tab, the status filter, the
// search, the sort, the listed jobs as rows, the tab counts, the selection and the shown job
// with everything its inspector shows, and the refresh of shared work. The view only lays
// these out and opens the dialogs.

#include "jobs/job_inspector_pane.h"
#include "jobs/job_view.h"
#include "shell/kit/row_model.h"
#include "shell/kit/state_follower.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace rows {
enum JobListRow { JobRowTitle = RowModel::FirstRole, JobRowDetail, JobRowTone, JobRowBadge, JobRowBadgeTone };
}  // namespace rows

// The status line's text after a refresh failed: network failures (no connection, no answer
// in time) read as offline; any other failure shows its own sentence.
QString jobsRefreshErrorText(const std::exception& error);

// The two syncs a refresh runs together; the state's own unless a test replaces them.
struct JobsRefreshServices {
    std::function<QCoro::Task<void>()> syncSharedJobs;
    std::function<QCoro::Task<void>()> syncTeamWorkspaces;
};

class JobsScreenState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString workspaceTab READ workspaceTab NOTIFY changed)
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY changed)
    Q_PROPERTY(QString statusFilter READ statusFilter NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString selectedJobId READ selectedJobId NOTIFY changed)
    Q_PROPERTY(QString inspectorTab READ inspectorTab NOTIFY changed)
    Q_PROPERTY(QString shownJobId READ shownJobId NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString refreshError READ refreshError NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool filtered READ filtered NOTIFY changed)
    // The workspace tabs keyed by tab key: "label", "count", "selected".
    Q_PROPERTY(RowModel* tabs READ tabs CONSTANT)
    // The status filters keyed by status key: "label", "selected".
    Q_PROPERTY(RowModel* statusChips READ statusChips CONSTANT)
    // The orders keyed by sort key: "label".
    Q_PROPERTY(RowModel* sorts READ sorts CONSTANT)
    Q_PROPERTY(RowModel* rows READ rows CONSTANT)
    Q_PROPERTY(JobInspectorPane* inspector READ inspector CONSTANT)

public:
    explicit JobsScreenState(QObject* parent = nullptr);

    QString workspaceTab() const { return workspaceTab_; }
    QString sortKey() const { return sortKey_; }
    QString statusFilter() const { return statusFilter_; }
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    QString selectedJobId() const { return selectedJobId_.value_or(QString()); }
    QString inspectorTab() const { return inspectorTab_; }
    QString shownJobId() const { return shownJobId_; }
    bool refreshing() const { return refreshing_; }
    QString refreshError() const { return refreshError_.value_or(QString()); }
    QString statusLine() const;
    bool filtered() const {
        return !jobSearchNeedle(searchText_).isEmpty() || statusFilter_ != QLatin1String("all");
    }
    RowModel* tabs() { return &tabs_; }
    RowModel* statusChips() { return &statusChips_; }
    RowModel* sorts() { return &sorts_; }
    RowModel* rows() { return &rows_; }
    JobInspectorPane* inspector() { return &inspector_; }
    // The listed jobs' ids in list order.
    QStringList listedIds() const;
    int tabCount(const QString& key) const { return table_->counts.value(key); }

    // Shows a tab; clears the search and the selection, keeps the filter and the sort.
    Q_INVOKABLE void selectTab(const QString& key);
    Q_INVOKABLE void chooseStatus(const QString& key);
    Q_INVOKABLE void chooseSort(const QString& key);
    // Empties the search and shows every status; tab, sort and selection stay.
    Q_INVOKABLE void clearFilters();
    // A row picked in the two-pane layout.
    Q_INVOKABLE void selectJob(const QString& id);
    Q_INVOKABLE void setInspectorTab(const QString& key);
    // After "Send Job" handed a job over: the Outgoing tab, without search or selection.
    Q_INVOKABLE void showSentJobs();
    // Refreshes shared and team work; a second press while one runs does nothing.
    Q_INVOKABLE void refreshJobs();
    QCoro::Task<void> refresh();
    // The inspector's own saves: start a plain job; write the filled form into a working
    // document when the newest copy has none yet. The latter answers "document" when the
    // editor should open (written now or written meanwhile) and "form" when the form still
    // needs answers; "" when the job is gone.
    Q_INVOKABLE void startJob(const QString& id);
    Q_INVOKABLE QString createDocumentFromForm(const QString& id);
    // The working document's text of a job, for the Word export.
    Q_INVOKABLE QString documentText(const QString& id) const;
    // After a dialog: lists again unless the list already shows the jobs as they stand, in
    // which case only the shown job and its inspector are made again.
    Q_INVOKABLE void rebuild();

    void setRefreshServices(JobsRefreshServices services) { services_ = std::move(services); }
    // Workspaces of at least this many jobs are listed on a worker thread (the result arrives
    // in one step a little later); smaller ones at once. Tests lower it to reach the worker.
    static void setListInBackgroundFrom(qsizetype jobs);
    // True while a listing runs on a worker thread.
    bool listing() const { return listingRuns_ > 0; }
    // The clock the overdue rule reads; the system clock unless a test sets one.
    static void setClock(std::function<RecordTime()> clock);

signals:
    void changed();
    // The page's list follows the jobs and the filters again: a listing's result has been
    // handed over, or saved jobs were mended in their rows.
    void listed();

protected:
    void recompute(Change::Areas changed) override;

private:
    // A job as the list needs it: what its search, sort and filters read, made again only when
    // a field it was made from changed. The row's values are made from the job itself when a
    // view asks for them, so an entry keeps only what tells whether each of them changed.
    struct Entry {
        QString id;
        qsizetype source = 0;  // position in the state's job list
        QByteArray search;     // jobSearchBytes
        // Its lower-cased title is the start of `search`, not a copy.
        JobSortKey key;
        // Digests: of every job field the entry reads, and of what the title and the detail show.
        quint64 made = 0, titleMade = 0, detailMade = 0;
        bool overdue = false;
        quint8 tabs = 0;        // one bit per workspace tab, in tab order
        quint8 statusCode = 0;  // 1 "ready", 2 "active", 3 "archived", 0 any other text
        quint8 badge = 0;       // which approval badge the row shows, 0 none
        bool madeFrom(const JobItem& job) const;
    };
    static Entry makeEntry(const JobItem& job, const RecordTime& now, const QString& email);
    // Every job's entry, with where each id stands and the tab counts: shared, so a worker
    // thread can read one while the page shows another, and changed in place only while the
    // page alone holds it.
    struct EntryTable {
        QList<Entry> entries;  // in stored order
        QHash<QString, qsizetype> at;
        QHash<QString, int> counts;
        qint64 day = -1;
        RecordTime now;  // the moment the overdue marks and the rows' details are made for
        QString email;
    };
    // What a listing reads besides the entries.
    struct ListRequest {
        QByteArray needle;  // jobSearchNeedleBytes
        quint8 tabBit = 1;
        JobSortOrder order{};
        int wanted = -1;  // status code, or any status
        bool overdueOnly = false;
    };
    struct Listing {
        std::shared_ptr<EntryTable> table;
        QList<qsizetype> listed;    // rows of table->entries, in list order
        QList<RowModel::Row> rows;  // ids alone: the values are made when a view asks
        // Rows of `rows` whose shown values differ from those of the previous table's entries,
        // with the roles that differ.
        QList<std::pair<int, QList<int>>> changed;
        bool relayOut = false;  // most rows come or go: the list is laid out afresh
    };
    // The entries made again from `jobs` where a job changed (any thread).
    static std::shared_ptr<EntryTable> rebuildEntries(const QList<JobItem>& jobs,
                                                      std::shared_ptr<const EntryTable> previous,
                                                      const RecordTime& now, const QString& email);
    static bool listedBy(const Entry& entry, const ListRequest& request);
    // The roles of a row whose values differ between two entries of one job.
    static QList<int> changedRoles(const Entry& before, const Entry& after);
    // Filter, sort and rows (any thread); `previous`, when the entries were made again, is the
    // table the shown rows were made from.
    static Listing listEntries(std::shared_ptr<EntryTable> table, const ListRequest& request,
                               const QList<RowModel::Row>& shown, std::shared_ptr<const EntryTable> previous);
    ListRequest listRequest() const;
    // Makes the entries of the jobs `ids` again and tells their rows what changed, when every
    // one of them keeps its place in the list; false when the list must be made again.
    bool mendRows(const QStringList& ids);
    // The shown job as the state holds it now.
    const JobItem* jobById(const QString& id) const;
    // A listed row's value, made from its job as the state holds it now.
    QVariant rowValue(const QString& id, int role) const;
    void relist();
    void applyListing(Listing listing, bool rebuilt, quint64 jobsRevision, quint64 jobChanges);
    // Whether the table and the rows stand for the state's jobs as they are now, with no
    // listing on its way.
    bool listCurrent() const;
    void finishRelist();
    void buildTabs();
    void buildInspector();
    QString workspaceTab_ = QStringLiteral("personal");
    QString sortKey_ = QStringLiteral("newest");
    QString searchText_;
    std::optional<QString> selectedJobId_;
    QString inspectorTab_ = QStringLiteral("overview");
    QString statusFilter_ = QStringLiteral("all");
    bool refreshing_ = false;
    std::optional<RecordTime> refreshedAt_;
    std::optional<QString> refreshError_;

    JobsRefreshServices services_;
    std::shared_ptr<EntryTable> table_ = std::make_shared<EntryTable>();
    // Raised by every change of the jobs; the table is current while it was built at the
    // latest one.
    quint64 jobsRevision_ = 1;
    quint64 tableRevision_ = 0;
    // The state's count of job list changes that the table was made or mended from.
    quint64 tableJobChanges_ = ~quint64(0);
    // Raised by every listing asked for: only the newest one's result is handed over.
    quint64 listGeneration_ = 0;
    int listingRuns_ = 0;
    QList<qsizetype> listed_;
    RowModel tabs_;
    RowModel statusChips_;
    RowModel sorts_;
    QString shownJobId_;
    JobInspectorPane inspector_;
    RowModel rows_;
};
