/*
 * Checks the recovery vault, which keeps copies of deleted things for 30 days in one folder per
 * account. A capture makes an entry folder holding numbered blobs and an entry.json manifest;
 * later calls read that manifest to list, restore or expire the entry. The tests inspect the
 * folder directly and damage it on purpose to see that bytes are verified and links are refused. A
 * manual clock drives expiry for the fixture's vault, and results are obtained through await. The
 * last tests cover pruning across several account vaults and files that cannot be deleted.
 */
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>

#include <unistd.h>

using namespace storage_test;
using brelt::test::await;
using storage_files::toFsPath;

namespace {

// Members are initialised in the order they are declared, and that order matters: root needs base,
// and the vault needs root and the clock. The tests move this clock to make entries age without
// waiting.
class RecoveryVault : public ::testing::Test {
protected:
    QString base = brelt::test::appDataDir();
    QString root = base + QStringLiteral("/Recovery/0123456789abcdef01234567");
    ManualClock clock;
    std::shared_ptr<StorageRecoveryRepository> vault =
        std::make_shared<StorageRecoveryRepository>(root, clock.function());

    // Hidden names are included so that a leftover folder starting with .staging- shows up. If the
    // vault folder does not exist the list is empty.
    QStringList rootNames() const {
        return QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // Reads the manifest straight from disk, so the tests see what was stored and not what the
    // vault reports.
    boost::json::object manifest(const QString& id) const {
        return boost::json::parse(readFile(root + "/" + id + "/entry.json").toStdString()).as_object();
    }
    // Replaces a stored manifest behind the vault's back, which is how the tests create unreadable
    // or altered entries.
    void writeManifest(const QString& id, const boost::json::object& object) const {
        writeFile(root + "/" + id + "/entry.json", QByteArray::fromStdString(boost::json::serialize(object)));
    }
};

TEST_F(RecoveryVault, CaptureCopiesFilesAsNumberedBlobsAndWritesTheManifest) {
    const QString a = writeFile(base + "/src/a.txt", "alpha");
    const QString b = writeFile(base + "/src/b.bin", QByteArray(70000, 'x'));
    boost::json::object payload{{"items", boost::json::array{1, 2}}};

    // The item listed first becomes blob-0, although item-a would sort before item-b. The size of
    // the entry is the sum of its blobs, 70000 + 5 = 70005 bytes, without the manifest.
    const RecoveryEntry entry =
        await(vault->capture("library-deleted", "Two files", payload, {{"item-b", b}, {"item-a", a}}));

    EXPECT_TRUE(QRegularExpression("^recovery-\\d+-[0-9a-f]{6}$").match(entry.id).hasMatch())
        << entry.id.toStdString();
    // A finished capture leaves its entry folder and no staging folder beside it.
    EXPECT_EQ(rootNames(), QStringList{entry.id});
    EXPECT_EQ(QDir(root + "/" + entry.id).entryList(QDir::Files, QDir::Name),
              (QStringList{"blob-0", "blob-1", "entry.json"}));
    EXPECT_EQ(readFile(root + "/" + entry.id + "/blob-0"), QByteArray(70000, 'x'));
    EXPECT_EQ(entry.sizeBytes(), 70005);

    const auto stored = manifest(entry.id);
    // The returned entry and the stored manifest must serialize to the same text, so an entry held
    // in memory can stand in for the file.
    EXPECT_EQ(boost::json::serialize(stored), boost::json::serialize(entry.toJson()));
    std::vector<std::string> keys;
    for (const auto& kv : stored) keys.emplace_back(kv.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"schema", "id", "kind", "label", "createdAt", "payload", "blobs"}));
    const auto& blobA = stored.at("blobs").at("item-a").as_object();
    EXPECT_EQ(blobA.at("name").as_string(), "blob-1");
    EXPECT_EQ(blobA.at("size").as_int64(), 5);
    // The digest is SHA-256 over the content, written as lowercase hex. Restoring depends on it to
    // notice altered bytes.
    EXPECT_EQ(blobA.at("sha256").as_string(),
              QCryptographicHash::hash("alpha", QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_EQ(stored.at("payload"), boost::json::value(payload));
    EXPECT_TRUE(stored.at("createdAt").as_string().ends_with("Z"));

    // An empty capture holds only its manifest.
    const RecoveryEntry bare = await(vault->capture("template-deleted", "T", {}, {}));
    EXPECT_EQ(QDir(root + "/" + bare.id).entryList(QDir::Files), QStringList{"entry.json"});
    EXPECT_TRUE(manifest(bare.id).at("blobs").as_object().empty());
    EXPECT_EQ(bare.sizeBytes(), 0);
}

TEST_F(RecoveryVault, CaptureOfAnythingButARegularFileLeavesNothingBehind) {
    const QString good = writeFile(base + "/src/good.txt", "ok");
    const QString folder = base + "/src/folder";
    QDir().mkpath(folder);
    const QString link = base + "/src/link.txt";
    makeLink(good, link);
    // Each capture lists a good file ahead of the bad one, so the failure comes with valid work
    // already requested. The link points at that good file, which shows that a link is refused for
    // being a link and not for its target.
    for (const QString& source : {folder, link, base + "/src/missing.txt"}) {
        SCOPED_TRACE(source.toStdString());
        // The exception is caught here because its path is checked as well as its message. It must
        // name the source as the caller gave it.
        try {
            await(vault->capture("library-deleted", "x", {}, {{"ok", good}, {"bad", source}}));
            FAIL() << "capture succeeded";
        } catch (const FileSystemError& error) {
            EXPECT_EQ(error.message(), "Cannot back up this local file.");
            EXPECT_EQ(error.path(), source);
        }
        // Neither an entry nor a staging folder may remain after the failure.
        EXPECT_TRUE(rootNames().isEmpty()) << rootNames().join(",").toStdString();
    }
}

TEST_F(RecoveryVault, EntriesExpireExactlyThirtyDaysAfterCapture) {
    const UtcMicros start = clock.now();
    const RecoveryEntry entry = await(vault->capture("job-deleted", "Job", {}, {}));
    const QString file = writeFile(base + "/src/f.txt", "bytes");
    const RecoveryEntry withBlob = await(vault->capture("library-deleted", "F", {}, {{"f", file}}));

    // One second before the limit both entries are still listed. At exactly createdAt plus 30 days
    // an entry counts as expired, so the period excludes its end point.
    clock.set(entry.createdAt + std::chrono::days(30) - std::chrono::seconds(1));
    EXPECT_EQ(await(vault->listAndPrune()).size(), 2);
    EXPECT_EQ(await(vault->getAvailable(entry.id)).id, entry.id);

    clock.set(entry.createdAt + std::chrono::days(30));
    EXPECT_EQ(errorOf([&] { await(vault->getAvailable(entry.id)); }),
              "The 30-day recovery period has ended.");
    // Each entry is measured from its own createdAt, so the clock is set again for the second one.
    // Expiry also blocks restoring the bytes, even before a listing has pruned the folder.
    clock.set(withBlob.createdAt + std::chrono::days(30));
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(withBlob.id, "f", base + "/out.txt")); }),
              "The 30-day recovery period has ended.");
    EXPECT_FALSE(QFileInfo::exists(base + "/out.txt"));
    EXPECT_TRUE(await(vault->listAndPrune()).isEmpty());
    EXPECT_TRUE(rootNames().isEmpty());
    EXPECT_GE(entry.createdAt, start);
}

TEST_F(RecoveryVault, StaleStagingFoldersArePrunedAfterThirtyDaysAndNeverListed) {
    const QString young = root + "/.staging-recovery-1-aaaaaa";
    const QString old = root + "/.staging-recovery-2-bbbbbb";
    QDir().mkpath(young);
    QDir().mkpath(old);
    writeFile(old + "/blob-0", "partial");
    // Sets the folder's own modification time, converted to the file clock that last_write_time
    // takes. It must run after blob-0 is written, because adding a file to a folder renews that
    // time.
    const auto setAge = [&](const QString& folder, std::chrono::microseconds age) {
        std::filesystem::last_write_time(toFsPath(folder),
                                         std::chrono::file_clock::from_sys(clock.now() - age));
    };
    setAge(young, std::chrono::days(29));
    setAge(old, std::chrono::days(30));

    // The limit includes its end point: 29 days stays and exactly 30 days goes. A staging folder
    // that is kept appears neither in the list nor in the warnings.
    EXPECT_TRUE(await(vault->listAndPrune()).isEmpty());
    EXPECT_EQ(rootNames(), QStringList{".staging-recovery-1-aaaaaa"});
    EXPECT_TRUE(vault->warnings().isEmpty());
}

// Two kinds of unreadable entry are made: one with a schema number the reader does not know, and
// one whose folder name no longer matches the id in its manifest. Both must stay on disk, since a
// record that cannot be read cannot be judged expired.
TEST_F(RecoveryVault, UnreadableEntriesAreReportedAndKept) {
    const RecoveryEntry good = await(vault->capture("job-deleted", "Good", {}, {}));
    const RecoveryEntry future = await(vault->capture("job-deleted", "Schema 2", {}, {}));
    auto object = manifest(future.id);
    object["schema"] = 2;
    writeManifest(future.id, object);
    const RecoveryEntry moved = await(vault->capture("job-deleted", "Renamed", {}, {}));
    const QString otherId = "recovery-1-abcdef";
    QDir(root).rename(moved.id, otherId);
    // Make both unreadable entries old enough to be pruned if they were readable.
    clock.set(clock.now() + std::chrono::days(10));

    const auto listed = await(vault->listAndPrune());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, good.id);
    // The vault adds one general warning for each unreadable entry, so the same sentence appears
    // twice.
    EXPECT_EQ(vault->warnings(),
              QStringList(2, "A recovery record could not be read; it has not been deleted."));
    EXPECT_TRUE(QDir(root + "/" + future.id).exists());
    EXPECT_TRUE(QDir(root + "/" + otherId).exists());
    // Asking for one entry gives the exact reason, unlike the listing. The id recovery-9-000000
    // has a valid form but no folder, so it is reported as no longer available.
    EXPECT_EQ(errorOf([&] { await(vault->getAvailable(future.id)); }), "Unknown recovery format.");
    EXPECT_EQ(errorOf([&] { await(vault->getAvailable(otherId)); }), "Recovery identity mismatch.");
    EXPECT_EQ(errorOf([&] { await(vault->getAvailable("recovery-9-000000")); }),
              "That recovery item is no longer available.");

    // The next listing starts its warnings afresh.
    QDir(root + "/" + future.id).removeRecursively();
    QDir(root + "/" + otherId).removeRecursively();
    await(vault->listAndPrune());
    EXPECT_TRUE(vault->warnings().isEmpty());
}

TEST_F(RecoveryVault, IdentifiersOutsideTheSafePatternAreRefusedBeforeAnyPathIsBuilt) {
    // An entry outside the vault that a traversal would reach.
    writeFile(base + "/Recovery/victim/entry.json", "{}");
    // From the vault folder ../victim would lead to the entry created above. The other ids cover a
    // dot, both kinds of slash, the empty string and the parent folder, and all three operations
    // must refuse each of them.
    for (const QString& id : {QString("../victim"), QString("a.b"), QString("a/b"), QString("a\\b"),
                              QString(""), QString("..")}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(errorOf([&] { await(vault->getAvailable(id)); }), "Invalid recovery identifier.");
        EXPECT_EQ(errorOf([&] { await(vault->remove(id)); }), "Invalid recovery identifier.");
        EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(id, "k", base + "/t")); }),
                  "Invalid recovery identifier.");
    }
    EXPECT_TRUE(QFileInfo::exists(base + "/Recovery/victim/entry.json"));
    // The vault folder was not created either, so the refusal comes before any work on disk.
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST_F(RecoveryVault, RestoreBlobVerifiesBytesAndNeverOverwrites) {
    const QString source = writeFile(base + "/src/doc.txt", "original bytes");
    const RecoveryEntry entry = await(vault->capture("library-deleted", "doc", {}, {{"doc", source}}));
    const QString blob = root + "/" + entry.id + "/blob-0";

    // Restores twice to two new places; the blob stays in the vault.
    const QString first = await(vault->restoreBlob(entry.id, "doc", base + "/Library/sub/one.txt"));
    const QString second = await(vault->restoreBlob(entry.id, "doc", base + "/Library/two.txt"));
    EXPECT_EQ(readFile(first), "original bytes");
    EXPECT_EQ(readFile(second), "original bytes");
    EXPECT_TRUE(QFileInfo::exists(blob));

    // The first copy still occupies this path, and the restore is refused instead of replacing it.
    // The last line of the test confirms that its bytes survived all the failures in between.
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(entry.id, "doc", first)); }),
              "Recovery will not overwrite an existing file.");
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(entry.id, "nothing", base + "/x")); }),
              "No file bytes exist for this item.");

    const QString target = base + "/Library/three.txt";
    // Eight of the 14 bytes remain. The next write keeps all 14 but changes the letters, so
    // comparing sizes would not be enough there and the digest has to catch it.
    writeFile(blob, "original");  // truncated
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(entry.id, "doc", target)); }),
              "Recovery file is missing or damaged. Nothing was restored.");
    writeFile(blob, "ORIGINAL BYTES");  // altered, same length
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(entry.id, "doc", target)); }),
              "Recovery file is missing or damaged. Nothing was restored.");
    // A damaged blob is reported even when the target is taken.
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(entry.id, "doc", first)); }),
              "Recovery file is missing or damaged. Nothing was restored.");
    QFile::remove(blob);
    // A blob that is gone gives the same message as a damaged one.
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(entry.id, "doc", target)); }),
              "Recovery file is missing or damaged. Nothing was restored.");
    // None of the failed restores may leave a partial file at the target.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(readFile(first), "original bytes");
}

TEST_F(RecoveryVault, RestoringManyFilesFromAnEntryReadsItsManifestOnce) {
    RecoveryFiles files;
    for (int i = 0; i < 3; ++i)
        files.append({QStringLiteral("f%1").arg(i), writeFile(base + QStringLiteral("/src/%1.txt").arg(i),
                                                              QByteArray("bytes ") + char('0' + i))});
    // Just the id is kept from the capture. The entry used below comes from getAvailable, so it
    // was read back from the manifest.
    const QString id = await(vault->capture("library-backup", "three", {}, files)).id;
    const RecoveryEntry entry = await(vault->getAvailable(id));
    // Once read, the entry alone leads to its blobs; the manifest is not read again.
    writeFile(root + "/" + id + "/entry.json", "not a manifest");
    // The overload that takes an id has to read the manifest again and therefore fails on the
    // ruined file. The overload that takes an entry, used next, does not need it.
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(id, "f0", base + "/by-id.txt")); }),
              "Unknown recovery format.");
    for (int i = 0; i < 3; ++i) {
        const QString target = base + QStringLiteral("/Library/%1.txt").arg(i);
        // The result is the absolute path of the file that was written.
        EXPECT_EQ(await(vault->restoreBlob(entry, QStringLiteral("f%1").arg(i), target)),
                  QFileInfo(target).absoluteFilePath());
        EXPECT_EQ(readFile(target), QByteArray("bytes ") + char('0' + i));
    }
    // The copy is still checked against the digest the entry recorded.
    writeFile(root + "/" + id + "/blob-1", "BYTES 1");
    // The altered blob has the same seven bytes in length as "bytes 1", so the digest is what
    // refuses it.
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(entry, "f1", base + "/again.txt")); }),
              "Recovery file is missing or damaged. Nothing was restored.");
    EXPECT_FALSE(QFileInfo::exists(base + "/again.txt"));
    // Holding an entry does not extend its life: the period is checked again at each restore, and
    // expiresAt itself is already too late.
    clock.set(entry.expiresAt());
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(entry, "f0", base + "/late.txt")); }),
              "The 30-day recovery period has ended.");
}

TEST_F(RecoveryVault, ABlobNameFromTheManifestCannotReachOutsideTheEntry) {
    const QString outside = writeFile(base + "/secret.txt", "outside");
    // The source has the same bytes as secret.txt, so size and digest would match if the altered
    // name were followed. That leaves the check of the name itself to refuse it.
    const QString source = writeFile(base + "/src/doc.txt", "outside");
    const RecoveryEntry entry = await(vault->capture("library-deleted", "doc", {}, {{"doc", source}}));
    auto object = manifest(entry.id);
    // From the entry folder the three steps up lead to the vault, to Recovery and to base, where
    // secret.txt lies.
    object["blobs"].as_object()["doc"].as_object()["name"] = "../../../secret.txt";
    writeManifest(entry.id, object);

    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(entry.id, "doc", base + "/out.txt")); }),
              "Invalid recovery file.");
    EXPECT_FALSE(QFileInfo::exists(base + "/out.txt"));
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(RecoveryVault, LinksInsideTheVaultAreNeverFollowed) {
    const QString source = writeFile(base + "/src/doc.txt", "vault bytes");
    const RecoveryEntry entry = await(vault->capture("library-deleted", "doc", {}, {{"doc", source}}));

    // An entry folder elsewhere, linked into the vault under a valid id.
    const QString elsewhere = base + "/elsewhere/recovery-5-aaaaaa";
    QDir().mkpath(elsewhere);
    writeFile(elsewhere + "/keep.txt", "keep");
    makeLink(elsewhere, root + "/recovery-5-aaaaaa");
    // The linked folder has a valid id but is passed over without a warning, since it does not
    // count as an entry at all.
    const auto listed = await(vault->listAndPrune());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(vault->warnings().isEmpty());
    EXPECT_EQ(errorOf([&] { await(vault->getAvailable("recovery-5-aaaaaa")); }),
              "That recovery item is no longer available.");
    // Removing the linked id completes without an error, and the folder it points to keeps its
    // file.
    await(vault->remove("recovery-5-aaaaaa"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/keep.txt"));

    // A blob replaced by a link to a file with the same bytes is still refused.
    const QString blob = root + "/" + entry.id + "/blob-0";
    // The copy has the same content as the blob, so the digest would accept it. The refusal has to
    // come from noticing the link.
    const QString copy = writeFile(base + "/elsewhere/copy", "vault bytes");
    QFile::remove(blob);
    makeLink(copy, blob);
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob(entry.id, "doc", base + "/t.txt")); }),
              "Recovery file is missing or damaged. Nothing was restored.");

    // A linked manifest makes the entry unreadable.
    const QString manifestPath = root + "/" + entry.id + "/entry.json";
    const QString moved = base + "/elsewhere/entry.json";
    QFile::rename(manifestPath, moved);
    makeLink(moved, manifestPath);
    EXPECT_EQ(errorOf([&] { await(vault->getAvailable(entry.id)); }),
              "Recovery manifest is missing or unsafe.");
    // At this point the vault holds a linked folder, a linked blob and a linked manifest. Clearing
    // must delete the links themselves, and the files they lead to must still exist afterwards.
    await(vault->clear());
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo::exists(moved));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/keep.txt"));
}

TEST_F(RecoveryVault, AVaultFolderThatIsALinkRefusesEveryOperation) {
    const QString real = base + "/real-vault";
    QDir().mkpath(real);
    writeFile(real + "/keep.txt", "keep");
    // The parent folder has to exist before the link can be made in the place where the vault
    // folder would be.
    QDir().mkpath(QFileInfo(root).absolutePath());
    makeLink(real, root);
    const QString source = writeFile(base + "/src/doc.txt", "x");
    const QString expected = "The recovery directory must not be a link.";
    // All six operations must give the same refusal, including remove and clear, which would
    // otherwise delete through the link.
    EXPECT_EQ(errorOf([&] { await(vault->capture("k", "l", {}, {{"d", source}})); }), expected);
    EXPECT_EQ(errorOf([&] { await(vault->listAndPrune()); }), expected);
    EXPECT_EQ(errorOf([&] { await(vault->getAvailable("recovery-1-aaaaaa")); }), expected);
    EXPECT_EQ(errorOf([&] { await(vault->restoreBlob("recovery-1-aaaaaa", "d", base + "/t")); }), expected);
    EXPECT_EQ(errorOf([&] { await(vault->remove("recovery-1-aaaaaa")); }), expected);
    EXPECT_EQ(errorOf([&] { await(vault->clear()); }), expected);
    // The target still holds just keep.txt, so the attempted capture did not create a staging
    // folder there.
    EXPECT_EQ(QDir(real).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
}

TEST_F(RecoveryVault, OperationsRunInCallOrderAndAFailureDoesNotBlockTheNext) {
    const QString source = writeFile(base + "/src/doc.txt", "x");
    // Started without waiting: the listing is queued behind both captures.
    auto failing = vault->capture("k", "l", {}, {{"d", base + "/missing"}});
    auto capturing = vault->capture("k", "l", {}, {{"d", source}});
    auto listing = vault->listAndPrune();
    // The listing was started last but is awaited first. Finding one entry shows that the second
    // capture had finished before the listing ran, and that the failed one ahead of it left
    // neither an entry nor a blocked queue.
    const auto listed = await(std::move(listing));
    EXPECT_EQ(listed.size(), 1);
    EXPECT_EQ(errorOf([&] { await(std::move(failing)); }), "Cannot back up this local file.");
    EXPECT_EQ(await(std::move(capturing)).id, listed[0].id);
}

TEST(RecoveryVaultKey, AccountKeyIgnoresCaseAndSurroundingSpaces) {
    // Trimming and lowercasing give both spellings one key, so an account finds the same vault
    // however its address was typed. The key has 24 lowercase hex digits, the form that pruning
    // expects of a vault folder name.
    const QString key = StorageRecoveryRepository::accountKey("  Ada@Example.COM ");
    EXPECT_EQ(key, StorageRecoveryRepository::accountKey("ada@example.com"));
    EXPECT_TRUE(QRegularExpression("^[a-f0-9]{24}$").match(key).hasMatch());
    EXPECT_NE(key, StorageRecoveryRepository::accountKey("bob@example.com"));
}

TEST(RecoveryEntryJson, ReadsAnyIsoTimeAsUtcAndWritesMicroseconds) {
    boost::json::object object{{"schema", 1},
                               {"id", "recovery-1-abcdef"},
                               {"kind", "job-deleted"},
                               {"label", "J"},
                               {"createdAt", "2026-03-01T10:30:00.123456+01:00"},
                               {"payload", boost::json::object{}},
                               {"blobs", boost::json::object{}}};
    const RecoveryEntry entry = RecoveryEntry::fromJson(object);
    // The offset is taken off, so 10:30 at +01:00 becomes 09:30 UTC. Below, subtracting 456
    // microseconds leaves whole milliseconds, and the fraction is then written with three digits
    // instead of six.
    EXPECT_EQ(storageIsoUtc(entry.createdAt), "2026-03-01T09:30:00.123456Z");
    EXPECT_EQ(storageIsoUtc(entry.createdAt - std::chrono::microseconds(456)), "2026-03-01T09:30:00.123Z");
    object["schema"] = 2;
    EXPECT_EQ(errorOf([&] { RecoveryEntry::fromJson(object); }), "Unknown recovery format.");
    object["schema"] = 1;
    // A blob description must be an object. The number 3 throws FormatError instead of being
    // skipped, so a manifest is read completely or not at all.
    object["blobs"] = boost::json::object{{"k", 3}};
    EXPECT_THROW(RecoveryEntry::fromJson(object), FormatError);
}

}  // namespace

namespace {

TEST(RecoveryPrune, PrunesEveryAccountVaultAndReportsEachWarningOnce) {
    const QString recovery = brelt::test::appDataDir() + "/Recovery";
    ManualClock clock;
    const QString mineKey = StorageRecoveryRepository::accountKey("me@example.com");
    const QString otherKey = StorageRecoveryRepository::accountKey("other@example.com");
    auto mine = std::make_shared<StorageRecoveryRepository>(recovery + "/" + mineKey, clock.function());
    auto other = std::make_shared<StorageRecoveryRepository>(recovery + "/" + otherKey, clock.function());
    // The second vault is filled through its own repository object, but the pruning call below
    // receives just the first one and has to find this vault by its folder name.
    const RecoveryEntry old = await(other->capture("job-deleted", "Old", {}, {}));
    const RecoveryEntry kept = await(mine->capture("job-deleted", "Kept", {}, {}));
    // Two unreadable entries give one sentence.
    for (const QString& id : {QString("recovery-1-aaaaaa"), QString("recovery-2-bbbbbb")})
        writeFile(recovery + "/" + mineKey + "/" + id + "/entry.json", "{\"schema\": 2}");
    // Folders that are not account vaults are left alone, even holding expired entries.
    for (const QString& name : {otherKey.left(23), otherKey + "0", otherKey.toUpper()})
        QDir().mkpath(recovery + "/" + name + "/" + old.id);
    // Backdate the other account's entry past its 30 days.
    const QString oldManifest = recovery + "/" + otherKey + "/" + old.id + "/entry.json";
    auto json = boost::json::parse(readFile(oldManifest).toStdString()).as_object();
    // The age is written into the manifest relative to storageNow(), because the pruning call is
    // not given the other vault's manual clock.
    json["createdAt"] = storageIsoUtc(storageNow() - std::chrono::days(31)).toStdString();
    writeFile(oldManifest, QByteArray::fromStdString(boost::json::serialize(json)));

    // The result is an optional sentence: the two identical warnings are merged into one, and no
    // value means there is nothing to tell the user.
    const auto notice = await(pruneRecoveryVaults(recovery, mine));
    EXPECT_EQ(notice, "A recovery record could not be read; it has not been deleted.");
    EXPECT_FALSE(QFileInfo::exists(recovery + "/" + otherKey + "/" + old.id));
    EXPECT_TRUE(QFileInfo::exists(recovery + "/" + mineKey + "/" + kept.id));
    EXPECT_EQ(mine->warnings().size(), 2);  // the cached object did the listing
    // The three names have 23 digits, 25 characters and uppercase letters. Vault folders must
    // match 24 lowercase hex digits exactly, so these are not entered.
    for (const QString& name : {otherKey.left(23), otherKey + "0", otherKey.toUpper()})
        EXPECT_TRUE(QFileInfo::exists(recovery + "/" + name + "/" + old.id)) << name.toStdString();

    // A vault that cannot be listed stops the clean-up with the retry sentence.
    QDir(recovery + "/" + mineKey).removeRecursively();
    writeFile(recovery + "/" + mineKey + "-x", "");
    const QString real = brelt::test::appDataDir() + "/real";
    QDir().mkpath(real);
    makeLink(real, recovery + "/" + mineKey);
    EXPECT_EQ(await(pruneRecoveryVaults(recovery, mine)),
              std::nullopt);  // a linked vault is not a folder: skipped
    QFile::remove(recovery + "/" + mineKey);
    QDir().mkpath(recovery + "/" + mineKey);
    // Without permissions the folder cannot be listed, which provokes the failure.
    QFile(recovery + "/" + mineKey).setPermissions(QFileDevice::Permissions());
    const auto failed = await(pruneRecoveryVaults(recovery, mine));
    // Access is given back before the result is checked, so the temporary folder can be removed
    // whatever the outcome.
    QFile(recovery + "/" + mineKey)
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The root user is not held back by permission bits, so the failure cannot be expected there.
    if (::geteuid() != 0) {
        EXPECT_EQ(failed,
                  "Recovery cleanup could not finish. Brelt will retry. Expired items cannot be restored.");
    }
    // A recovery folder that does not exist is no error and gives no notice.
    EXPECT_EQ(await(pruneRecoveryVaults(recovery + "/missing", mine)), std::nullopt);
}

}  // namespace

namespace {

TEST_F(RecoveryVault, FilesThatCannotBeDeletedAreReportedAndRetriedLater) {
    const QString source = writeFile(base + "/src/doc.txt", "bytes");
    const RecoveryEntry entry = await(vault->capture("library-deleted", "doc", {}, {{"doc", source}}));
    const QString staging = root + "/.staging-recovery-1-aaaaaa";
    writeFile(staging + "/blob-0", "partial");
    // The time is set after the blob is written, since writing it renews the folder's time. At 31
    // days the staging folder is past its limit, and the clock is then moved to the exact moment
    // the entry expires.
    std::filesystem::last_write_time(toFsPath(staging),
                                     std::chrono::file_clock::from_sys(clock.now() - std::chrono::days(31)));
    clock.set(entry.createdAt + std::chrono::days(30));
    {
        // Both objects live until the end of this block, so the first listing meets undeletable
        // files and the second does not.
        Undeletable lockedBlob(root + "/" + entry.id + "/blob-0");
        Undeletable lockedStaging(staging + "/blob-0");
        // Where files cannot be made undeletable the test would prove nothing, so it is skipped.
        if (!lockedBlob.active() || !lockedStaging.active()) GTEST_SKIP() << "files cannot be locked here";
        // The expired entry is not offered for recovery even though its files are still there.
        EXPECT_TRUE(await(vault->listAndPrune()).isEmpty());
        QStringList warnings = vault->warnings();
        // Sorting makes the comparison independent of which folder was visited first.
        warnings.sort();
        EXPECT_EQ(warnings, (QStringList{"An expired recovery file is locked. Cleanup will retry.",
                                         "An interrupted backup could not be cleaned up."}));
    }
    // The next listing retries on its own: both folders are now deleted, and the earlier warnings
    // are not carried over.
    EXPECT_TRUE(await(vault->listAndPrune()).isEmpty());
    EXPECT_TRUE(vault->warnings().isEmpty());
    EXPECT_TRUE(rootNames().isEmpty());
}

}  // namespace
