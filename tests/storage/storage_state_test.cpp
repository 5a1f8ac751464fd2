/*
 * Drives a whole PellivaneState through storage work: recording downloads, deleting into Recovery
 * and restoring, taking inventory, exporting, and resetting the local account. Tests seed records
 * through StateSeed, run the public coroutines with await, and compare refusals by the text
 * errorOf returns. Races are staged by starting a task, changing the state before the task is
 * awaited, and then awaiting it. Restarts are staged by destroying one state and starting another
 * on the same files, so what the second one knows has to come from disk.
 */
#include "storage_test_support.h"

#include "platform/preference_file.h"
#include "service/raw_http_server.h"
#include "state/app_state.h"
#include "state/conversation_store.h"
#include "state/workspace_preferences.h"
#include "support/state_seed.h"

#include <gtest/gtest.h>

using namespace storage_test;
using brelt::test::await;

namespace {

using A = StateSeed;

// The seeded list takes the place of the current one, so a test that wants to add a record passes
// the existing jobs along with the new one, as in state->jobs() + QList{sent}.
void seedJobs(PellivaneState& s, const QList<JobItem>& jobs) { A::load(s, {{"jobs", seedRecords(jobs)}}); }
void seedTemplates(PellivaneState& s, const QList<JobTemplate>& templates) {
    A::load(s, {{"templates", seedRecords(templates)}});
}
void seedTeams(PellivaneState& s, const QList<TeamSpace>& teams) {
    A::load(s, {{"teams", seedRecords(teams)}});
}
void seedLibrary(PellivaneState& s, const QList<LibraryItem>& items) {
    A::load(s, {{"libraryItems", seedRecords(items)}});
}
// Keeps the profile name and changes only the address. Team ownership and the owner of a reset are
// judged by that address, so a second call in a test acts as a switch to another account.
void seedEmail(PellivaneState& s, const QString& email) { A::setProfile(s, s.profileName(), email); }

// Waits for initialise to end, and with it for any reset the start takes up again. The restart
// tests depend on this: they look at files and flags as soon as the state is returned.
std::unique_ptr<PellivaneState> startState() {
    auto state = std::make_unique<PellivaneState>();
    await(state->initialise());
    return state;
}

// Opened afresh by the caller, apart from the state's own store, to look at the reset keys or to
// plant them for the next start.
PreferenceStore preferences() { return createWorkspacePreferences(); }

// The name is built from the id even for folders, so "sub" is called "sub.txt". Folders are given
// no path, and the tree exists only through parentId.
LibraryItem libraryFile(QString id, std::optional<QString> path, std::optional<QString> parent = {},
                        QString kind = "file") {
    LibraryItem item;
    item.id = id;
    item.name = id + ".txt";
    item.kind = kind;
    item.path = path;
    item.parentId = parent;
    return item;
}

// A started state for each test. The member order matters: library is initialised from state, so
// state has to be declared first.
class StorageState : public ::testing::Test {
protected:
    std::unique_ptr<PellivaneState> state = startState();
    QString library = state->libraryRoot();
};

TEST_F(StorageState, AChangeIsRefusedWhileAResetIsPendingAndTheGateStaysUsable) {
    const QString file = writeFile(brelt::test::appDataDir() + "/out/export.json", "{}");
    // The first flag alone is enough to refuse a change; the second stays false, so no reset is
    // actually running here.
    A::setResetFlags(*state, true, false);
    EXPECT_EQ(errorOf([&] { await(state->recordStorageDownload(file, "Export")); }),
              "Local data is being reset. Please try again afterwards.");
    // The refused call must let go of the busy mark and leave no record behind, otherwise the same
    // call repeated below with the flags cleared could not succeed.
    EXPECT_FALSE(state->storageBusy());
    EXPECT_TRUE(state->storageDownloads().isEmpty());
    A::setResetFlags(*state, false, false);
    await(state->recordStorageDownload(file, "Export"));
    EXPECT_EQ(state->storageDownloads().size(), 1);
    // A path with no file behind it is refused once the gate is open, and the list keeps its
    // single record.
    EXPECT_EQ(errorOf([&] { await(state->recordStorageDownload(file + ".missing", "M")); }),
              "The saved file was not found on disk.");
    EXPECT_EQ(state->storageDownloads().size(), 1);
}

TEST_F(StorageState, TheHourlyPruneIsSkippedWhileAChangeRuns) {
    A::setStorageNotice(*state, QStringLiteral("earlier notice"));
    A::setStorageBusy(*state, true);
    // The events are processed after the tick so that work it might have queued gets its chance to
    // run. The notice surviving then means that the prune was skipped, not merely that it was
    // late.
    state->storage().storageMaintenanceTick();
    QCoreApplication::processEvents();
    EXPECT_EQ(state->storageNotice(), "earlier notice");
    A::setStorageBusy(*state, false);
    state->storage().storageMaintenanceTick();
    // The prune finishes through the event loop and clears the notice. The wait ends as soon as
    // that happens and gives up after 50 rounds of at most 10 ms, about half a second.
    for (int i = 0; i < 50 && state->storageNotice(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(state->storageNotice(), std::nullopt);
}

TEST_F(StorageState, DeletedJobsComeBackAsSeparateCopiesAndAJobEditedDuringCaptureStays) {
    JobItem job;
    job.id = "job-1";
    job.title = "Site audit";
    job.origin = "self";
    seedJobs(*state, {job});

    // The job leaves the list only after its copy is in the repository; the pending undo and the
    // one entry checked below are the two ways back.
    await(state->recordRecovery().deleteJobWithRecovery("job-1"));
    EXPECT_TRUE(state->jobs().isEmpty());
    EXPECT_EQ(state->undoController()->pendingLabel(), "Job moved to Recovery");
    const auto entries = await(state->storage().recoveryRepository()->listAndPrune());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].kind, "job-deleted");
    EXPECT_EQ(entries[0].label, "Site audit");

    EXPECT_EQ(await(state->storage().restoreStorageRecovery(entries[0].id)),
              "Job restored to Jobs, including its saved form, document and template snapshots.");
    // Restoring does not use the entry up. The first restore takes the free id "job-1"; the second
    // finds it occupied, so it adds a job with a new "job-recovered-" id and a marked title
    // instead of replacing anything.
    EXPECT_EQ(await(state->storage().restoreStorageRecovery(entries[0].id)),
              "Job restored as a separate copy. Your newer Job was not overwritten.");
    ASSERT_EQ(state->jobs().size(), 2);
    EXPECT_EQ(state->jobs()[0].id, "job-1");
    EXPECT_TRUE(state->jobs()[1].id.startsWith("job-recovered-"));
    EXPECT_EQ(state->jobs()[1].title, "Site audit (recovered)");

    // An edit that lands while the copy is written keeps the Job and drops the copy.
    auto deleting = state->recordRecovery().deleteJobWithRecovery("job-1");
    // A QCoro task runs at once up to its first suspension, so the deletion has already begun when
    // this edit replaces the job. It has to compare the job again after the copy is written, or
    // the revised title would be lost.
    JobItem edited = state->jobs()[0];
    edited.title = "Site audit, revised";
    seedJobs(*state, QList{edited, state->jobs()[1]});
    EXPECT_EQ(errorOf([&] { await(std::move(deleting)); }),
              "This Job changed while it was being backed up. Review it and try again.");
    EXPECT_EQ(state->jobs().size(), 2);
    // The one entry left is that of the first deletion; the copy made for the refused one has been
    // removed again.
    EXPECT_EQ(await(state->storage().recoveryRepository()->listAndPrune()).size(), 1);

    JobItem sent = job;
    // Only the origin matters for this refusal. The job is otherwise the same as the one that
    // could be deleted above.
    sent.id = "job-sent";
    sent.origin = "sent";
    seedJobs(*state, state->jobs() + QList{sent});
    EXPECT_EQ(errorOf([&] { await(state->recordRecovery().deleteJobWithRecovery("job-sent")); }),
              "A sent Job must be managed through its shared workspace.");
    // An unknown id is no error: the call ends quietly and captures nothing, so the count stays at
    // 1.
    await(state->recordRecovery().deleteJobWithRecovery("no-such-job"));
    EXPECT_EQ(await(state->storage().recoveryRepository()->listAndPrune()).size(), 1);
}

TEST_F(StorageState, TeamJobsOfLocalTeamsAreDeletedAndAFailedOnlineDeleteKeepsTheJob) {
    seedEmail(*state, "owner@example.com");
    JobItem job;
    job.id = "tj-1";
    job.title = "Team task";
    TeamSpace local;
    local.id = "team-local";
    local.name = "Local crew";
    // Differs from the profile's address in its capitals only. The local deletion must still pass,
    // so the owner check has to ignore case.
    local.ownerEmail = "Owner@Example.com";
    local.jobs = {job};
    // The token is what makes this team a connected one, whose deletion goes through the service.
    // The foreign team is copied from the local one, without a token, so it is refused for its
    // owner alone.
    TeamSpace connected = local;
    connected.id = "team-online";
    connected.token = "tok";
    TeamSpace foreign = local;
    foreign.id = "team-foreign";
    foreign.ownerEmail = "someone@example.com";
    seedTeams(*state, {local, connected, foreign});

    await(state->recordRecovery().deleteTeamJobWithRecovery("team-local", job));
    EXPECT_TRUE(state->teams()[0].jobs.isEmpty());
    EXPECT_EQ(state->undoController()->pendingLabel(),
              "Team Job saved in Recovery; restore as a private copy");
    // The online delete of a connected team's Job fails (no account is signed in): the Job
    // stays and so does its recovery copy.
    EXPECT_EQ(errorOf([&] { await(state->recordRecovery().deleteTeamJobWithRecovery("team-online", job)); }),
              "Sign in and finish any workspace reset before connecting.");
    // The copy is written before the online deletion is tried, so a failure there costs nothing:
    // the job is still in the team, and the extra copy does no harm.
    EXPECT_EQ(state->teams()[1].jobs.size(), 1);
    EXPECT_EQ(errorOf([&] { await(state->recordRecovery().deleteTeamJobWithRecovery("team-foreign", job)); }),
              "Only an administrator or the owner can delete this Team Job.");
    EXPECT_EQ(errorOf([&] { await(state->recordRecovery().deleteTeamJobWithRecovery("team-gone", job)); }),
              "This team is no longer in your workspace.");
    // The local deletion and the refused online one each left a copy.
    const auto entries = await(state->storage().recoveryRepository()->listAndPrune());
    // The two refusals for the foreign and the vanished team come before any capture, which is why
    // four further calls or checks still leave just two entries.
    ASSERT_EQ(entries.size(), 2);
    const QString sentence = await(state->storage().restoreStorageRecovery(entries.back().id));
    EXPECT_EQ(
        sentence,
        "Job restored to Jobs as a private local copy. No shared workspace or permissions were changed.");
    EXPECT_EQ(state->jobs().size(), 1);
    // A restored team job must lose its tie to the team; with teamId set it would not be the
    // private copy that the sentence promises.
    EXPECT_FALSE(state->jobs()[0].teamId);
}

TEST_F(StorageState, DeletingALibraryFolderCapturesItsTreeAndRestoreBringsItBack) {
    const QString a = writeFile(library + "/a.txt", "A");
    const QString b = writeFile(library + "/deep/b.txt", "B");
    const QString outside = writeFile(brelt::test::appDataDir() + "/elsewhere/o.txt", "O");
    // Sits outside the tree being deleted and belongs to the "shared" collection, which deletion
    // with recovery passes over, as the last part of the test checks.
    LibraryItem shared = libraryFile("shared", std::nullopt, "folder");
    shared.collection = "shared";
    // The tree under "folder" has two levels: "a" and "sub" directly inside it, then "b" and "o"
    // inside "sub". Together with the folder itself that makes the five items counted in the
    // labels below.
    seedLibrary(*state, {libraryFile("folder", std::nullopt, std::nullopt, "folder"),
                         libraryFile("sub", std::nullopt, "folder", "folder"), libraryFile("a", a, "folder"),
                         libraryFile("b", b, "sub"), libraryFile("o", outside, "sub"), shared});

    await(state->storage().deleteLibraryItemsWithRecovery({"folder"}));
    ASSERT_EQ(state->libraryItems().size(), 1);
    EXPECT_EQ(state->libraryItems()[0].id, "shared");
    EXPECT_EQ(state->undoController()->pendingLabel(), "Moved 5 items to Recovery");
    // Both files lie under the Library root, so the originals go once their contents are in the
    // recovery entry.
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(QFileInfo::exists(outside));  // linked from outside the Library: never deleted
    const auto entries = await(state->storage().recoveryRepository()->listAndPrune());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].label, "5 Library items");

    EXPECT_EQ(await(state->storage().restoreStorageRecovery(entries[0].id)), "5 items restored to Library.");
    // The five restored items are appended to the one that stayed: shared at 0, folder at 1, sub
    // at 2, a at 3. The index used below depends on this order being the captured one.
    ASSERT_EQ(state->libraryItems().size(), 6);
    EXPECT_EQ(state->libraryItems()[3].id, "a");
    // The original was deleted, so the content can only come from the blob in the recovery entry.
    // The path is read from the item because a restored file need not have its former name.
    EXPECT_EQ(readFile(*state->libraryItems()[3].path), "A");
    EXPECT_TRUE(state->storage().isManagedLibraryPath(*state->libraryItems()[3].path));

    // A selection of shared items only changes nothing.
    await(state->storage().deleteLibraryItemsWithRecovery({"shared"}));
    // Still the single entry of the folder deletion: restoring did not remove it, and the call
    // with only a shared item did not add one.
    EXPECT_EQ(await(state->storage().recoveryRepository()->listAndPrune()).size(), 1);
    // An id that does not have the repository's form is refused as invalid, a different answer
    // from the one for a well-formed id whose entry is gone.
    EXPECT_EQ(errorOf([&] { await(state->storage().restoreStorageRecovery("../x")); }),
              "Invalid recovery identifier.");
}

TEST_F(StorageState, InventoryCleanUpAndExport) {
    const QString kept = writeFile(library + "/kept.txt", "kept");
    const QString orphan = writeFile(library + "/orphan.txt", "orphan");
    seedLibrary(*state, {libraryFile("kept", kept)});
    const QString exportPath = brelt::test::appDataDir() + "/exports/vimra-data-export.json";
    // The export returns the path it wrote and also records itself as a download, which is how it
    // gets into the inventory below.
    EXPECT_EQ(await(state->storage().exportAccountData(exportPath)), exportPath);
    // The same file reached a second way is one entry with both sources.
    QDir().mkpath(library + "/sub");
    // The "sub" folder has to exist, because POSIX systems resolve "sub/.." through the real
    // directory. The inventory must normalise this spelling to match it with the path of the
    // Library item.
    await(state->recordStorageDownload(library + "/sub/../kept.txt", "Kept copy"));

    StorageInventory inventory = await(state->storage().readStorageInventory());
    EXPECT_GT(inventory.workspaceBytes, 0);
    EXPECT_EQ(inventory.libraryRootPath, library);
    // Three files for four references: the export, kept.txt reached as Library item and as
    // download, and orphan.txt. Without merging by normalised path there would be four entries.
    ASSERT_EQ(inventory.files.size(), 3);
    EXPECT_EQ(inventory.files[0].name, "Brelt data export");
    const StoredFileInfo& keptInfo = inventory.files[1];
    EXPECT_EQ(keptInfo.name, "kept.txt");
    EXPECT_EQ(keptInfo.sources, (QList<StorageSource>{StorageSource::library, StorageSource::downloads}));
    EXPECT_EQ(keptInfo.libraryIds, QStringList{"kept"});
    EXPECT_EQ(keptInfo.downloadIds.size(), 1);
    // The orphan lies under the Library root but no Library item names it; that alone makes it
    // unindexed and open to the clean-up that follows.
    EXPECT_TRUE(inventory.files[2].unindexed);

    await(state->storage().clearUnindexedLibraryFiles({orphan}));
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_TRUE(QFileInfo::exists(kept));
    // The inventory is read again because the earlier one is only a picture of its moment. It now
    // shows the entry captured before the orphan was deleted.
    inventory = await(state->storage().readStorageInventory());
    ASSERT_EQ(inventory.recoveryEntries.size(), 1);
    EXPECT_EQ(inventory.recoveryEntries[0].label, "1 unindexed Library file");

    QStringList downloadIds;
    for (const auto& record : state->storageDownloads()) downloadIds << record.id;
    // Removes records, never the files they name: the export has to stay on disk. The records
    // themselves go to Recovery first.
    await(state->storage().removeStorageDownloadRecords(downloadIds));
    EXPECT_TRUE(state->storageDownloads().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(exportPath));
    const auto entries = await(state->storage().recoveryRepository()->listAndPrune());
    // Entries come newest first, so index 0 is this removal and not the older clean-up. The two
    // records are the export and "Kept copy".
    EXPECT_EQ(entries[0].label, "2 download records");
    EXPECT_EQ(await(state->storage().restoreStorageRecovery(entries[0].id)),
              "Download records restored. External files were not changed.");
    EXPECT_EQ(state->storageDownloads().size(), 2);

    // With a reset pending the file is still written, and the notice tells why it is not listed.
    A::setResetFlags(*state, true, false);
    // Recording a download is refused while a reset is pending, but that refusal must not turn a
    // written export into a failed one. The path is returned as usual and the problem goes into
    // the notice.
    EXPECT_EQ(await(state->storage().exportAccountData(exportPath)), exportPath);
    EXPECT_EQ(state->storageNotice(),
              "An export was saved, but its download-list record could not be updated. The "
              "exported file is still in the location you chose.");
}

// The reset, stopped at each of its steps in turn as a crash would stop it, then resumed by
// the next start (or retried when it stopped before it was marked pending).
class StorageReset : public ::testing::TestWithParam<int> {};

TEST_P(StorageReset, ResumesAndDeletesExactlyTheManifestsFiles) {
    const int stopAt = GetParam();
    QString library;
    QString a, b, teamDoc, outside, late, vaultRoot;
    {
        // This state lives only in the inner block. It must be gone before the restart below, so
        // that two states never work on the same files at once.
        auto state = startState();
        library = state->libraryRoot();
        seedEmail(*state, "Ada@Example.com");
        a = writeFile(library + "/a.txt", "a");
        b = writeFile(library + "/nested/b.txt", "b");
        outside = writeFile(brelt::test::appDataDir() + "/Elsewhere/o.txt", "o");
        // The folder is keyed by the address in lower case while the profile holds it with
        // capitals. The team document in it is expected to go with the reset all the same.
        const QString teamRoot = QFileInfo(library).absolutePath() + "/TeamDocuments/" +
                                 StorageRecoveryRepository::accountKey("ada@example.com");
        teamDoc = writeFile(teamRoot + "/doc.txt", "d");
        seedLibrary(*state, {libraryFile("a", a), libraryFile("b", b), libraryFile("o", outside)});
        TeamFile file;
        file.id = "f";
        file.path = teamDoc;
        TeamSpace team;
        team.id = "t";
        team.files = {file};
        seedTeams(*state, {team});
        JobItem job;
        job.id = "j";
        seedJobs(*state, {job});
        // The workspace must be on disk before the reset is stopped. Otherwise the restarted state
        // would have no jobs in any case, and the check that tells a finished reset from an
        // untouched workspace would mean nothing.
        await(A::persist(*state));
        // A question kept beside the workspace goes with the reset too.
        state->assistantState().updateAssistantPreference("offline");
        await(state->assistantState().sendAssistant("what's on today"));
        // Saving the conversation runs in the background; without this wait the file might not
        // exist yet, and its later absence would prove nothing.
        ASSERT_TRUE(A::waitForSaves(*state));
        ASSERT_TRUE(QFileInfo::exists(conversation_store::pathBeside(preferences().filePath())));
        const QString source = writeFile(brelt::test::appDataDir() + "/src/x.txt", "x");
        vaultRoot =
            await(state->storage().recoveryRepository()->capture("library-backup", "B", {}, {{"x", source}}))
                .id;
        // Keeps the root of the whole repository rather than one entry, since the reset has to
        // remove the recovery folder itself.
        vaultRoot = state->storage().recoveryRepository()->root();

        // Makes the reset throw at the chosen step, so everything written up to there stays on
        // disk as after a crash.
        A::stopResetAt(*state, stopAt);
        EXPECT_EQ(errorOf([&] { await(state->storage().resetLocalAccountData()); }), "Stopped for the test.");
        EXPECT_EQ(
            state->storageNotice(),
            "The workspace reset could not finish: Stopped for the test. Your account and plan are retained. "
            "Close apps using Brelt files and retry. Old workspace writes remain blocked.");
        // In progress ends with the failed call, which allows a retry, while pending stays set and
        // keeps old writes blocked. This holds in memory at every stop, even when the mark had not
        // yet reached the disk.
        EXPECT_FALSE(state->localResetInProgress());
        EXPECT_TRUE(state->localResetPending());
        // A file that appears after the reset began is in no manifest and must survive.
        late = writeFile(library + "/late.txt", "late");
    }
    // The start itself has to finish a reset that was marked pending; nothing here asks for it.
    auto restarted = startState();
    if (restarted->localResetPending()) {
        ADD_FAILURE() << "the restart did not finish the reset: "
                      << restarted->storageNoticeText().toStdString();
    }
    // Jobs still present are the sign that the stop came before the mark reached the disk. That is
    // allowed up to step 12; from 13 on, the restart alone must have completed the reset.
    if (!restarted->jobs().isEmpty()) {
        // Stopped before it was marked pending: nothing was deleted yet, and the user starts
        // it again (with the manifest kept from the first run, when it got that far).
        EXPECT_LE(stopAt, 12);
        EXPECT_TRUE(QFileInfo::exists(a));
        // Brings the early stops to the same end as the late ones, so the checks below hold for
        // every parameter value.
        await(restarted->storage().resetLocalAccountData());
    }
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_FALSE(QFileInfo::exists(teamDoc));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(late));
    EXPECT_FALSE(QFileInfo::exists(vaultRoot));
    EXPECT_FALSE(QFileInfo::exists(conversation_store::pathBeside(preferences().filePath())));
    // The list need not be empty after a reset, so the test looks for messages from the user
    // instead of counting.
    for (const AssistantChatMessage& message : restarted->assistantState().assistantMessages())
        EXPECT_NE(message.role, u"user") << message.body.toStdString();
    EXPECT_TRUE(restarted->jobs().isEmpty());
    EXPECT_TRUE(restarted->libraryItems().isEmpty());
    EXPECT_TRUE(restarted->templates().isEmpty());
    EXPECT_TRUE(restarted->workspaceSyncPaused());
    const PreferenceStore prefs = preferences();
    // Either key left behind would make a later start believe that a reset is still unfinished.
    // The manifest is also what ties a reset to one owner, so a stale one could block another
    // account.
    EXPECT_FALSE(prefs.contains("pellivane.localResetManifest"));
    EXPECT_FALSE(prefs.contains("pellivane.localResetPending"));
    EXPECT_FALSE(prefs.contains("pellivane.libraryFolder"));
}

// Each number has to be one at which the reset really stops. For any other the reset would run to
// its end, and the check for "Stopped for the test." would fail.
INSTANTIATE_TEST_SUITE_P(EveryStep, StorageReset,
                         ::testing::Values(5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21));

// A reset stopped at a step, a fresh start on the same files, then a Library file added and the
// next reset by the same person or by another account on the device: it must finish and take
// the workspace as it is now, whatever the stopped one left in the preference file.
enum class NextAccount { Same, Other };
class StoppedResetThenAnother : public ::testing::TestWithParam<std::tuple<int, NextAccount>> {};

TEST_P(StoppedResetThenAnother, TheNextResetEndsWhole) {
    const auto [stopAt, next] = GetParam();
    QString first;
    {
        auto state = startState();
        seedEmail(*state, "ada@example.com");
        first = writeFile(state->libraryRoot() + "/first.txt", "1");
        seedLibrary(*state, {libraryFile("first", first)});
        // Saved so that a restart after an early stop finds the first item again and can be told
        // apart from a completed reset.
        await(A::persist(*state));
        A::stopResetAt(*state, stopAt);
        EXPECT_EQ(errorOf([&] { await(state->storage().resetLocalAccountData()); }), "Stopped for the test.");
    }
    auto restarted = startState();
    EXPECT_FALSE(restarted->localResetPending()) << restarted->storageNoticeText().toStdString();
    {
        // Either the restart finished the stopped reset or nothing of it is left.
        const PreferenceStore prefs = preferences();
        // Holds for early stops as well: a manifest written before its flag must be dropped by the
        // start, not kept for whoever resets next.
        EXPECT_FALSE(prefs.contains("pellivane.localResetManifest"));
        EXPECT_FALSE(prefs.contains("pellivane.localResetPending"));
    }
    // There are only two acceptable outcomes: list and file both gone, or both still there. An
    // empty list with the file on disk, or the reverse, would be a reset that was half done.
    const bool finished = restarted->libraryItems().isEmpty();
    EXPECT_EQ(finished, !QFileInfo::exists(first));

    seedEmail(*restarted, next == NextAccount::Same ? "ada@example.com" : "ben@example.com");
    const QString added = writeFile(restarted->libraryRoot() + "/added.txt", "2");
    // Continues from whatever the restart left: just "added" if the stopped reset was finished,
    // otherwise "first" and "added". The next reset has to cover both cases.
    QList<LibraryItem> items = restarted->libraryItems();
    items << libraryFile("added", added);
    seedLibrary(*restarted, items);
    EXPECT_EQ(errorOf([&] { await(restarted->storage().resetLocalAccountData()); }), "");
    EXPECT_FALSE(restarted->localResetPending());
    EXPECT_FALSE(restarted->localResetInProgress());
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(added));
    EXPECT_TRUE(restarted->libraryItems().isEmpty());
    const PreferenceStore prefs = preferences();
    EXPECT_FALSE(prefs.contains("pellivane.localResetManifest"));
    EXPECT_FALSE(prefs.contains("pellivane.localResetPending"));
}

// Sixteen stops times two accounts give 32 cases.
INSTANTIATE_TEST_SUITE_P(EveryStepAndAccount, StoppedResetThenAnother,
                         ::testing::Combine(::testing::Values(5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                              19, 20, 21),
                                            ::testing::Values(NextAccount::Same, NextAccount::Other)),
                         [](const ::testing::TestParamInfo<std::tuple<int, NextAccount>>& info) {
                             // Gives names such as "Step5SameAccount". GoogleTest accepts only
                             // letters and digits here reliably, and each name has to be unique
                             // within the suite.
                             return "Step" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == NextAccount::Same ? "SameAccount"
                                                                                  : "OtherAccount");
                         });

// A preference file from an older version that stopped between its two writes holds the list
// without the flag: the start drops it, and another account's reset goes ahead.
TEST(StorageResetGuard, AListWithoutItsFlagIsDroppedAtStart) {
    QString a;
    {
        auto state = startState();
        a = writeFile(state->libraryRoot() + "/a.txt", "a");
        seedEmail(*state, "ada@example.com");
        seedLibrary(*state, {libraryFile("a", a)});
        await(A::persist(*state));
        auto prefs = preferences();
        // The owner is neither of the accounts in use, and no pending flag is written beside it.
        // If the start kept this manifest, the reset below would be refused as belonging to
        // another account.
        await(prefs.set({{"pellivane.localResetManifest",
                          QByteArray(R"({"version":2,"owner":"someone@else.example","libraryPaths":[]})")}}));
    }
    auto restarted = startState();
    EXPECT_FALSE(preferences().contains("pellivane.localResetManifest"));
    // Dropping the manifest must not act on it: the item and its file are as before until the
    // reset is asked for.
    EXPECT_EQ(restarted->libraryItems().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(errorOf([&] { await(restarted->storage().resetLocalAccountData()); }), "");
    EXPECT_FALSE(QFileInfo::exists(a));
}

TEST(StorageResetGuard, AManifestOfAnotherAccountDeletesNothing) {
    const QString appData = brelt::test::appDataDir();
    QString a;
    {
        auto state = startState();
        a = writeFile(state->libraryRoot() + "/a.txt", "a");
        auto prefs = preferences();
        // The manifest names a real file of this workspace. Code that went by the paths without
        // comparing the owner would delete it, and the check below would notice.
        await(prefs.set({{"pellivane.localResetManifest",
                          QByteArray(R"({"version":2,"owner":"someone@else.example","libraryPaths":[")") +
                              a.toUtf8() + "\"]}"}}));
        EXPECT_EQ(errorOf([&] { await(state->storage().resetLocalAccountData()); }),
                  "An interrupted reset belongs to another account. Its data has not been touched.");
        EXPECT_TRUE(QFileInfo::exists(a));
        // The refused reset stays pending in memory, so the workspace remains blocked instead of
        // carrying on as though nothing had been asked.
        EXPECT_TRUE(state->localResetPending());
    }
    // The next start tries again and still deletes nothing; the recovery upkeep that follows
    // leaves the reset's notice for the reset screen.
    auto prefs = preferences();
    // Planted by hand so that the next start finds flag and manifest together, the state in which
    // it tries to resume.
    await(prefs.setBool("pellivane.localResetPending", true));
    QDir().mkpath(appData + "/data/Haldrum Assurance/Trusko/Recovery");
    auto restarted = startState();
    EXPECT_TRUE(restarted->localResetPending());
    EXPECT_TRUE(QFileInfo::exists(a));
    // The resumed attempt fails over the owner, and its notice must still be there once the start
    // has ended.
    EXPECT_EQ(restarted->storageNotice(),
              "An interrupted local reset needs to finish. Close apps using Brelt files and retry.");
}

TEST(StorageResetGuard, ALinkedLibraryFolderIsNeverReset) {
    auto state = startState();
    const QString real = brelt::test::appDataDir() + "/RealLibrary";
    const QString kept = writeFile(real + "/keep.txt", "keep");
    // Only the parent folder is created, as the Library path itself has to be free for the link.
    QDir().mkpath(QFileInfo(state->libraryRoot()).absolutePath());
    makeLink(real, state->libraryRoot());
    // The item's path leads through the link to RealLibrary/keep.txt, so deleting by path would
    // reach a file outside the Library. The reset refuses before it deletes anything.
    seedLibrary(*state, {libraryFile("k", state->libraryRoot() + "/keep.txt")});
    EXPECT_EQ(errorOf([&] { await(state->storage().resetLocalAccountData()); }),
              "Cannot reset a linked Library directory.");
    EXPECT_TRUE(QFileInfo::exists(kept));
}

}  // namespace

namespace {

TEST_F(StorageState, RefusalsLeaveTheWorkspaceAsItWas) {
    // A template edited while its copy is written stays, and its copy is gone.
    JobTemplate form;
    form.id = "t1";
    form.name = "Inspection";
    seedTemplates(*state, {form});
    auto deleting = state->recordRecovery().deleteTemplateWithRecovery("t1");
    // The deletion is suspended in its capture at this point, so replacing the template now is
    // what its second look has to catch.
    JobTemplate edited = form;
    edited.name = "Inspection v2";
    seedTemplates(*state, {edited});
    EXPECT_EQ(errorOf([&] { await(std::move(deleting)); }),
              "This template changed while it was being backed up. Review it and try again.");
    EXPECT_EQ(state->templates().size(), 1);
    EXPECT_TRUE(await(state->storage().recoveryRepository()->listAndPrune()).isEmpty());

    // A team Job edited while its copy is written stays; its copy is kept.
    seedEmail(*state, "owner@example.com");
    // The refusal is the same as for a template, but the outcome for the copy differs: here it is
    // kept.
    JobItem job;
    job.id = "tj";
    TeamSpace team;
    team.id = "team";
    team.ownerEmail = "owner@example.com";
    team.jobs = {job};
    seedTeams(*state, {team});
    auto teamDeleting = state->recordRecovery().deleteTeamJobWithRecovery("team", job);
    TeamSpace editedTeam = state->teams()[0];
    editedTeam.jobs[0].title = "Edited meanwhile";
    seedTeams(*state, {editedTeam});
    EXPECT_EQ(errorOf([&] { await(std::move(teamDeleting)); }),
              "The Team Job changed while its recovery copy was being saved. Review it and try again.");
    EXPECT_EQ(state->teams()[0].jobs.size(), 1);
    // An id the team does not hold is refused, unlike an unknown private job, whose deletion
    // simply does nothing.
    JobItem other;
    other.id = "missing";
    EXPECT_EQ(errorOf([&] { await(state->recordRecovery().deleteTeamJobWithRecovery("team", other)); }),
              "This Team Job is no longer available.");

    // This test seeds no Library items, so there is nothing to capture and no empty backup is
    // made.
    EXPECT_EQ(errorOf([&] { await(state->storage().createLocalLibraryBackup()); }),
              "There are no local Library items to back up.");

    // The repository stores an entry of any kind it is given; it is the restore that picks its
    // path by kind and refuses one it does not know.
    const RecoveryEntry odd =
        await(state->storage().recoveryRepository()->capture("something-else", "Odd", {}, {}));
    EXPECT_EQ(errorOf([&] { await(state->storage().restoreStorageRecovery(odd.id)); }),
              "This recovery format is not supported by this version of Brelt.");
    // Permanent deletion takes each id once and accepts one that is already gone.
    await(state->storage().permanentlyDeleteRecovery({odd.id, odd.id, "recovery-1-abcdef"}));
    // The id is still well formed, so the answer is that the item is gone, not that the identifier
    // is invalid.
    EXPECT_EQ(errorOf([&] { await(state->storage().restoreStorageRecovery(odd.id)); }),
              "That recovery item is no longer available.");

    // A restore that waits behind another change while the account switches lands nowhere.
    const RecoveryEntry entry = await(state->recordRecovery().captureDeletedJobSnapshot(job));
    // This change holds the gate while the restore started next waits behind it. The account then
    // changes before either is awaited.
    auto switching = state->recordStorageDownload(writeFile(brelt::test::appDataDir() + "/x.txt", "x"), "x");
    auto restoring = state->storage().restoreStorageRecovery(entry.id);
    seedEmail(*state, "other@example.com");
    await(std::move(switching));
    // The restore has to check the account again when its turn comes, not only when it was called;
    // otherwise the job of one person would land in the workspace of another.
    EXPECT_EQ(errorOf([&] { await(std::move(restoring)); }),
              "Local data is being reset. Please try again afterwards.");
    EXPECT_TRUE(state->jobs().isEmpty());

    // The busy check comes before anything is written: the refused reset must not leave the
    // workspace marked pending.
    A::setStorageBusy(*state, true);
    EXPECT_EQ(errorOf([&] { await(state->storage().resetLocalAccountData()); }),
              "Wait for the current Assistant or storage operation to finish.");
    EXPECT_FALSE(state->localResetPending());
}

}  // namespace

namespace {

TEST(StorageResetGuard, AResetClosesARequestInFlightAndGoesOn) {
    brelt::test::RawHttpServer silent;
    silent.setMode(brelt::test::RawHttpServer::Mode::Silent);
    auto state = std::make_unique<PellivaneState>(silent.baseUrl());
    await(state->initialise());
    A::setAuthenticated(*state, true);
    auto request = state->serviceClient().collaborationRequest("/api/teams");
    // The reset must meet a request that is truly under way, so the loop runs until the server has
    // seen the connection, for at most 100 rounds of 10 ms, about a second.
    for (int i = 0; i < 100 && silent.connections() == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(state->serviceClient().httpClients(), 1);
    await(state->storage().resetLocalAccountData());
    EXPECT_EQ(state->serviceClient().httpClients(), 0);
    EXPECT_FALSE(state->localResetPending());
    // Closing the client has to wake the waiting request with an error. Left suspended, it would
    // wait for an answer the silent server does not give.
    EXPECT_THROW(await(std::move(request)), BreltError);
}

}  // namespace

namespace {

TEST_F(StorageState, ALibraryFileThatCannotBeDeletedLeavesItsCopyAndANotice) {
    const QString locked = writeFile(library + "/locked.txt", "L");
    // Two items share this one path, so deleting "one" must leave the file alone as long as "two"
    // still lists it.
    const QString shared = writeFile(library + "/shared-path.txt", "S");
    seedLibrary(*state,
                {libraryFile("locked", locked), libraryFile("one", shared), libraryFile("two", shared)});
    {
        // The file is locked only inside this block. The guard is released before the checks, so
        // the later clean-up of the test folder is not hindered.
        Undeletable guard(locked);
        if (!guard.active()) GTEST_SKIP() << "files cannot be locked here";
        await(state->storage().deleteLibraryItemsWithRecovery({"locked", "one"}));
    }
    EXPECT_EQ(state->libraryItems().size(), 1);
    EXPECT_EQ(state->storageNotice(),
              "A deleted Library file is still open in another app. Its recovery copy is safe. The unindexed "
              "original "
              "remains visible in Storage so you can retry.");
    // Its item is gone from the list although the file stayed, so the file now counts as unindexed
    // and can be removed from Storage later.
    EXPECT_TRUE(QFileInfo::exists(locked));
    EXPECT_TRUE(QFileInfo::exists(shared));  // still listed by the item "two"
    const auto entries = await(state->storage().recoveryRepository()->listAndPrune());
    ASSERT_EQ(entries.size(), 1);
    // Both files were captured, even the one that was never going to be deleted from disk, so each
    // of the two items can be restored from the entry.
    EXPECT_EQ(entries[0].blobs.size(), 2u);
    EXPECT_EQ(state->undoController()->pendingLabel(), "Moved 2 items to Recovery");
}

}  // namespace

TEST_F(StorageState, AFailedWriteAfterADeleteOrDownloadPutsTheListsBack) {
    JobItem kept;
    kept.id = "j1";
    kept.title = "Roof check";
    seedJobs(*state, {kept});
    const QString file = writeFile(brelt::test::appDataDir() + "/out/report.doc", "x");

    // A file where the preference folder was makes every workspace write fail.
    const QString folder = QFileInfo(preferences().filePath()).absolutePath();
    // Once a plain file has the folder's name, the folder cannot be made again. The report lies in
    // a different folder and still exists, so recording it fails on the write and not on a missing
    // file.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString failed =
        "Brelt could not save your workspace. Check that the disk has space and try again.";
    EXPECT_EQ(errorOf([&] { await(state->recordRecovery().deleteJobWithRecovery("j1")); }), failed);
    // The job had already been taken off the list when the write failed, so the deletion has to
    // put it back; otherwise memory would differ from what was last saved.
    ASSERT_EQ(state->jobs().size(), 1);
    EXPECT_EQ(state->jobs()[0].id, "j1");
    EXPECT_EQ(errorOf([&] { await(state->recordStorageDownload(file, "Report")); }), failed);
    EXPECT_TRUE(state->storageDownloads().isEmpty());
    // Both failures must release the busy mark, or every later storage change would be turned
    // away.
    EXPECT_FALSE(state->storageBusy());
}
