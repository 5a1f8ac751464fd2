/*
 * Checks how deleted or backed-up Jobs, templates, Library items and download records come back.
 * Payload builders turn records into JSON, and the restore functions turn that JSON back into
 * records while looking at what exists now, so that a taken id leads to a separate copy. Library
 * items also have file bytes, which travel through a StorageRecoveryRepository: capture first,
 * then restoreLibraryEntry with the entry it returned. The sentences shown to the user are
 * compared word for word.
 */
#include "storage_test_support.h"

#include "state/storage_library_recovery.h"
#include "state/workspace_record_recovery.h"

#include <gtest/gtest.h>

using namespace storage_test;
using brelt::test::await;

namespace {

JobTemplate templ(QString id, QString name, QString category = "General") {
    JobTemplate t;
    t.id = id;
    t.name = name;
    t.category = category;
    return t;
}

// The origin decides how a restore treats the Job: self is private, while team makes it come back
// as a private copy.
JobItem job(QString id, QString title, QString origin = "self") {
    JobItem j;
    j.id = id;
    j.title = title;
    j.origin = origin;
    return j;
}

TEST(WorkspaceRecordRecovery, AJobCarriesOneSnapshotOfEachFormItUsed) {
    JobItem j = job("job-1", "Audit");
    j.templateIds = {"t1", "t2"};
    JobTemplate ownT2 = templ("t2", "Own version");
    j.templateSnapshots = {templ("t3", "Only snapshot"), ownT2};
    const QList<JobTemplate> workspace = {templ("t2", "Workspace version"), templ("t9", "Unused"),
                                          templ("t1", "One")};

    // The expected order follows the workspace list and not templateIds: t2 comes first, with the
    // Job's own snapshot replacing the workspace version, then t1. The snapshot t3, which the
    // workspace does not have, is added last, and the unused t9 is left out.
    const auto collected = collectJobTemplates(j, workspace);
    QStringList names;
    for (const auto& t : collected) names << t.name;
    EXPECT_EQ(names, (QStringList{"Own version", "One", "Only snapshot"}));

    // Restoring rebuilds the snapshots from the payload's list and the Job's own, once per id,
    // the Job's own version winning in the place where the id first appeared.
    const RestoredJob restored = restoredJobFrom(jobRecoveryPayload(j, collected), {});
    QStringList restoredNames;
    for (const auto& t : restored.record.templateSnapshots) restoredNames << t.name;
    EXPECT_EQ(restoredNames, (QStringList{"Own version", "One", "Only snapshot"}));
    EXPECT_EQ(restored.record.id, "job-1");
    EXPECT_EQ(jobRestoreSentence(restored),
              "Job restored to Jobs, including its saved form, document and template snapshots.");
}

TEST(WorkspaceRecordRecovery, RestoredJobsNeverOverwriteAndSharedOnesComeBackPrivate) {
    JobItem mine = job("job-1", "Mine");
    const auto payload = jobRecoveryPayload(mine, {});
    // The id is taken: a separate copy.
    const RestoredJob again = restoredJobFrom(payload, {mine});
    EXPECT_TRUE(again.record.id.startsWith("job-recovered-"));
    EXPECT_EQ(again.record.title, "Mine (recovered)");
    EXPECT_EQ(jobRestoreSentence(again),
              "Job restored as a separate copy. Your newer Job was not overwritten.");

    JobItem team = job("job-2", "Team work", "team");
    team.teamId = "team-1";
    team.teamName = "Crew";
    team.sharedId = "s1";
    team.syncToken = "secret";
    team.assigneeEmails = {"a@x.test"};
    team.claimedBy = "Ada";
    team.approvalStatus = "pending";
    // No existing Job has this id, yet a shared Job still gets a new one, so the private copy
    // cannot be taken for the team's record. The title keeps its wording because nothing clashed.
    const RestoredJob shared = restoredJobFrom(jobRecoveryPayload(team, {}), {});
    EXPECT_TRUE(shared.record.id.startsWith("job-recovered-"));
    EXPECT_EQ(shared.record.title, "Team work");
    EXPECT_EQ(shared.record.origin, "self");
    // These fields are optional, so the test is that each holds no value, not that it holds an
    // empty string.
    EXPECT_FALSE(shared.record.teamId || shared.record.teamName || shared.record.sharedId ||
                 shared.record.syncToken || shared.record.claimedBy);
    EXPECT_TRUE(shared.record.assigneeEmails.isEmpty());
    EXPECT_EQ(shared.record.approvalStatus, "not_required");
    EXPECT_EQ(
        jobRestoreSentence(shared),
        "Job restored to Jobs as a private local copy. No shared workspace or permissions were changed.");

    // A payload without a job and one whose job is not an object give the same message. An object
    // with an empty id, below, gets past that check and fails on its identity.
    for (const char* bad : {R"({})", R"({"job": 3})"}) {
        EXPECT_EQ(errorOf([&] { restoredJobFrom(boost::json::parse(bad).as_object(), {}); }),
                  "This Job backup is incomplete.");
    }
    EXPECT_EQ(errorOf([&] { restoredJobFrom(boost::json::parse(R"({"job": {"id": ""}})").as_object(), {}); }),
              "Missing Job identity.");
}

TEST(WorkspaceRecordRecovery, TemplatesAndTheJobsThatUseThem) {
    JobItem withSnapshot = job("a", "A");
    withSnapshot.templateIds = {"t1"};
    withSnapshot.templateSnapshots = {templ("t1", "Old form")};
    JobItem without = job("b", "B");
    without.templateIds = {"t1"};
    const JobItem unrelated = job("c", "C");
    const JobTemplate deleted = templ("t1", "Current form");
    // Deleting a template must not leave Jobs without their form. Job a already has a snapshot of
    // t1 and keeps its older wording, b refers to t1 without a snapshot and receives the current
    // form, and c does not use t1 and stays as it is.
    const auto jobs = jobsKeepingTemplate({withSnapshot, without, unrelated}, deleted);
    EXPECT_EQ(jobs[0].templateSnapshots.size(), 1);
    EXPECT_EQ(jobs[0].templateSnapshots[0].name, "Old form");
    ASSERT_EQ(jobs[1].templateSnapshots.size(), 1);
    EXPECT_EQ(jobs[1].templateSnapshots[0].name, "Current form");
    EXPECT_TRUE(jobs[2].templateSnapshots.isEmpty());

    boost::json::object payload{{"template", deleted.toJson()}};
    const RestoredTemplate fresh = restoredTemplateFrom(payload, {});
    EXPECT_EQ(fresh.record.id, "t1");
    EXPECT_FALSE(fresh.idTaken);
    // The same payload is restored against a list that already contains t1, which forces a new id
    // and the recovered suffix.
    const RestoredTemplate copy = restoredTemplateFrom(payload, {deleted});
    EXPECT_TRUE(copy.record.id.startsWith("template-recovered-"));
    EXPECT_EQ(copy.record.name, "Current form (recovered)");
    // The flag chooses the wording for a separate copy, and the number counts linked Library items
    // that are unavailable. At 0 the second sentence is left out, and 1 and 2 differ in is and
    // are, item and items, it and those.
    EXPECT_EQ(templateRestoreSentence(false, 0), "Template restored to Templates.");
    EXPECT_EQ(templateRestoreSentence(false, 1),
              "Template restored to Templates. 1 linked Library item is unavailable; restore it separately "
              "from Library recovery.");
    EXPECT_EQ(templateRestoreSentence(true, 2),
              "A separate template copy was restored to Templates. 2 linked Library items are unavailable; "
              "restore those "
              "separately from Library recovery.");
    EXPECT_EQ(errorOf([&] { restoredTemplateFrom({}, {}); }), "This template backup is incomplete.");
    EXPECT_EQ(errorOf([&] {
                  restoredTemplateFrom(boost::json::parse(R"({"template": {"name": "x"}})").as_object(), {});
              }),
              "Missing template identity.");
}

// Parent and path are optional: no parent means top level, and no path means the record has no
// file.
LibraryItem libItem(QString id, QString name, QString kind = "file", std::optional<QString> parent = {},
                    std::optional<QString> path = {}) {
    LibraryItem item;
    item.id = id;
    item.name = name;
    item.kind = kind;
    item.parentId = parent;
    item.path = path;
    return item;
}

// The initialisers of library and vault read base, so base has to be declared before them.
class LibraryRecovery : public ::testing::Test {
protected:
    QString base = brelt::test::appDataDir();
    QString library = base + "/Trusko/Library";
    std::shared_ptr<StorageRecoveryRepository> vault =
        std::make_shared<StorageRecoveryRepository>(base + "/Trusko/Recovery/0123456789abcdef01234567");
    // Lists files directly inside the Library folder. A folder that does not exist gives an empty
    // list, so the check also works before anything was restored.
    QStringList libraryFiles() const { return QDir(library).entryList(QDir::Files); }
};

TEST_F(LibraryRecovery, RestoringTwiceGivesSeparateCopiesAndKeepsTheTree) {
    const QString a = writeFile(library + "/a.txt", "A bytes");
    // The three records cover a folder, a file with bytes inside it, and a file whose parent and
    // bytes are both missing. The name a/b:c.txt cannot serve as a file name as it stands because
    // of the slash.
    const QList<LibraryItem> items = {
        libItem("folder", "Folder", "folder"), libItem("file-a", "a/b:c.txt", "file", "folder", a),
        libItem("file-gone", "gone.txt", "file", "missing-parent", library + "/gone.txt")};
    EXPECT_EQ(libraryDeletionLabel(items), "3 Library items");
    // Descendants are followed through more than one level, from folder to file-a to deep, even
    // though file-a is not a folder. The record file-gone stays out because its parent is another
    // id.
    EXPECT_EQ(libraryIdsWithDescendants({"folder"},
                                        items + QList<LibraryItem>{libItem("deep", "d", "file", "file-a")}),
              (QSet<QString>{"folder", "file-a", "deep"}));
    const RecoveryEntry entry =
        await(vault->capture("library-deleted", libraryDeletionLabel(items), libraryRecoveryPayload(items),
                             libraryRecoveryFiles(items)));
    // Three items but one blob: the folder has no bytes and gone.txt was not there to copy. The
    // original is removed after the capture, so the bytes read later must come from the vault.
    ASSERT_EQ(entry.blobs.size(), 1u);
    QFile::remove(a);

    // No items exist at this point, so the records keep their ids.
    const auto first = await(restoreLibraryEntry(vault, entry, {}, library));
    ASSERT_EQ(first.items.size(), 3);
    EXPECT_EQ(first.items[0].id, "folder");
    EXPECT_EQ(first.items[1].id, "file-a");
    EXPECT_EQ(first.items[1].parentId, "folder");
    EXPECT_EQ(first.items[1].name, "a/b:c.txt");
    ASSERT_TRUE(first.items[1].path);
    // The file on disk gets a restored- prefix and a cleaned name in which the slash and the colon
    // became underscores. The record keeps the name the user saw.
    EXPECT_TRUE(QFileInfo(*first.items[1].path).fileName().startsWith("restored-"));
    EXPECT_TRUE(QFileInfo(*first.items[1].path).fileName().endsWith("_a_b_c.txt"));
    EXPECT_EQ(readFile(*first.items[1].path), "A bytes");
    // A parent that is not among the restored or existing items is cleared, which keeps the record
    // reachable at the top level.
    EXPECT_FALSE(first.items[2].parentId);
    EXPECT_FALSE(first.items[2].path);
    EXPECT_EQ(first.items[2].size, 0);
    EXPECT_EQ(first.items[2].lastActivity, "Recovered record only; original file was unavailable");
    EXPECT_EQ(first.sentence,
              "1 file restored. 1 record had no original file bytes and was restored as an unavailable "
              "placeholder.");

    // With the first results passed as existing items the ids are taken. The folder gets a new id,
    // and the file's parent must be translated to it, or the copy would land in the first folder.
    const auto second = await(restoreLibraryEntry(vault, entry, first.items, library));
    EXPECT_TRUE(second.items[0].id.startsWith("recovered-"));
    EXPECT_EQ(second.items[0].name, "Folder (recovered)");
    EXPECT_EQ(second.items[1].parentId, second.items[0].id);
    EXPECT_NE(*second.items[1].path, *first.items[1].path);
    EXPECT_EQ(libraryFiles().size(), 2);
}

TEST_F(LibraryRecovery, ADamagedBlobRestoresNothingAndLeavesNothingBehind) {
    const QList<LibraryItem> items = {
        libItem("one", "one.txt", "file", {}, writeFile(base + "/src/one.txt", "first")),
        libItem("two", "two.txt", "file", {}, writeFile(base + "/src/two.txt", "second"))};
    const RecoveryEntry entry = await(vault->capture(
        "library-backup", "Library backup", libraryRecoveryPayload(items), libraryRecoveryFiles(items)));
    // The first blob is intact and just the second is damaged, so an empty Library afterwards
    // rules out a partial restore.
    writeFile(vault->root() + "/" + entry.id + "/blob-1", "sec");  // truncated
    EXPECT_EQ(errorOf([&] { await(restoreLibraryEntry(vault, entry, {}, library)); }),
              "Recovery file is missing or damaged. Nothing was restored.");
    EXPECT_TRUE(libraryFiles().isEmpty());
}

TEST_F(LibraryRecovery, DownloadRecordsAndUnindexedFiles) {
    const QString file = writeFile(base + "/Downloads/export.json", "{}");
    boost::json::object listed{{"id", "download-1"},
                               {"path", (base + "/Downloads/../Downloads/export.json").toStdString()}};
    boost::json::object other{{"id", "download-2"}, {"path", (base + "/elsewhere.doc").toStdString()}};
    boost::json::object payload{{"records", boost::json::array{listed, other}}};
    // Paths are compared after dot segments are resolved: Downloads/../Downloads/export.json is
    // the file already listed, so download-1 is left out. The record download-2 comes back
    // although its file does not exist.
    const auto restored = downloadRecordsToRestore(
        payload, {StorageDownload::fromJson(boost::json::object{{"path", file.toStdString()}})});
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored[0].id, QString("download-2"));
    EXPECT_EQ(downloadRecordsLabel(1), "1 download record");
    EXPECT_EQ(downloadRecordsLabel(3), "3 download records");

    const QString orphan = writeFile(library + "/orphan.txt", "abc");
    const QString indexed = writeFile(library + "/indexed.txt", "x");
    const auto made = unindexedLibraryItems({orphan}, {}, library);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0].id.startsWith("unindexed-") && made[0].id.endsWith("-0"));
    EXPECT_EQ(made[0].name, "orphan.txt");
    EXPECT_EQ(made[0].size, 3);
    // One path that has gained a Library record since the list was made refuses the whole call,
    // including orphan.txt, which would have been accepted alone.
    EXPECT_EQ(errorOf([&] {
                  unindexedLibraryItems({orphan, indexed}, {libItem("i", "i", "file", {}, indexed)}, library);
              }),
              "The Library changed. Refresh Storage before clearing these files.");
    EXPECT_EQ(errorOf([&] { unindexedLibraryItems({file}, {}, library); }),
              "Only files inside Brelt\u2019s managed Library can be cleared.");
    // A file that has vanished is refused with the same message as one outside the Library.
    EXPECT_EQ(errorOf([&] { unindexedLibraryItems({library + "/vanished.txt"}, {}, library); }),
              "Only files inside Brelt\u2019s managed Library can be cleared.");
}

}  // namespace
