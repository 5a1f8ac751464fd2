#include <gtest/gtest.h>

#include "state/app_state.h"
#include "state_fixtures.h"
#include "support/coro.h"
#include "support/state_seed.h"

#include <QCoro/QCoroTask>

#include <functional>

using brelt::test::await;
using namespace state_test;
using A = StateSeed;
namespace json = boost::json;

namespace {

// The snapshot text as the last write stored it, opened.
std::string writtenSnapshotText() {
    const auto prefs = readPrefs();
    const auto& stored = prefs.at("pellivane.state").as_string();
    return withoutWriteStamp(DataProtection(prefsFolder() + "/workspace_preferences.key")
                                 .unprotect(QByteArray(stored.data(), qsizetype(stored.size())))
                                 .toStdString());
}

JobTemplateField field(const QString& id, const QString& label, JobTemplateField::FollowUps followUps = {}) {
    JobTemplateField f;
    f.id = id;
    f.label = label;
    f.type = QStringLiteral("select");
    f.options = {QStringLiteral("Yes"), QStringLiteral("No")};
    f.followUps = std::move(followUps);
    return f;
}

JobItem richJob(int i) {
    JobItem j = job(QStringLiteral("job-%1").arg(i), QStringLiteral("Fire door check %1").arg(i));
    j.description = QStringLiteral("Closers, seals and signage on every floor.");
    j.price = 10.5 * i;
    j.values["template-risk"] = json::object{{"scope", "Levels 1 to 4"}, {"count", i}};
    JobTemplate snapshot;
    snapshot.id = QStringLiteral("template-risk");
    snapshot.name = QStringLiteral("Risk");
    JobTemplateSection section;
    section.id = QStringLiteral("section-1");
    section.fields = {
        field("f1", "Ladder used?", {{"Yes", {field("f2", "Tagged?", {{"No", {field("f3", "Why")}}})}}})};
    snapshot.sections = {section};
    j.templateSnapshots = {snapshot};
    return j;
}

// Leaves a stored workspace of `count` rich jobs, as an earlier run of the program would.
void storeRichJobs(int count) {
    PellivaneState first;
    await(first.initialise());
    QList<JobItem> jobs;
    for (int i = 0; i < count; ++i) jobs << richJob(i);
    A::load(first, {{"jobs", seedRecords(jobs)}});
    await(A::persist(first));
}

}  // namespace

// Every write after the first reuses the text of each unchanged record. Whatever an edit
// does to the lists (a changed field deep inside a record, records removed, added, moved,
// two records with one id), the stored text equals a full encode of the workspace.
TEST(WorkspaceEncodeCache, EachWriteAfterEditsEqualsAFullEncode) {
    PellivaneState state;
    await(state.initialise());
    QList<JobItem> jobs;
    for (int i = 0; i < 300; ++i) jobs << richJob(i);
    QList<ScheduleBlock> sessions;
    for (int i = 0; i < 40; ++i) {
        ScheduleBlock block;
        block.id = QStringLiteral("session-%1").arg(i);
        block.title = QStringLiteral("Visit %1").arg(i);
        block.date = RecordTime::fromUtc(2026, 3, 1 + i % 20);
        sessions << block;
    }
    A::load(state, {{"jobs", seedRecords(jobs)}, {"sessions", seedRecords(sessions)}});
    await(A::persist(state));
    ASSERT_EQ(writtenSnapshotText(), json::serialize(A::snapshot(state)));

    const auto editJobs = [&state](const std::function<void(QList<JobItem>&)>& edit) {
        return [&state, edit] {
            QList<JobItem> next = state.jobs();
            edit(next);
            state.jobsState().setJobs(std::move(next));
        };
    };
    // An edit as a save makes it: one job put in place, the list changed without a copy.
    const auto put = [&state](int row, const std::function<void(JobItem&)>& change) {
        JobItem edited = state.jobs()[row];
        change(edited);
        state.jobsState().putJob(std::move(edited));
    };
    const struct {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"nothing changed", [] {}},
        {"a title", editJobs([](QList<JobItem>& j) { j[5].title = QStringLiteral("Renamed"); })},
        {"a follow-up three levels deep", editJobs([](QList<JobItem>& j) {
             j[6].templateSnapshots[0]
                 .sections[0]
                 .fields[0]
                 .followUps[0]
                 .second[0]
                 .followUps[0]
                 .second[0]
                 .label = QStringLiteral("Why not?");
         })},
        {"an answer value",
         editJobs([](QList<JobItem>& j) { j[7].values["template-risk"].as_object()["count"] = 999; })},
        {"a price to none", editJobs([](QList<JobItem>& j) { j[8].price.reset(); })},
        {"a job put in place",
         [&] { put(9, [](JobItem& j) { j.values["template-risk"].as_object()["count"] = -1; }); }},
        {"a job put twice and a new one put first",
         [&] {
             put(11, [](JobItem& j) { j.title = QStringLiteral("First"); });
             put(11, [](JobItem& j) { j.title = QStringLiteral("Second"); });
             state.jobsState().putJob(richJob(2000));
         }},
        {"a put while the last write still encodes",
         [&] {
             auto earlier = A::persist(state);
             put(12, [](JobItem& j) { j.description = QStringLiteral("Changed during a write."); });
             await(std::move(earlier));
         }},
        {"two writes, each after a put",
         [&] {
             put(13, [](JobItem& j) { j.price = 1; });
             await(A::persist(state));
             put(14, [](JobItem& j) { j.price = 2; });
         }},
        {"the list replaced, then a put",
         [&] {
             editJobs([](QList<JobItem>& j) { j.move(0, 20); })();
             put(15, [](JobItem& j) { j.status = QStringLiteral("archived"); });
         }},
        {"records removed", editJobs([](QList<JobItem>& j) { j.remove(10, 20); })},
        {"a record added first", editJobs([](QList<JobItem>& j) { j.prepend(richJob(1000)); })},
        {"the order reversed", editJobs([](QList<JobItem>& j) { std::reverse(j.begin(), j.end()); })},
        {"two records with one id", editJobs([](QList<JobItem>& j) {
             JobItem twin = j[3];
             twin.title = QStringLiteral("Twin");
             j.insert(4, twin);
         })},
        {"the same records decoded again",
         [&state] {
             A::load(state, {{"jobs", seedRecords(QList<JobItem>(state.jobs()))}});
         }},
        {"a put of an id that two records share",
         [&] { put(3, [](JobItem& j) { j.title = QStringLiteral("One of two"); }); }},
        {"a session",
         [&state] {
             QList<ScheduleBlock> next = state.sessions();
             next[2].location = QStringLiteral("Annex");
             state.scheduleState().setSessions(std::move(next));
         }},
    };
    for (const auto& c : cases) {
        c.edit();
        await(A::persist(state));
        EXPECT_EQ(writtenSnapshotText(), json::serialize(A::snapshot(state))) << c.what;
    }
}

// A saved edit changes the one job in the list the state holds: once the last write is done,
// no other job is copied.
TEST(WorkspaceEncodeCache, AJobPutAfterAWriteChangesTheListInPlace) {
    PellivaneState state;
    await(state.initialise());
    QList<JobItem> jobs;
    for (int i = 0; i < 50; ++i) jobs << richJob(i);
    A::load(state, {{"jobs", seedRecords(jobs)}});
    await(A::persist(state));

    for (int round = 0; round < 3; ++round) {
        const JobItem* held = state.jobs().constData();
        JobItem edited = state.jobs()[4];
        edited.title = QStringLiteral("Round %1").arg(round);
        EXPECT_EQ(state.jobsState().putJob(edited), 4);
        EXPECT_EQ(state.jobs().constData(), held) << round;
        EXPECT_EQ(state.jobs()[4].title, edited.title);
        await(A::persist(state));
        EXPECT_EQ(writtenSnapshotText(), json::serialize(A::snapshot(state))) << round;
    }
}

// The stored workspace is read, opened and parsed on a worker thread: the start returns to
// the event loop (the loading screen draws) before any record is in the state, and a write
// asked for meanwhile does not replace the stored workspace with an empty one.
TEST(WorkspaceEncodeCache, TheStartReadsTheStoredWorkspaceOffTheUiThread) {
    storeRichJobs(2000);

    PellivaneState state;
    bool loaded = false;
    auto start = [](PellivaneState& s, bool& done) -> QCoro::Task<void> {
        co_await s.initialise();
        done = true;
    }(state, loaded);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(state.initialised());
    EXPECT_TRUE(state.jobs().isEmpty());
    auto early = A::persist(state);

    await(std::move(start));
    await(std::move(early));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(state.jobs().size(), 2000);
    EXPECT_EQ(storedSnapshot().at("jobs").as_array().size(), 2000u);

    PellivaneState again;
    await(again.initialise());
    EXPECT_EQ(again.jobs().size(), 2000);
    EXPECT_EQ(again.jobs()[6].templateSnapshots, state.jobs()[6].templateSnapshots);
}

// The start makes the record texts as it reads the records, so the first save after it
// encodes only what changed instead of every record while the person goes on working; what it
// stores still equals a full encode, an edit made at once after the start included.
TEST(WorkspaceEncodeCache, TheFirstWriteAfterTheStartEncodesOnlyWhatChanged) {
    storeRichJobs(600);

    PellivaneState state;
    await(state.initialise());
    ASSERT_EQ(state.jobs().size(), 600);
    // Records encoded by a write of one changed job.
    const auto encodedByAnEditOf = [&state](int at, const QString& title) {
        const std::uint64_t before = SnapshotKeys::recordsEncodedSoFar();
        JobItem edited = state.jobs()[at];
        edited.title = title;
        state.jobsState().putJob(edited);
        await(A::persist(state));
        return SnapshotKeys::recordsEncodedSoFar() - before;
    };
    const std::uint64_t first = encodedByAnEditOf(250, QStringLiteral("Changed at once"));
    EXPECT_EQ(writtenSnapshotText(), json::serialize(A::snapshot(state)));
    EXPECT_EQ(storedSnapshot().at("jobs").as_array()[250].at("title").as_string(), "Changed at once");
    // What a later write of one changed job encodes: the start encoded the workspace as loaded,
    // so the first write has nothing more to encode; far fewer than the jobs.
    const std::uint64_t later = encodedByAnEditOf(400, QStringLiteral("Changed later"));
    EXPECT_EQ(first, later);
    EXPECT_LT(first, 10u);
}

// A write of the workspace exactly as last written leaves the file alone: every write seals
// with a fresh nonce, so a rewrite of the same snapshot would still change the file's bytes.
// A change of even one record is written again.
TEST(WorkspaceEncodeCache, AWriteOfAnUnchangedWorkspaceLeavesTheFileAlone) {
    PellivaneState state;
    await(state.initialise());
    QList<JobItem> jobs;
    for (int i = 0; i < 20; ++i) jobs << richJob(i);
    A::load(state, {{"jobs", seedRecords(jobs)}});
    await(A::persist(state));
    QByteArray written;
    ASSERT_TRUE(readWholeFile(prefsPath(), written));

    const auto fileNow = [] {
        QByteArray bytes;
        EXPECT_TRUE(readWholeFile(prefsPath(), bytes));
        return bytes;
    };
    await(A::persist(state));
    // The same records in a new list (as a merge that changed nothing would make) compare
    // by their text.
    state.jobsState().setJobs(QList<JobItem>(state.jobs().cbegin(), state.jobs().cend()));
    await(A::persist(state));
    EXPECT_EQ(fileNow(), written);

    JobItem edited = state.jobs()[7];
    edited.title = QStringLiteral("Changed");
    state.jobsState().putJob(edited);
    await(A::persist(state));
    const QByteArray afterEdit = fileNow();
    EXPECT_NE(afterEdit, written);
    EXPECT_EQ(writtenSnapshotText(), json::serialize(A::snapshot(state)));
    await(A::persist(state));
    EXPECT_EQ(fileNow(), afterEdit);
}

// Kept between writes, the texts of a slice of records are packed together: records share
// their keys and most of their shape, so the pack is a small part of their text, and each
// text reads back as it was encoded, whichever pack the text before it came from.
TEST(WorkspaceEncodeCache, KeptRecordTextsArePackedAndReadBackExactly) {
    std::string plain;
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    for (int i = 0; i < 128; ++i) {
        JobItem j = richJob(i);
        j.description =
            QStringLiteral("Visit %1: closers, seals and signage on floor %2.").arg(i * 7919).arg(i % 9);
        const std::string text = json::serialize(j.toJson());
        parts.emplace_back(plain.size(), text.size());
        plain += text;
    }
    auto pack = std::make_shared<const PackedRecordTexts>(plain);
    EXPECT_EQ(pack->plainSize(), plain.size());
    EXPECT_LT(pack->packedSize(), plain.size() / 4);
    EXPECT_EQ(pack->unpack(), plain);

    const std::string other = "{\"id\":\"short\"}";
    auto small = std::make_shared<const PackedRecordTexts>(other);
    EXPECT_EQ(small->unpack(), other);

    RecordTextReader reader;
    for (std::size_t i = 0; i < parts.size(); i += 13) {
        const RecordText text(pack, parts[i].first, parts[i].second);
        EXPECT_EQ(reader.text(text), std::string_view(plain).substr(parts[i].first, parts[i].second)) << i;
        EXPECT_EQ(reader.text(RecordText(small, 0, other.size())), other);
    }
    // The same characters in two packs are the same text; a text of another record is not.
    const RecordText first(pack, parts[0].first, parts[0].second);
    auto copy = std::make_shared<const PackedRecordTexts>(plain.substr(parts[0].first, parts[0].second));
    EXPECT_TRUE(sameRecordText(first, RecordText(copy, 0, parts[0].second)));
    EXPECT_FALSE(sameRecordText(first, RecordText(pack, parts[1].first, parts[1].second)));
}

// A list whose records were shuffled would scatter the kept texts over every pack; the write
// that follows encodes the list afresh, and what it stores is a full encode.
TEST(WorkspaceEncodeCache, AShuffledListIsStoredAsAFullEncode) {
    PellivaneState state;
    await(state.initialise());
    QList<JobItem> jobs;
    for (int i = 0; i < 3000; ++i) jobs << richJob(i);
    A::load(state, {{"jobs", seedRecords(jobs)}});
    await(A::persist(state));

    QList<JobItem> shuffled = state.jobs();
    for (qsizetype i = 0; i < shuffled.size(); ++i) shuffled.swapItemsAt(i, (i * 7919) % shuffled.size());
    shuffled[17].title = QStringLiteral("Moved and renamed");
    state.jobsState().setJobs(std::move(shuffled));
    await(A::persist(state));
    EXPECT_EQ(writtenSnapshotText(), json::serialize(A::snapshot(state)));

    JobItem edited = state.jobs()[40];
    edited.price = 7;
    state.jobsState().putJob(edited);
    await(A::persist(state));
    EXPECT_EQ(writtenSnapshotText(), json::serialize(A::snapshot(state)));
}

namespace {

// Every key of the table is registered exactly once, and only keys of the table; the writes
// find each one by its row.
TEST(SnapshotKeys, EachKeyOfTheTableIsRegisteredOnceAndFound) {
    SnapshotKeys keys;
    const auto writer = [](int n) { return [n] { return SnapshotValue(boost::json::value(n)); }; };
    EXPECT_THROW(keys.add("noSuchKey", writer(0)), std::logic_error);
    const auto table = snapshotKeyTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_FALSE(keys.complete());
        keys.add(table[i].key, writer(int(i)), [](const boost::json::object&) {});
    }
    EXPECT_THROW(keys.add(table.front().key, writer(0)), std::logic_error);
    EXPECT_TRUE(keys.complete());
    const boost::json::object written = keys.object();
    ASSERT_EQ(written.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(written.at(table[i].key).as_int64(), std::int64_t(i)) << table[i].key;
}

}  // namespace
