// The Jobs page keeps one inspector for its whole life and changes it in place: a refresh
// that changes nothing tells the view nothing, and a change reaches the view as the values
// and rows that differ.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "jobs/jobs_screen_state.h"
#include "state/app_state.h"
#include "support/state_seed.h"

namespace {

QStringList ids(const RowModel& model) {
    QStringList out;
    for (const RowModel::Row& row : model.rows()) out << row.id;
    return out;
}

struct ShownJob {
    ShownJob() {
        JobItem job;
        job.id = QStringLiteral("job-1");
        job.title = QStringLiteral("Ladder survey");
        job.status = QStringLiteral("ready");
        job.origin = QStringLiteral("self");
        job.createdAt = RecordTime::fromUtc(2026, 1, 5, 8, 0);
        StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@example.com"));
        StateSeed::load(state, {{"jobs", seedRecords(QList<JobItem>{job})}});
        page.setState(&state);
        page.selectJob(job.id);
    }
    JobItem job() const { return state.jobs().first(); }
    PellivaneState state;
    JobsScreenState page;
};

}  // namespace

TEST(JobInspectorPane, ARefreshChangesTheShownJobInPlace) {
    ShownJob shown;
    JobsScreenState& page = shown.page;
    JobInspectorPane* pane = page.inspector();
    ASSERT_EQ(pane->jobId(), QStringLiteral("job-1"));
    EXPECT_EQ(pane->title(), QStringLiteral("Ladder survey"));
    EXPECT_EQ(ids(*pane->tabs()), QStringList({"overview", "activity"}));
    EXPECT_EQ(pane->primaryKind(), QStringLiteral("start"));
    for (RowModel* model : {pane->tabs(), pane->resources(), pane->formRows(), pane->steps()})
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, pane);

    QSignalSpy changed(pane, &JobInspectorPane::changed);
    QSignalSpy tabsReset(pane->tabs(), &QAbstractItemModel::modelReset);
    QSignalSpy tabsInserted(pane->tabs(), &QAbstractItemModel::rowsInserted);
    QSignalSpy stepsReset(pane->steps(), &QAbstractItemModel::modelReset);
    QSignalSpy stepsChanged(pane->steps(), &QAbstractItemModel::dataChanged);

    page.rebuild();
    EXPECT_EQ(changed.count(), 0) << "nothing changed, so the view hears nothing";
    EXPECT_EQ(stepsChanged.count(), 0);

    // A working document adds the Documents tab between the two others and moves the workflow
    // on; the rows that stay are told of their changed values only.
    JobItem::Changes changes;
    changes.documentStarted = true;
    changes.documentBody = QStringLiteral("Findings");
    changes.status = QStringLiteral("active");
    shown.state.jobsState().operations().saveJob(shown.job().copyWith(changes));
    page.rebuild();
    EXPECT_EQ(page.inspector(), pane);
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(pane->hasDocument());
    EXPECT_EQ(pane->status(), QStringLiteral("active"));
    EXPECT_EQ(ids(*pane->tabs()), QStringList({"overview", "documents", "activity"}));
    EXPECT_EQ(tabsInserted.count(), 1);
    EXPECT_EQ(tabsReset.count(), 0);
    EXPECT_EQ(stepsReset.count(), 0);

    changed.clear();
    page.setInspectorTab(QStringLiteral("documents"));
    EXPECT_EQ(pane->shownTab(), QStringLiteral("documents"));
    EXPECT_EQ(changed.count(), 1);
    // A tab the job does not offer shows the Overview.
    page.setInspectorTab(QStringLiteral("form"));
    EXPECT_EQ(pane->shownTab(), QStringLiteral("overview"));
}

TEST(JobInspectorPane, WithNoJobShownItIsEmpty) {
    ShownJob shown;
    JobsScreenState& page = shown.page;
    JobInspectorPane* pane = page.inspector();
    ASSERT_FALSE(pane->jobId().isEmpty());
    page.selectTab(QStringLiteral("sent"));
    EXPECT_TRUE(page.shownJobId().isEmpty());
    EXPECT_TRUE(pane->jobId().isEmpty());
    EXPECT_TRUE(pane->title().isEmpty());
    EXPECT_EQ(pane->shownTab(), QStringLiteral("overview"));
    EXPECT_FALSE(pane->canEdit());
    for (RowModel* model : {pane->tabs(), pane->resources(), pane->formRows(), pane->steps()})
        EXPECT_EQ(model->count(), 0);
}
