// The end-to-end bench's driver, loaded into the real `brelt` program only when the bench
// starts it with BRELT_BENCH_DRIVER naming this library. It drives the real views by object
// name with real mouse and key events, keeps a 4 ms heartbeat on the UI thread and prints,
// per interaction, the longest time the heartbeat waited (the longest stall), the bytes of the
// files written under the data folder while idle, and the resident memory.
//
// The script is chosen by BRELT_BENCH_SCRIPT: "jobs" (open Jobs, search, edit and save a job,
// global search, idle on Jobs and Teams), "team" (the Teams page idle, then one new message
// arriving, then idle again), "assistant" (the Assistant page opened, then two offline
// questions), "storage" (Settings -> Data & Storage opened over a large Library, a rescan,
// a file search) or "inbox" (the Inbox over its activity: opened, its tabs, a search, an
// answer; "inbox-floor" opens an empty one). With BRELT_BENCH_WHY_FRAMES set, each idle page also prints what still
// happened on it (signals and events, most frequent first), to find what asks for its frames.

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaMethod>
#include <QSet>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <functional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

double monotonicMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

const bool printStalls = qEnvironmentVariableIsSet("BRELT_BENCH_STALLS");

class Heartbeat : public QObject {
public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(4);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0) longest_ = std::max(longest_, now - last_);
            // With BRELT_BENCH_STALLS set, every stall over 20 ms is printed with the time it
            // ended (CLOCK_MONOTONIC, as a profiler records it), to find it in a profile; so are
            // the start of each measure and each figure's report.
            if (last_ >= 0 && now - last_ > 20'000'000 && printStalls)
                std::fprintf(stderr, "E2E-STALL %.1f ms ending at %.1f ms\n", double(now - last_) / 1e6,
                             monotonicMs());
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    // Starts a new measure; the longest gap since, in milliseconds, is `longest()`.
    void restart() {
        // The start of each measure too, so a profile can be cut to one interaction.
        if (printStalls) std::fprintf(stderr, "E2E-MARK measure starts at %.1f ms\n", monotonicMs());
        longest_ = 0;
        last_ = clock_.nsecsElapsed();
    }
    double longest() const {
        // A stall still running counts too.
        const qint64 open = clock_.nsecsElapsed() - last_;
        return double(std::max(longest_, open)) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 longest_ = 0;
};

std::atomic<int> framesDrawn{0};
QQuickWindow* window = nullptr;
QQuickItem* root = nullptr;
Heartbeat* heart = nullptr;

void report(const char* key, double value) {
    if (printStalls) std::fprintf(stderr, "E2E-MARK %s reported at %.1f ms\n", key, monotonicMs());
    std::printf("E2E %s %.3f\n", key, value);
    std::fflush(stdout);
}

void fail(const QString& why) {
    std::printf("E2E-FAILED %s\n", qPrintable(why));
    // With BRELT_BENCH_SHOTS naming a folder, what the window showed when the script stopped.
    if (const QString shots = qEnvironmentVariable("BRELT_BENCH_SHOTS"); !shots.isEmpty() && window)
        window->grabWindow().save(shots + QStringLiteral("/failed.png"));
    std::fflush(stdout);
    // Out at once: the script cannot go on, and a nested wait would not see an exit.
    std::_Exit(3);
}

// Runs the event loop for `ms`; the heartbeat keeps beating meanwhile.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& ready, int ms) {
    QDeadlineTimer deadline(ms);
    while (!ready()) {
        if (deadline.hasExpired()) return false;
        pause(10);
    }
    return true;
}

QQuickItem* findIn(QQuickItem* item, const QString& name, bool prefix) {
    if (!item || !item->isVisible()) return nullptr;
    const QString own = item->objectName();
    if (prefix ? own.startsWith(name) : own == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findIn(child, name, prefix)) return found;
    return nullptr;
}

QQuickItem* find(const QString& name, bool prefix = false) {
    return findIn(window->contentItem(), name, prefix);
}

QQuickItem* need(const QString& name, bool prefix = false, int ms = 30000) {
    QQuickItem* found = nullptr;
    if (!waitFor([&] { return (found = find(name, prefix)) != nullptr; }, ms)) fail("no item " + name);
    return found;
}

void click(QQuickItem* item) {
    if (!item) return;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

QString screen() {
    QObject* model = root->property("app").value<QObject*>();
    return model ? model->property("screen").toString() : QString();
}

// Bytes of the files under the data folder, by path, with their time of change.
QHash<QString, QPair<qint64, qint64>> dataFiles() {
    QHash<QString, QPair<qint64, qint64>> files;
    QDirIterator it(qEnvironmentVariable("APPDATA"), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files.insert(info.filePath(), {info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    return files;
}

qint64 bytesWrittenSince(const QHash<QString, QPair<qint64, qint64>>& before) {
    qint64 bytes = 0;
    const auto now = dataFiles();
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto was = before.constFind(it.key());
        if (was == before.cend() || was->second != it->second) bytes += it->first;
    }
    return bytes;
}

double memoryKib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble();
    return 0;
}

// What the allocator holds and how much of it is in use: a resident size that climbs while
// the part in use stays level is memory freed but kept, not memory still held.
QString heapInUse() {
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return QStringLiteral("heap %1 KiB in use of %2 KiB")
        .arg((info.uordblks + info.hblkhd) / 1024)
        .arg((info.arena + info.hblkhd) / 1024);
#else
    return QStringLiteral("heap not known");
#endif
}

// With BRELT_BENCH_MEMORY set, where the memory stands after each step of a script, so a
// peak can be put down to the step that made it.
void memoryStep(const char* step) {
    static const bool wanted = qEnvironmentVariableIsSet("BRELT_BENCH_MEMORY");
    if (!wanted) return;
    std::fprintf(stderr, "memory after %s: resident %.0f KiB, highest %.0f KiB, %s\n", step,
                 memoryKib("VmRSS:"), memoryKib("VmHWM:"), qPrintable(heapInUse()));
}

// Types `text` one key at a time, a person's pace apart; the longest stall over all keys.
double typeSlowly(const QString& text) {
    double longest = 0;
    for (const QChar c : text) {
        heart->restart();
        QTest::keyClick(window, c.toLatin1());
        pause(150);
        longest = std::max(longest, heart->longest());
    }
    return longest;
}

double idle(int seconds, qint64* written) {
    const auto before = dataFiles();
    heart->restart();
    pause(seconds * 1000);
    const double longest = heart->longest();
    *written = bytesWrittenSince(before);
    return longest;
}

void openPage(int page, const char* ready) {
    QQuickItem* nav = need(QStringLiteral("workspace-nav-%1").arg(page));
    click(nav);
    need(QString::fromLatin1(ready));
}

void jobsScript() {
    const int idleSeconds = qEnvironmentVariableIntValue("BRELT_BENCH_IDLE_SECONDS");
    heart->restart();
    openPage(2, "jobsList");
    QQuickItem* list = need(QStringLiteral("jobsList"));
    waitFor([&] { return list->property("count").toInt() > 0; }, 120000);
    pause(500);
    report("open_jobs_stall_ms", heart->longest());
    report("jobs_listed", list->property("count").toDouble());
    memoryStep("opening Jobs");

    click(need(QStringLiteral("jobsSearch")));
    pause(300);
    report("jobs_search_key_stall_ms", typeSlowly(QStringLiteral("boiler")));
    pause(1000);
    report("jobs_found", list->property("count").toDouble());
    memoryStep("the Jobs search");
    // Back to the whole list: the search emptied, key by key.
    double clearing = 0;
    for (int i = 0; i < 6; ++i) {
        heart->restart();
        QTest::keyClick(window, Qt::Key_Backspace);
        pause(150);
        clearing = std::max(clearing, heart->longest());
    }
    report("jobs_search_clear_stall_ms", clearing);
    waitFor([&] { return list->property("count").toInt() > 0; }, 120000);
    pause(1000);
    memoryStep("clearing the search");

    QQuickItem* row = need(QStringLiteral("jobsRow-"), true);
    click(row);
    pause(500);
    click(need(QStringLiteral("jobInspectorEdit")));
    QQuickItem* name = need(QStringLiteral("jobEditorName"));
    pause(500);
    click(name);
    QTest::keyClick(window, Qt::Key_End);
    QTest::keyClick(window, 'x');
    pause(300);
    heart->restart();
    click(need(QStringLiteral("jobEditorSave")));
    waitFor([] { return find(QStringLiteral("jobEditorName")) == nullptr; }, 30000);
    pause(1500);
    report("save_job_stall_ms", heart->longest());
    memoryStep("saving a job");

    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    need(QStringLiteral("globalSearchField"));
    pause(500);
    report("global_search_key_stall_ms", typeSlowly(QStringLiteral("boiler")));
    pause(500);
    QTest::keyClick(window, Qt::Key_Escape);
    waitFor([] { return find(QStringLiteral("globalSearchField")) == nullptr; }, 10000);
    pause(2000);
    memoryStep("the global search");

    qint64 written = 0;
    report("idle_jobs_stall_ms", idle(idleSeconds, &written));
    report("idle_jobs_bytes", double(written));
    memoryStep("idling on Jobs");
    openPage(6, "workspace-page-6");
    pause(2000);
    report("idle_teams_stall_ms", idle(idleSeconds, &written));
    report("idle_teams_bytes", double(written));
}

double cpuTicks() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    // The fields after the program's name: utime and stime are the 12th and 13th.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toDouble() + fields.value(12).toDouble();
}

// The UI-thread process's CPU while idle, in milliseconds per second.
double idleCost(int seconds, double* stall, qint64* written) {
    const double before = cpuTicks();
    *stall = idle(seconds, written);
    return (cpuTicks() - before) * 10.0 / seconds;
}

void pagesScript(int seconds);

void teamScript() {
    const int idleSeconds = qEnvironmentVariableIntValue("BRELT_BENCH_IDLE_SECONDS");
    qint64 written = 0;
    double stall = 0;
    pause(2000);
    report("idle_dashboard_cpu_ms_per_s", idleCost(idleSeconds, &stall, &written));
    report("idle_dashboard_stall_ms", stall);
    openPage(6, "workspace-page-6");
    pause(15000);  // the first rounds bring the team in
    const double rssBefore = memoryKib("VmRSS:");
    report("idle_team_cpu_ms_per_s", idleCost(idleSeconds, &stall, &written));
    report("idle_team_stall_ms", stall);
    report("idle_team_bytes", double(written));
    // The bench posts one message now; the next rounds bring it in.
    std::printf("E2E-POST-MESSAGE\n");
    std::fflush(stdout);
    report("new_message_stall_ms", idle(10, &written));
    report("new_message_bytes", double(written));
    report("idle_team_again_cpu_ms_per_s", idleCost(idleSeconds, &stall, &written));
    report("rss_growth_kib", memoryKib("VmRSS:") - rssBefore);
    if (const int pageSeconds = qEnvironmentVariableIntValue("BRELT_BENCH_PAGE_SECONDS"); pageSeconds > 0)
        pagesScript(pageSeconds);
    // The long window: the team left idle for minutes of refreshes, its memory sampled as it
    // goes, so a slow climb shows apart from the first rounds settling.
    const int memorySeconds = qEnvironmentVariableIntValue("BRELT_BENCH_MEMORY_SECONDS");
    if (memorySeconds <= 0) return;
    const double windowStart = memoryKib("VmRSS:");
    report("rss_window_start_kib", windowStart);
    double highest = windowStart;
    for (int elapsed = 0; elapsed < memorySeconds;) {
        const int step = std::min(30, memorySeconds - elapsed);
        pause(step * 1000);
        elapsed += step;
        const double now = memoryKib("VmRSS:");
        highest = std::max(highest, now);
        std::printf("E2E-MEMORY %d s: %.0f KiB resident, %s\n", elapsed, now, qPrintable(heapInUse()));
        std::fflush(stdout);
    }
    report("rss_window_end_kib", memoryKib("VmRSS:"));
    report("rss_window_highest_kib", highest);
}

// ---- The Assistant: its page opening over a long conversation, and offline questions ----

// Whether the Assistant page still works on a turn.
bool assistantBusy() {
    QQuickItem* page = find(QStringLiteral("assistantScreen"));
    QObject* state = page ? page->property("screenState").value<QObject*>() : nullptr;
    return state && state->property("busy").toBool();
}

void assistantScript() {
    heart->restart();
    openPage(4, "assistant-messages");
    QQuickItem* list = need(QStringLiteral("assistant-messages"));
    waitFor([&] { return list->property("count").toInt() > 0; }, 60000);
    pause(1000);
    report("assistant_open_stall_ms", heart->longest());
    memoryStep("opening the Assistant");

    // A question about the day, and one that names a job with two words misspelt.
    const char* const questions[] = {"what's on today", "who is on the boilr servise block 13 job"};
    double stall = 0, replyMs = 0;
    qint64 written = 0;
    for (const char* question : questions) {
        QQuickItem* field = need(QStringLiteral("assistant-composer-field"));
        field->setProperty("text", QString::fromLatin1(question));
        pause(300);
        const int before = list->property("count").toInt();
        const auto files = dataFiles();
        QElapsedTimer clock;
        heart->restart();
        clock.start();
        click(need(QStringLiteral("assistant-send")));
        if (!waitFor([&] { return !assistantBusy() && list->property("count").toInt() >= before + 2; },
                     120000))
            fail(QStringLiteral("the assistant did not answer"));
        replyMs = std::max(replyMs, double(clock.elapsed()));
        // What follows the reply (the page taking it, the save starting) counts too.
        pause(1500);
        stall = std::max(stall, heart->longest());
        pause(3500);
        written = std::max(written, bytesWrittenSince(files));
        memoryStep("an offline question");
    }
    report("assistant_question_stall_ms", stall);
    report("assistant_reply_ms", replyMs);
    report("assistant_question_bytes", double(written));
}

// ---- Settings -> Data & Storage over a large Library ---------------------------------------
// Its Storage section opened (the inventory's scan runs off the window; its result reaching
// the page counts), a rescan, and the file search typed a key at a time.

// The page state of the open Data & Storage page, or null.
QObject* storagePageState() {
    QQuickItem* page = find(QStringLiteral("data-storage-storage"));
    if (!page) return nullptr;
    for (QObject* child : page->children())
        if (qstrcmp(child->metaObject()->className(), "DataStorageSettingsPageState") == 0) return child;
    return nullptr;
}

// Whether the page holds an inventory and no scan runs.
bool storageSettled(int scansAtLeast) {
    QObject* state = storagePageState();
    return state && state->property("hasInventory").toBool() && !state->property("loading").toBool() &&
           state->property("scansStarted").toInt() >= scansAtLeast;
}

void storageScript() {
    openPage(8, "workspace-page-8");
    pause(1500);
    click(need(QStringLiteral("settings-storage-toggle")));
    pause(1000);
    heart->restart();
    click(need(QStringLiteral("settings-storage-files")));
    need(QStringLiteral("storage-file-list"));
    if (!waitFor([] { return storageSettled(1); }, 300000))
        fail(QStringLiteral("the storage scan did not end"));
    pause(1000);
    report("storage_open_stall_ms", heart->longest());
    report("storage_files_listed", storagePageState()->property("visibleCount").toDouble());
    memoryStep("opening Data & Storage");

    const int scans = storagePageState()->property("scansStarted").toInt();
    heart->restart();
    click(need(QStringLiteral("storage-refresh")));
    if (!waitFor([&] { return storageSettled(scans + 1); }, 300000))
        fail(QStringLiteral("the storage rescan did not end"));
    pause(1000);
    report("storage_rescan_stall_ms", heart->longest());

    click(need(QStringLiteral("storage-file-search")));
    pause(300);
    report("storage_search_key_stall_ms", typeSlowly(QStringLiteral("evidence 12")));
    pause(500);
    report("storage_files_found", storagePageState()->property("visibleCount").toDouble());
    memoryStep("the storage search");
}

// ---- Idle pages, the team's tabs and the Inbox at scale -----------------------------------
// Frames drawn and process CPU (every thread) per second on each page left idle, the stalls
// of opening the team's card, its Chat and its Jobs tab again, and the Inbox's interactions
// with the rewrites of the workspace file an answer costs. Ratios are taken by the bench
// against the idle dashboard of the same run.

// ---- What asks for frames (BRELT_BENCH_WHY_FRAMES) ------------------------------------------
// With BRELT_BENCH_WHY_FRAMES set, each idle page also prints the signals emitted and the
// events delivered while it idles, most frequent first: on a page where nothing changes, what
// still happens is what asks for the frames.

QString describe(QObject* object) {
    if (!object) return QStringLiteral("(none)");
    QString text = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty()) text += QStringLiteral(" '%1'").arg(object->objectName());
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        text += QStringLiteral(" %1x%2%3")
                    .arg(item->width())
                    .arg(item->height())
                    .arg(item->isVisible() ? "" : " hidden");
        for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
            if (!up->objectName().isEmpty()) return text + QStringLiteral(" in '%1'").arg(up->objectName());
    }
    for (QObject* up = object->parent(); up; up = up->parent())
        if (!up->objectName().isEmpty()) return text + QStringLiteral(" under '%1'").arg(up->objectName());
    return text;
}

class WhyFrames : public QObject {
public:
    void watch() {
        QSet<QObject*> objects;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            objects.insert(item);
            for (QObject* child : item->findChildren<QObject*>()) objects.insert(child);
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(window->contentItem());
        objects.insert(root);
        for (QObject* child : root->findChildren<QObject*>()) objects.insert(child);
        for (QObject* child : QCoreApplication::instance()->findChildren<QObject*>()) objects.insert(child);
        objects.remove(this);
        for (QObject* object : objects) {
            const QMetaObject* meta = object->metaObject();
            for (int i = 0; i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                if (method.methodType() != QMetaMethod::Signal || method.name() == "destroyed" ||
                    method.name() == "objectNameChanged")
                    continue;
                connections_ << QMetaObject::connect(object, i, this, kSlot, Qt::DirectConnection);
            }
        }
        QCoreApplication::instance()->installEventFilter(this);
        std::fprintf(stderr, "WHY watching %lld objects, %lld signals\n", qlonglong(objects.size()),
                     qlonglong(connections_.size()));
    }
    void print(const QString& page) {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const auto& c : std::as_const(connections_)) QObject::disconnect(c);
        connections_.clear();
        auto top = [](const QHash<QString, int>& counts) {
            QList<QPair<int, QString>> list;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                list << qMakePair(it.value(), it.key());
            std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first > b.first; });
            return list.mid(0, 30);
        };
        for (const auto& [n, what] : top(signals_))
            std::fprintf(stderr, "WHY %s signal %d %s [%s]\n", qPrintable(page), n, qPrintable(what),
                         qPrintable(values_.value(what).join(QStringLiteral(" | "))));
        for (const auto& [n, what] : top(events_))
            std::fprintf(stderr, "WHY %s event %d %s\n", qPrintable(page), n, qPrintable(what));
        signals_.clear();
        values_.clear();
        events_.clear();
    }

    int qt_metacall(QMetaObject::Call call, int id, void** args) override {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod) return id;
        if (QObject* from = sender()) {
            const int index = senderSignalIndex();
            const QMetaObject* meta = from->metaObject();
            const QString key = describe(from) + QStringLiteral(" : ") +
                                QString::fromLatin1(meta->method(index).methodSignature());
            ++signals_[key];
            // The values a property took, a few of them: a key that flips and flips back shows.
            for (int p = 0; p < meta->propertyCount(); ++p)
                if (meta->property(p).notifySignalIndex() == index) {
                    QStringList& seen = values_[key];
                    if (seen.size() < 6) seen << meta->property(p).read(from).toString().left(60);
                    break;
                }
        }
        return -1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MetaCall)
            ++events_[QStringLiteral("%1 to %2").arg(int(event->type())).arg(describe(watched))];
        else
            ++events_[QStringLiteral("MetaCall to %1").arg(describe(watched))];
        return false;
    }

private:
    static constexpr int kSlot = 1000;  // past any method of this class: lands in qt_metacall
    QList<QMetaObject::Connection> connections_;
    QHash<QString, int> signals_;
    QHash<QString, QStringList> values_;
    QHash<QString, int> events_;
};

void idlePage(const QString& key, int seconds) {
    pause(2000);  // the page's entrance and first rows
    static const bool why = qEnvironmentVariableIsSet("BRELT_BENCH_WHY_FRAMES");
    WhyFrames whyFrames;
    if (why) whyFrames.watch();
    const int frames = framesDrawn.load();
    const double cpu = cpuTicks();
    pause(seconds * 1000);
    report(qPrintable(QStringLiteral("idle_page_%1_frames_per_s").arg(key)),
           double(framesDrawn.load() - frames) / seconds);
    report(qPrintable(QStringLiteral("idle_page_%1_cpu_ms_per_s").arg(key)),
           (cpuTicks() - cpu) * 10.0 / seconds);
    if (why) whyFrames.print(key);
}

// The rewrites of the workspace file (the largest file of the data folder) within `ms`.
int workspaceRewritesWithin(int ms) {
    const auto files = dataFiles();
    QString largest;
    qint64 size = -1;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (it->first > size) {
            size = it->first;
            largest = it.key();
        }
    int rewrites = 0;
    QPair<qint64, qint64> last = files.value(largest);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        pause(5);
        const QFileInfo info(largest);
        const QPair<qint64, qint64> now{info.size(), info.lastModified().toMSecsSinceEpoch()};
        if (now != last) ++rewrites;
        last = now;
    }
    return rewrites;
}

// The Inbox opened over its activity, each category tab, a search typed key by key, and one
// request declined with the rewrites of the workspace file it costs. Over an empty Inbox only
// the opening is measured: that is the floor of the others.
void inboxInteractions(int seconds, bool empty = false) {
    heart->restart();
    openPage(9, empty ? "inboxScreen" : "inbox-request-list");
    if (empty) {
        pause(1000);
        report("open_inbox_stall_ms", heart->longest());
        idlePage(QStringLiteral("inbox"), seconds);
        return;
    }
    QQuickItem* list = need(QStringLiteral("inbox-request-list"));
    waitFor([&] { return list->property("count").toInt() > 0; }, 60000);
    pause(1000);
    report("open_inbox_stall_ms", heart->longest());
    report("inbox_rows", list->property("count").toDouble());
    idlePage(QStringLiteral("inbox"), seconds);
    double tabs = 0;
    for (const char* category : {"teams", "updates", "all"}) {
        heart->restart();
        click(need(QStringLiteral("inbox-category-") + QLatin1String(category)));
        pause(600);
        tabs = std::max(tabs, heart->longest());
    }
    report("inbox_tab_stall_ms", tabs);
    click(need(QStringLiteral("inbox-search")));
    report("inbox_search_key_stall_ms", typeSlowly(QStringLiteral("update 1")));
    idlePage(QStringLiteral("inbox_searched"), seconds);
    click(need(QStringLiteral("inbox-search-clear")));
    pause(1000);
    click(need(QStringLiteral("inbox-category-teams")));
    pause(1000);
    heart->restart();
    click(need(QStringLiteral("inbox-card-decline-"), true));
    click(need(QStringLiteral("inbox-confirm-decline")));
    const int rewrites = workspaceRewritesWithin(2000);
    report("inbox_answer_stall_ms", heart->longest());
    report("inbox_answer_workspace_writes", rewrites);
}

// The Inbox alone ("inbox", or "inbox-floor" over an empty one), after the dashboard.
void inboxScript(bool empty) {
    const int seconds = qEnvironmentVariableIntValue("BRELT_BENCH_PAGE_SECONDS");
    openPage(0, "workspace-page-0");
    idlePage(QStringLiteral("dashboard"), seconds);
    inboxInteractions(seconds, empty);
}

void pagesScript(int seconds) {
    openPage(0, "workspace-page-0");
    idlePage(QStringLiteral("dashboard"), seconds);
    const QList<QPair<int, QString>> pages = {{1, "schedules"}, {2, "jobs"},     {3, "templates"},
                                              {5, "people"},    {7, "reports"},  {8, "settings"},
                                              {11, "library"},  {12, "training"}};
    for (const auto& [page, key] : pages) {
        openPage(page, qPrintable(QStringLiteral("workspace-page-%1").arg(page)));
        idlePage(key, seconds);
    }
    openPage(6, "workspace-page-6");
    idlePage(QStringLiteral("teams_landing"), seconds);

    heart->restart();
    click(need(QStringLiteral("team-card-"), true));
    need(QStringLiteral("team-tab-0"));
    pause(1000);
    report("open_team_card_stall_ms", heart->longest());
    idlePage(QStringLiteral("team_jobs"), seconds);
    heart->restart();
    click(need(QStringLiteral("team-tab-4")));
    QQuickItem* messages = need(QStringLiteral("team-chat-messages"));
    waitFor([&] { return messages->property("count").toInt() > 0; }, 60000);
    pause(1000);
    report("open_chat_stall_ms", heart->longest());
    idlePage(QStringLiteral("chat"), seconds);
    // The composer takes the keys: its cursor blinks (two frames a second), nothing more.
    click(need(QStringLiteral("team-chat-message-field")));
    typeSlowly(QStringLiteral("Gate"));
    idlePage(QStringLiteral("chat_typed"), seconds);
    heart->restart();
    click(need(QStringLiteral("team-tab-0")));
    pause(1000);
    report("back_to_team_jobs_stall_ms", heart->longest());
    idlePage(QStringLiteral("team_jobs_after_chat"), seconds);
    openPage(2, "workspace-page-2");
    idlePage(QStringLiteral("jobs_after_chat"), seconds);

    inboxInteractions(seconds);
    openPage(0, "workspace-page-0");
    idlePage(QStringLiteral("dashboard_after_inbox"), seconds);
}

}  // namespace

extern "C" Q_DECL_EXPORT void brelt_bench_driver(QQuickWindow* w, QQuickItem* r) {
    window = w;
    root = r;
    heart = new Heartbeat;
    heart->setParent(QCoreApplication::instance());
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [] { ++framesDrawn; }, Qt::DirectConnection);
    // The start: the longest stall between the first frame and the main window.
    auto* firstFrame = new QObject(QCoreApplication::instance());
    QObject::connect(
        window, &QQuickWindow::frameSwapped, firstFrame,
        [firstFrame] {
            static bool started = false;
            if (started) return;
            started = true;
            firstFrame->deleteLater();
            heart->restart();
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                // Up to the first page on screen: the main window builds its page after its frame.
                if (!waitFor(
                        [] {
                            return screen() == QLatin1String("shell") &&
                                   find(QStringLiteral("workspace-page-"), true) != nullptr;
                        },
                        60000))
                    return fail("the main window did not show; the screen is " + screen());
                report("startup_stall_ms", heart->longest());
                // The wall-clock moment the shell showed: the bench takes the start from it.
                report("shell_shown_epoch_ms", double(QDateTime::currentMSecsSinceEpoch()));
                window->requestActivate();
                if (!waitFor([] { return window->isActive(); }, 10000))
                    fail("the window did not become active");
                pause(3000);
                report("rss_start_kib", memoryKib("VmRSS:"));
                memoryStep("start-up");
                const QString script = qEnvironmentVariable("BRELT_BENCH_SCRIPT");
                if (script == QLatin1String("team"))
                    teamScript();
                else if (script == QLatin1String("assistant"))
                    assistantScript();
                else if (script == QLatin1String("storage"))
                    storageScript();
                else if (script.startsWith(QLatin1String("inbox")))
                    inboxScript(script == QLatin1String("inbox-floor"));
                else
                    jobsScript();
                report("rss_peak_kib", memoryKib("VmHWM:"));
                std::printf("E2E-DONE\n");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        },
        Qt::QueuedConnection);
}
