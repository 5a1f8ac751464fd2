#include "shell/search/global_search_model.h"

#include "shell/workspace_intents.h"

#include "core/background.h"

#include <QQuickItem>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>

struct GlobalSearchModel::Lists {
    QList<ScheduleBlock> sessions;
    QList<JobItem> jobs;
    QList<JobTemplate> templates;
    QList<LibraryItem> libraryItems;
    QList<TeamSpace> teams;
    QList<ContactChannel> contacts;
    AccountProfile profile;
    GlobalSearchSources sources() const {
        return {sessions, jobs, templates, libraryItems, teams, contacts, profile};
    }
};

struct GlobalSearchModel::Searcher {
    // The newest search and workspace the model asked for: older ones still queued are
    // skipped, since their rows could never be shown.
    std::atomic<quint64> latestRound{0};
    std::atomic<quint64> latestGeneration{0};
    // Only the search thread touches these. The memo keeps its lists alive, so the lists it
    // describes can never be freed and their memory reused by another workspace.
    std::shared_ptr<const Lists> memoLists;
    GlobalSearchMemo memo;
};

struct GlobalSearchModel::Found {
    quint64 round = 0;
    quint64 generation = 0;
    QString query;
    std::shared_ptr<const Lists> lists;
    QList<GlobalSearchItem> items;
    QHash<QString, int> groupCounts;
};

QThreadPool* globalSearchThread() {
    // Its own thread: the work spreads its scans over the shared pool and waits for them.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        qAddPostRoutine([] { globalSearchThread()->waitForDone(); });
        return p;
    }();
    return pool;
}

namespace {

QHash<QString, int> groupCountsOf(const QList<GlobalSearchItem>& items) {
    QHash<QString, int> counts;
    // Rows come grouped, so each group is counted as one run.
    for (qsizetype i = 0, run = 0; i < items.size(); i += run) {
        run = 1;
        while (i + run < items.size() && items[i + run].group == items[i].group) ++run;
        counts[items[i].group] += int(run);
    }
    return counts;
}

}  // namespace

GlobalSearchModel::GlobalSearchModel(QObject* parent)
    : QAbstractListModel(parent), searcher_(std::make_shared<Searcher>()) {}

GlobalSearchModel::~GlobalSearchModel() {
    releaseInBackground(std::move(items_), std::move(lists_), std::move(shownLists_));
}

void GlobalSearchModel::setState(PellivaneState* state) {
    if (state_ == state) return;
    disconnect(connection_);
    state_ = state;
    takeWorkspace();
    if (state_)
        connection_ = connect(state_, &PellivaneState::areasChanged, this, [this](Change::Areas changed) {
            constexpr Change::Areas searched = Change::Jobs | Change::Sessions | Change::Templates |
                                               Change::Teams | Change::Contacts | Change::Library |
                                               Change::Account;
            if (!changed.testAnyFlags(searched)) return;
            takeWorkspace();
            rerunAfterPause();
        });
    emit stateChanged();
    rerun();
}

// Takes the workspace as it is now and works out on the search thread what every search of
// it reuses, while the user has not typed yet, so the first keystroke costs what a later one
// does. What the last keystroke matched says nothing about a changed workspace.
void GlobalSearchModel::takeWorkspace() {
    const quint64 generation = ++generation_;
    searcher_->latestGeneration = generation;
    std::shared_ptr<const Lists> old = std::move(lists_);
    if (state_) {
        const PellivaneState& s = *state_;
        lists_ = std::make_shared<const Lists>(Lists{s.sessions(), s.jobs(), s.templates(), s.libraryItems(),
                                                     s.teams(), s.contactsState().contacts(), s.profile()});
        globalSearchThread()->start([searcher = searcher_, lists = lists_, generation] {
            if (searcher->latestGeneration != generation || searcher->memoLists == lists) return;
            searcher->memo = GlobalSearchMemo::prepare(lists->sources());
            searcher->memoLists = lists;
        });
    }
    releaseInBackground(std::move(old));
}

void GlobalSearchModel::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    rerunAfterPause();
}

// A burst of keystrokes (or of changes) costs one search.
void GlobalSearchModel::rerunAfterPause() {
    if (!pause_) {
        pause_ = new QTimer(this);
        pause_->setSingleShot(true);
        pause_->setInterval(kPauseMs);
        connect(pause_, &QTimer::timeout, this, &GlobalSearchModel::rerun);
    }
    pause_->start();
}

bool GlobalSearchModel::flush() {
    if (pause_ && pause_->isActive()) rerun();
    return isSettled();
}

bool GlobalSearchModel::isSettled() const {
    return !(pause_ && pause_->isActive()) && shownRound_ == round_ && shownGeneration_ == generation_;
}

void GlobalSearchModel::rerun() {
    if (pause_) pause_->stop();
    const quint64 round = ++round_;
    const quint64 generation = generation_;
    const QString query = query_;
    if (!lists_ || query.trimmed().isEmpty()) {
        Found found{round, generation, query, nullptr, globalSearchQuickActions(), {}};
        found.groupCounts = groupCountsOf(found.items);
        show(std::move(found));
        return;
    }
    searcher_->latestRound = round;
    // Handed back behind a pointer: a copy of the rows on their way back would share them, and
    // the first subtitle written into them would then copy every row on the UI thread.
    auto search = [searcher = searcher_, lists = lists_, round, generation,
                   query]() -> std::shared_ptr<Found> {
        if (searcher->latestRound != round || searcher->latestGeneration != generation) return nullptr;
        if (searcher->memoLists != lists) {
            searcher->memo.clear();
            searcher->memoLists = lists;
        }
        auto found = std::make_shared<Found>();
        *found = {
            round, generation, query, lists, globalSearchMatches(query, lists->sources(), &searcher->memo),
            {}};
        found->groupCounts = groupCountsOf(found->items);
        return found;
    };
    const QPointer<GlobalSearchModel> self(this);
    // Followed on the application, not the model: rows found for a model that has gone are
    // let go of on a worker as well.
    QCoro::connect(runInBackground(std::move(search), globalSearchThread()), QCoreApplication::instance(),
                   [self](const std::shared_ptr<Found>& found) {
                       if (!found) return;
                       if (self)
                           self->show(std::move(*found));
                       else
                           releaseInBackground(std::move(found->items), std::move(found->lists));
                   });
}

// Rows found in a workspace that has changed since, or for an older query than the rows
// shown, never replace what is shown.
void GlobalSearchModel::show(Found found) {
    if (found.generation != generation_ || found.round <= shownRound_) {
        releaseInBackground(std::move(found.items), std::move(found.lists));
        return;
    }
    shownRound_ = found.round;
    shownGeneration_ = found.generation;
    shownQuery_ = found.query;
    // The rows shown are rewritten in place and only the difference in count is inserted or
    // removed: a reset would build every visible row of the view afresh on each keystroke,
    // and the script objects that costs wake the collector over the whole scene.
    const qsizetype before = items_.size();
    const qsizetype after = found.items.size();
    if (after < before) beginRemoveRows({}, int(after), int(before - 1));
    if (after > before) beginInsertRows({}, int(before), int(after - 1));
    std::swap(items_, found.items);
    std::swap(shownLists_, found.lists);
    described_ = QList<bool>(items_.size(), false);
    groupCounts_ = std::move(found.groupCounts);
    if (after < before) endRemoveRows();
    if (after > before) endInsertRows();
    if (const qsizetype kept = std::min(before, after); kept > 0)
        emit dataChanged(index(0), index(int(kept - 1)));
    releaseInBackground(std::move(found.items), std::move(found.lists));
    emit resultsChanged();
    if (isSettled()) emit settled();
}

int GlobalSearchModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant GlobalSearchModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items_.size()) return {};
    GlobalSearchItem& item = items_[index.row()];
    switch (role) {
        case TitleRole:
            return item.title;
        case SubtitleRole:
            // Written from the workspace the row was found in, which its indexes point into.
            if (!described_[index.row()] && shownLists_) {
                describeGlobalSearchItem(item, shownLists_->sources());
                described_[index.row()] = true;
            }
            return item.subtitle;
        case GroupRole:
            return item.group;
        case IconRole:
            return item.icon;
        case HeadingRole:
            if (index.row() > 0 && items_[index.row() - 1].group == item.group) return QString();
            return item.group + QStringLiteral(" (") + QString::number(groupCounts_.value(item.group)) +
                   QStringLiteral(")");
    }
    return {};
}

QHash<int, QByteArray> GlobalSearchModel::roleNames() const {
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {GroupRole, "group"},
            {IconRole, "icon"},
            {HeadingRole, "heading"}};
}

void GlobalSearchModel::open(int row, QQuickItem* context) {
    if (row < 0 || row >= items_.size() || !state_) return;
    static const Lists none;
    const GlobalSearchItem item = items_[row];
    if (WorkspaceIntents* intents = WorkspaceIntents::of(this))
        openGlobalSearchItem(item, (shownLists_ ? *shownLists_ : none).sources(), *intents, context,
                             state_->settingsState().reduceMotion());
}
