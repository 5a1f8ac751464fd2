#include "jobs/jobs_screen_state.h"

#include "jobs/filled_form_document.h"
#include "jobs/form_answers.h"
#include "jobs/job_inspector.h"
#include "jobs/job_operations.h"
#include "service/http_error.h"
#include "service/service_http.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"

#include <QPointer>

#include <algorithm>

namespace {

std::function<RecordTime()>& clockHook() {
    static std::function<RecordTime()> clock;
    return clock;
}

RecordTime jobsNow() { return clockHook() ? clockHook()() : RecordTime::now(); }

qint64 dayNumber(const RecordTime& t) {
    const auto f = t.fields();
    return f.year * 10000LL + f.month * 100 + f.day;
}

const QString kSaved = QStringLiteral(" · changes stay saved on this device");

const TeamSpace* teamOf(const PellivaneState& s, const JobItem& job) {
    if (!job.teamId) return nullptr;
    for (const TeamSpace& team : s.teams())
        if (team.id == *job.teamId) return &team;
    return nullptr;
}

QVariantMap stepMap(const JobWorkflowStep& step, int number, bool last) {
    return {{"key", step.key},
            {"number", number},
            {"title", step.title},
            {"detail", step.detail},
            {"done", step.done},
            {"current", step.current},
            {"attention", step.attention},
            {"last", last}};
}

QVariantMap resourceMap(const JobResourceRow& row) {
    return {{"key", row.key},
            {"icon", row.icon},
            {"title", row.title},
            {"detail", row.detail},
            {"action", row.action}};
}

}  // namespace

QString jobsRefreshErrorText(const std::exception& error) {
    if (dynamic_cast<const ServiceUnreachableError*>(&error)) return QStringLiteral("Offline") + kSaved;
    if (const auto* transport = dynamic_cast<const ServiceTransportError*>(&error))
        if (transport->kind() == ServiceTransportError::Kind::Socket ||
            transport->kind() == ServiceTransportError::Kind::Timeout)
            return QStringLiteral("Offline") + kSaved;
    QString sentence;
    if (const auto* known = dynamic_cast<const BreltError*>(&error))
        sentence = known->message();
    else
        sentence = QString::fromUtf8(error.what());
    for (const char* prefix : {"HttpException: ", "Bad state: ", "FormatException: "})
        if (sentence.startsWith(QLatin1String(prefix))) {
            sentence.remove(0, static_cast<int>(qstrlen(prefix)));
            break;
        }
    sentence = sentence.trimmed();
    if (sentence.isEmpty()) sentence = QStringLiteral("Shared work could not be refreshed.");
    // The sentence's own full stop ends it before the note.
    if (sentence.endsWith(QLatin1Char('.'))) sentence.chop(1);
    return sentence + kSaved;
}

void JobsScreenState::setClock(std::function<RecordTime()> clock) { clockHook() = std::move(clock); }

JobsScreenState::JobsScreenState(QObject* parent)
    : StateFollower(Change::Jobs | Change::Teams | Change::Templates | Change::Account, parent),
      rows_({"title", "detail", "statusTone", "badgeText", "badgeTone"}) {}

bool JobsScreenState::Entry::madeFrom(const JobItem& o) const {
    return id == o.id && title == o.title && description == o.description && status == o.status &&
           dueDate == o.dueDate && origin == o.origin && price == o.price && createdAt == o.createdAt &&
           teamName == o.teamName && counterpartyName == o.counterpartyName &&
           assigneeNames == o.assigneeNames && approvalStatus == o.approvalStatus &&
           claimedByEmail == o.claimedByEmail;
}

JobsScreenState::Entry JobsScreenState::makeEntry(const JobItem& job, const RecordTime& now,
                                                  const QString& email) const {
    Entry e;
    e.id = job.id;
    e.title = job.title;
    e.description = job.description;
    e.status = job.status;
    e.origin = job.origin;
    e.approvalStatus = job.approvalStatus;
    e.dueDate = job.dueDate;
    e.createdAt = job.createdAt;
    e.price = job.price;
    e.teamName = job.teamName;
    e.counterpartyName = job.counterpartyName;
    e.claimedByEmail = job.claimedByEmail;
    e.assigneeNames = job.assigneeNames;
    e.search = jobSearchText(job);
    e.key = jobSortKey(job);
    e.overdue = isJobOverdue(job, now);
    for (qsizetype t = 0; t < jobWorkspaceTabs().size(); ++t)
        if (jobInWorkspace(job, jobWorkspaceTabs()[t].key, email)) e.tabs |= quint8(1u << t);
    e.statusCode = job.status == QLatin1String("ready")      ? 1
                   : job.status == QLatin1String("active")   ? 2
                   : job.status == QLatin1String("archived") ? 3
                                                             : 0;
    const auto badge = jobApprovalBadge(job);
    e.values = {job.title, jobRowDetail(job, now), jobStatusTone(job), badge ? badge->text : QString(),
                badge ? badge->tone : QString()};
    return e;
}

void JobsScreenState::recompute(Change::Areas changed) {
    if (changed.testAnyFlags(Change::Jobs | Change::Account) || entriesDay_ != dayNumber(jobsNow()))
        rebuildEntries();
    relist();
}

void JobsScreenState::rebuildEntries() {
    const PellivaneState* s = state();
    static const QList<JobItem> none;
    const QList<JobItem>& jobs = s ? s->jobs() : none;
    const QString email = s ? s->profile().email : QString();
    const RecordTime now = jobsNow();
    const qint64 today = dayNumber(now);
    // The overdue marks follow the day, the tabs the account: either change makes every entry again.
    const bool keep = today == entriesDay_ && email == entriesEmail_;
    entriesDay_ = today;
    entriesEmail_ = email;

    // The usual change edits jobs in place: the same ids in the same order, each compared
    // with its own entry.
    bool sameIds = keep && jobs.size() == entries_.size();
    for (qsizetype i = 0; sameIds && i < jobs.size(); ++i) sameIds = jobs[i].id == entries_[i].id;
    if (sameIds) {
        for (qsizetype i = 0; i < jobs.size(); ++i)
            if (!entries_[i].madeFrom(jobs[i])) {
                entries_[i] = makeEntry(jobs[i], now, email);
                entries_[i].source = i;
            }
    } else {
        QList<Entry> next;
        next.reserve(jobs.size());
        QHash<QString, qsizetype> at;
        at.reserve(jobs.size());
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            const JobItem& job = jobs[i];
            if (at.contains(job.id)) continue;
            const auto held = entryAt_.constFind(job.id);
            if (keep && held != entryAt_.cend() && entries_[*held].madeFrom(job))
                next.append(entries_[*held]);
            else
                next.append(makeEntry(job, now, email));
            next.last().source = i;
            at.insert(job.id, next.size() - 1);
        }
        entries_ = std::move(next);
        entryAt_ = std::move(at);
    }

    counts_.clear();
    for (qsizetype t = 0; t < jobWorkspaceTabs().size(); ++t) {
        int n = 0;
        for (const Entry& e : std::as_const(entries_))
            if (e.tabs & (1u << t)) ++n;
        counts_.insert(jobWorkspaceTabs()[t].key, n);
    }
}

const JobItem* JobsScreenState::jobById(const QString& id) const {
    const PellivaneState* s = state();
    const auto at = entryAt_.constFind(id);
    if (!s || at == entryAt_.cend()) return nullptr;
    const qsizetype source = entries_[*at].source;
    if (source >= s->jobs().size() || s->jobs()[source].id != id) return nullptr;
    return &s->jobs()[source];
}

void JobsScreenState::relist() {
    const QString needle = jobSearchNeedle(searchText_);
    qsizetype tab = 0;
    for (qsizetype t = 0; t < jobWorkspaceTabs().size(); ++t)
        if (jobWorkspaceTabs()[t].key == workspaceTab_) tab = t;
    const quint8 tabBit = quint8(1u << tab);
    const JobSortOrder order = jobSortOrder(sortKey_);
    int wanted = -1;  // any status
    if (statusFilter_ == QLatin1String("ready")) wanted = 1;
    if (statusFilter_ == QLatin1String("active")) wanted = 2;
    if (statusFilter_ == QLatin1String("archived")) wanted = 3;
    const bool overdueOnly = statusFilter_ == QLatin1String("overdue");

    listed_.clear();
    for (const Entry& e : std::as_const(entries_)) {
        if (!(e.tabs & tabBit)) continue;
        if (overdueOnly ? !e.overdue : (wanted >= 0 && e.statusCode != wanted)) continue;
        if (!needle.isEmpty() && !e.search.contains(needle)) continue;
        listed_.append(&e);
    }
    std::stable_sort(listed_.begin(), listed_.end(), [order](const Entry* a, const Entry* b) {
        return jobSortsBefore(order, a->key, b->key);
    });

    QList<RowModel::Row> rows;
    rows.reserve(listed_.size());
    for (const Entry* e : std::as_const(listed_)) rows.append(RowModel::Row{e->id, e->values});
    rows_.setRows(std::move(rows));

    shownJobId_.clear();
    if (!listed_.isEmpty()) {
        shownJobId_ = listed_.first()->id;
        if (selectedJobId_)
            for (const Entry* e : std::as_const(listed_))
                if (e->id == *selectedJobId_) {
                    shownJobId_ = e->id;
                    break;
                }
    }

    tabs_.clear();
    for (qsizetype t = 0; t < jobWorkspaceTabs().size(); ++t) {
        const JobViewChoice& choice = jobWorkspaceTabs()[t];
        tabs_ << QVariantMap{{"key", choice.key},
                             {"label", choice.label},
                             {"count", counts_.value(choice.key)},
                             {"selected", t == tab}};
    }
    buildInspector();
    emit changed();
}

QStringList JobsScreenState::listedIds() const {
    QStringList ids;
    for (const Entry* e : listed_) ids << e->id;
    return ids;
}

QVariantList JobsScreenState::statusChips() const {
    QVariantList chips;
    for (const JobViewChoice& c : jobStatusFilters())
        chips << QVariantMap{{"key", c.key}, {"label", c.label}, {"selected", c.key == statusFilter_}};
    return chips;
}

QVariantList JobsScreenState::sorts() const {
    QVariantList list;
    for (const JobViewChoice& c : jobSorts()) list << QVariantMap{{"key", c.key}, {"label", c.label}};
    return list;
}

QString JobsScreenState::statusLine() const {
    if (refreshing_) return QStringLiteral("Refreshing shared work…");
    if (refreshError_) return *refreshError_;
    const QString n = QString::number(listed_.size());
    if (!refreshedAt_) return n + QStringLiteral(" jobs · organise, complete and hand over work");
    return n + QStringLiteral(" jobs · refreshed ") + timeLabel(refreshedAt_->toQDateTime());
}

void JobsScreenState::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    relist();
}

void JobsScreenState::selectTab(const QString& key) {
    if (key != workspaceTab_) rows_.setRows({});
    workspaceTab_ = key;
    searchText_.clear();
    selectedJobId_.reset();
    inspectorTab_ = QStringLiteral("overview");
    relist();
}

void JobsScreenState::chooseStatus(const QString& key) {
    // Another filter keeps few of the shown rows in place; the list is laid out afresh.
    if (key != statusFilter_) rows_.setRows({});
    statusFilter_ = key;
    relist();
}

void JobsScreenState::chooseSort(const QString& key) {
    if (jobSortOrder(key) != jobSortOrder(sortKey_)) {
        // A new order moves nearly every row; the list is laid out afresh rather than moved
        // row by row. The selection is the page's and stays.
        rows_.setRows({});
    }
    sortKey_ = key;
    relist();
}

void JobsScreenState::clearFilters() {
    statusFilter_ = QStringLiteral("all");
    searchText_.clear();
    relist();
}

void JobsScreenState::selectJob(const QString& id) {
    selectedJobId_ = id;
    inspectorTab_ = QStringLiteral("overview");
    relist();
}

void JobsScreenState::setInspectorTab(const QString& key) {
    inspectorTab_ = key;
    buildInspector();
    emit changed();
}

void JobsScreenState::showSentJobs() {
    workspaceTab_ = QStringLiteral("sent");
    searchText_.clear();
    selectedJobId_.reset();
    inspectorTab_ = QStringLiteral("overview");
    relist();
}

void JobsScreenState::refreshJobs() {
    QCoro::connect(refresh(), this, [] {});
}

QCoro::Task<void> JobsScreenState::refresh() {
    if (refreshing_) co_return;
    PellivaneState* s = state();
    QPointer<JobsScreenState> self(this);
    QPointer<PellivaneState> alive(s);
    refreshing_ = true;
    refreshError_.reset();
    emit changed();

    const auto run =
        [](const std::function<QCoro::Task<void>()>& step) -> QCoro::Task<std::optional<QString>> {
        try {
            if (step) co_await step();
        } catch (const std::exception& e) {
            co_return jobsRefreshErrorText(e);
        }
        co_return std::nullopt;
    };
    JobsRefreshServices services = services_;
    if (!services.syncSharedJobs && s)
        services.syncSharedJobs = [alive]() -> QCoro::Task<void> {
            if (alive) co_await alive->syncSharedJobs();
        };
    if (!services.syncTeamWorkspaces && s)
        services.syncTeamWorkspaces = [alive]() -> QCoro::Task<void> {
            if (alive) co_await alive->teamsState().syncTeamWorkspaces();
        };
    // Both start at once; the page waits for both.
    auto shared = run(services.syncSharedJobs);
    auto teams = run(services.syncTeamWorkspaces);
    const std::optional<QString> sharedError = co_await shared;
    const std::optional<QString> teamError = co_await teams;
    if (!self) co_return;
    if (sharedError || teamError)
        refreshError_ = sharedError ? sharedError : teamError;
    else
        refreshedAt_ = jobsNow();
    refreshing_ = false;
    emit changed();
}

void JobsScreenState::startJob(const QString& id) {
    PellivaneState* s = state();
    if (!s) return;
    const JobItem* job = jobById(id);
    if (!job) return;
    JobItem::Changes changes;
    changes.status = QStringLiteral("active");
    s->jobsState().operations().saveJob(job->copyWith(changes));
}

QString JobsScreenState::createDocumentFromForm(const QString& id) {
    PellivaneState* s = state();
    if (!s) return {};
    const std::optional<JobItem> current = currentJobForEditor(*s, id);
    if (!current) return {};
    // Written meanwhile (another window, a sync): open it rather than write over it.
    if (current->hasDocument()) return QStringLiteral("document");
    const QList<JobTemplate> forms = jobTemplatesFor(*s, *current);
    if (forms.isEmpty() || !jobFormIssues(forms, current->values).isEmpty()) return QStringLiteral("form");
    JobItem::Changes changes;
    changes.documentStarted = true;
    changes.documentBody = filledTemplateMarkdown(*current, forms, current->values).trimmed();
    if (current->status == QLatin1String("ready")) changes.status = QStringLiteral("active");
    s->jobsState().operations().saveJob(current->copyWith(changes));
    return QStringLiteral("document");
}

QString JobsScreenState::documentText(const QString& id) const {
    const JobItem* job = jobById(id);
    return job ? job->documentBody : QString();
}

void JobsScreenState::buildInspector() {
    inspector_.clear();
    const PellivaneState* s = state();
    if (!s || shownJobId_.isEmpty()) return;
    const JobItem* shown = jobById(shownJobId_);
    if (!shown) return;
    const JobItem& job = *shown;

    const QList<JobTemplate> forms = jobTemplatesFor(*s, job);
    const TeamSpace* team = teamOf(*s, job);
    JobInspectorFacts facts;
    for (const JobTemplate& f : forms) {
        facts.formNames << f.name;
        facts.formFieldCounts << f.fieldCount();
    }
    facts.progress = forms.isEmpty() ? 0 : jobTemplateProgress(job, forms);
    facts.openIssues = forms.isEmpty() ? 0 : static_cast<int>(jobFormIssues(forms, job.values).size());
    facts.canControl = jobCanBeEdited(*s, job);
    facts.managesTeam = team && s->teamsState().canManageTeam(*team);
    facts.canReview = inspectorCanReview(job, team != nullptr, facts.managesTeam, s->profile().email);
    const JobInspectorTerms t = jobInspectorTerms(job, facts);

    QVariantList tabs{QVariantMap{{"key", "overview"}, {"label", "Overview"}}};
    if (t.hasForms) tabs << QVariantMap{{"key", "form"}, {"label", "Form"}};
    if (t.hasDocument) tabs << QVariantMap{{"key", "documents"}, {"label", "Documents"}};
    tabs << QVariantMap{{"key", "activity"}, {"label", "Activity"}};

    QVariantList resources;
    for (const JobResourceRow& r : jobOverviewResources(job, t, facts.formNames)) resources << resourceMap(r);
    QVariantList formRows;
    for (int i = 0; i < forms.size(); ++i)
        formRows << QVariantMap{
            {"title", facts.formNames[i]},
            {"detail",
             QStringLiteral("%1 fields · %2% completed").arg(facts.formFieldCounts[i]).arg(t.progress)},
            {"action", job.status == QLatin1String("archived") ? QStringLiteral("View form")
                                                               : QStringLiteral("Fill out form")}};
    const QList<JobWorkflowStep> steps = jobWorkflowSteps(job, t);
    QVariantList stepRows;
    for (int i = 0; i < steps.size(); ++i) stepRows << stepMap(steps[i], i + 1, i == steps.size() - 1);
    const auto primary = jobPrimaryAction(job, t);
    inspector_ = {
        {"id", job.id},
        {"title", job.title},
        {"approved", job.approvalStatus == QLatin1String("approved")},
        {"status", job.status},
        {"canEdit", t.canControl && job.origin != QLatin1String("team")},
        {"tabs", tabs},
        {"shownTab", jobShownInspectorTab(inspectorTab_, t)},
        {"assignee", jobAssigneeLabel(job)},
        {"deadline", job.dueDate ? dateLabel(job.dueDate->toQDateTime()) : QStringLiteral("Not set")},
        {"workspace", jobWorkspaceLabel(job)},
        {"description",
         job.description.isEmpty() ? QStringLiteral("No description added.") : job.description},
        {"resourceHeading", jobResourceHeading(t)},
        {"resources", resources},
        {"offerDocumentFromForm", jobOffersDocumentFromForm(job, t)},
        {"signedOff", t.signedOff},
        {"signedOffLine", jobSignedOffLine(job)},
        {"completedBy", job.completedByName.value_or(QString())},
        {"formRows", formRows},
        {"hasDocument", t.hasDocument},
        {"lead", jobWorkflowLead(t)},
        {"steps", stepRows},
        {"primaryLabel", primary ? primary->label : QString()},
        {"primaryKind", primary ? primary->kind : QString()},
        {"archived", job.status == QLatin1String("archived")},
        {"finalTarget", jobFinalRecordTarget(t)},
        {"readOnly", !t.canControl || job.status == QLatin1String("archived")},
        {"managesTeam", facts.managesTeam},
        {"canDelete", t.canControl && job.origin != QLatin1String("team")},
    };
}
