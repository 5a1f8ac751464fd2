// The Data & Storage page loaded offscreen over a real workspace: paging and selecting the
// files, the scans it starts (a burst of notices gives one, the latest wins), the recovery
// list with restore, the export through the save dialog and the reset button's rule.

#include "documents/save_file_dialog.h"
#include "settings/data_storage_page_state.h"
#include "settings/settings_rules.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "support/view_test.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::ViewWindow;
using namespace std::chrono_literals;

namespace {

class SaveDialogDouble : public SaveFileDialog {
public:
    SaveDialogDouble() { SaveFileDialog::setForTesting(this); }
    ~SaveDialogDouble() override { SaveFileDialog::setForTesting(nullptr); }
    QCoro::Task<std::optional<QString>> save(Request request) override {
        requests << request;
        std::optional<QString> chosen = answer;
        co_return chosen;
    }
    std::optional<QString> answer;
    QList<Request> requests;
};

StorageInventory inventoryOf(int files, const QString& prefix = QStringLiteral("file")) {
    StorageInventory inventory;
    for (int i = 0; i < files; ++i) {
        StoredFileInfo f;
        f.key = QStringLiteral("/library/%1-%2.pdf").arg(prefix).arg(i, 4, 10, QLatin1Char('0'));
        f.name = QFileInfo(f.key).fileName();
        f.path = f.key;
        f.sources = {StorageSource::library};
        f.libraryIds = {QStringLiteral("item-%1").arg(i)};
        f.sizeBytes = 1536;
        f.exists = true;
        f.managed = true;
        inventory.files << f;
    }
    inventory.libraryRootPath = QStringLiteral("/library");
    return inventory;
}

// A scan that the test finishes after a delay of its choosing.
QCoro::Task<StorageInventory> delayedScan(StorageInventory inventory, int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    co_return inventory;
}

class DataStorageView : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Ada Byrne"), QStringLiteral("ada@example.com"));
    }
    void open(const QString& navigationId, int width = 1300) {
        page = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("DataStorageSettingsPage"),
                       {{"state", QVariant::fromValue(&state)}, {"navigationId", navigationId}}));
        ASSERT_NE(page, nullptr);
        view = std::make_unique<ViewWindow>(page, width, 1100);
        storage = page->findChild<DataStorageSettingsPageState*>();
        ASSERT_NE(storage, nullptr);
        filesTester = std::make_unique<QAbstractItemModelTester>(
            storage->files(), QAbstractItemModelTester::FailureReportingMode::Warning);
        recoveryTester = std::make_unique<QAbstractItemModelTester>(
            storage->recovery(), QAbstractItemModelTester::FailureReportingMode::Warning);
        BRELT_WAIT_UNTIL(storage->hasInventory() && !storage->loading());
    }
    // Replaces the scan and waits for one with it.
    void scanWith(DataStorageSettingsPageState::InventoryReader reader) {
        storage->setInventoryReader(std::move(reader));
        storage->refresh();
        BRELT_WAIT_UNTIL(!storage->loading());
    }
    void TearDown() override {
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join('\n').toStdString();
        // A scan still running would finish after the workspace it reads is gone.
        if (storage) BRELT_WAIT_EQ(storage->scansRunning(), 0);
    }

    PellivaneState state;
    QmlHarness qml;
    QQuickItem* page = nullptr;
    std::unique_ptr<ViewWindow> view;
    DataStorageSettingsPageState* storage = nullptr;
    std::unique_ptr<QAbstractItemModelTester> filesTester;
    std::unique_ptr<QAbstractItemModelTester> recoveryTester;
};

TEST_F(DataStorageView, FilesArePagedBySeventyFiveAndSelectionFollowsSearchAndScans) {
    open("storage-files");
    scanWith([]() -> QCoro::Task<StorageInventory> { co_return inventoryOf(160); });
    EXPECT_EQ(storage->files()->count(), 75);
    // Rows are built only as they scroll into view.
    auto* list = qobject_cast<QQuickItem*>(view->need("storage-file-list"));
    EXPECT_LT(list->property("contentItem").value<QQuickItem*>()->childItems().size(), 40);
    EXPECT_EQ(view->needPresent("storage-show-more")->property("text").toString(),
              "Show more files (85 remaining)");
    storage->showMore();
    EXPECT_EQ(storage->files()->count(), 150);
    EXPECT_EQ(storage->showMoreLabel(), "Show more files (10 remaining)");
    storage->showMore();
    EXPECT_EQ(storage->files()->count(), 160);
    EXPECT_EQ(storage->showMoreLabel(), "");
    EXPECT_FALSE(view->needPresent("storage-show-more")->isVisible());

    view->click("storage-select-clearable");
    EXPECT_EQ(view->text("storage-count-line"), "160 files · 160 selected");
    EXPECT_EQ(
        storage->clearQuestion().left(96),
        "160 Library records and their Brelt-managed file copies will move to Recovery for 30 days.\n\nThis");

    // A selected file that the next scan no longer finds is no longer counted.
    scanWith([]() -> QCoro::Task<StorageInventory> { co_return inventoryOf(100); });
    EXPECT_EQ(storage->selectedCount(), 100);
    // The search clears the selection and shows the first page again.
    storage->setSearch(QStringLiteral("file-00"));
    EXPECT_EQ(storage->selectedCount(), 0);
    EXPECT_EQ(storage->countLine(), "100 files");
    storage->setSearch(QStringLiteral("FILE-000"));
    EXPECT_EQ(storage->countLine(), "10 files");
    storage->setSearch(QStringLiteral("nothing like it"));
    EXPECT_EQ(view->need("storage-files-empty")->property("title").toString(), "No matching files");
}

// A file's name follows the text size and is never smaller than the lines under it.
TEST_F(DataStorageView, FileNamesFollowTheTextSize) {
    open("storage-files");
    scanWith([]() -> QCoro::Task<StorageInventory> { co_return inventoryOf(1); });
    auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    const QString id = storage->files()->rows().first().id;
    double normal = 0;
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        theme->setUserTextScale(scale);
        brelt::test::processEvents();
        const QFont name = view->property("storage-file-name-" + id, "font").value<QFont>();
        const QFont where = view->property("storage-file-where-" + id, "font").value<QFont>();
        EXPECT_GE(name.pixelSize(), where.pixelSize());
        if (scale == 1.0)
            normal = name.pixelSize();
        else
            EXPECT_NEAR(name.pixelSize(), normal * scale, 1.0);
    }
    theme->setUserTextScale(1.0);
}

TEST_F(DataStorageView, ClearingAFileThatIsLibraryItemAndDownloadAsksWithBothParagraphs) {
    open("storage-files");
    StorageInventory inventory = inventoryOf(1);
    inventory.files[0].sources << StorageSource::downloads;
    inventory.files[0].downloadIds = {QStringLiteral("download-1")};
    StoredFileInfo reference;
    reference.key = QStringLiteral("reference:team-1:file-1");
    reference.name = QStringLiteral("Shared plan.pdf");
    reference.sources = {StorageSource::teams};
    reference.remote = true;
    inventory.files << reference;
    scanWith([inventory]() -> QCoro::Task<StorageInventory> { co_return inventory; });
    storage->selectClearable();
    EXPECT_EQ(storage->selectedCount(), 1);  // a reference cannot be selected
    EXPECT_EQ(
        storage->clearQuestion(),
        "1 Library record and its Brelt-managed file copy will move to Recovery for 30 days.\n\n"
        "1 download record will be removed from this list. The exported files stay in their original "
        "folders.\n\nThis does not erase messages, server files or recipient copies. Recoverable file copies "
        "still use disk space until permanently deleted.");
    EXPECT_TRUE(
        storage->fileDetails(reference.key)
            .value("text")
            .toString()
            .contains("Online / shared copy\n\nNo local file path is recorded.\n\nThis is a reference"));
    // Nothing clearable selected: no question at all.
    storage->setSelected(inventory.files[0].key, false);
    storage->setSelected(reference.key, true);
    EXPECT_EQ(storage->clearQuestion(), "");
}

TEST_F(DataStorageView, TenNoticesGiveOneScanAndTheLatestScanWins) {
    open("storage-files");
    const int before = storage->scansStarted();
    for (int i = 0; i < 10; ++i) state.notifyChanged(Change::Jobs);
    BRELT_WAIT_EQ(storage->scansStarted(), before + 1);
    EXPECT_FALSE(brelt::test::waitFor([&] { return storage->scansStarted() > before + 1; }, 500ms));
    BRELT_WAIT_UNTIL(!storage->loading());

    // The first scan ends last; the page keeps the second's result and the loading bar stays
    // until the second has ended.
    int calls = 0;
    storage->setInventoryReader([&calls]() -> QCoro::Task<StorageInventory> {
        ++calls;
        if (calls == 1) return delayedScan(inventoryOf(3, "old"), 300);
        return delayedScan(inventoryOf(5, "new"), 30);
    });
    storage->refresh();
    storage->refresh();
    EXPECT_TRUE(storage->loading());
    BRELT_WAIT_UNTIL(!storage->loading());
    EXPECT_EQ(storage->visibleCount(), 5);
    EXPECT_FALSE(brelt::test::waitFor([&] { return storage->visibleCount() != 5; }, 500ms));

    // A failed scan keeps the figures and adds the error card.
    storage->setInventoryReader([]() -> QCoro::Task<StorageInventory> {
        throw FileSystemError(QStringLiteral("The recovery folder could not be listed."));
        co_return StorageInventory{};
    });
    storage->refresh();
    BRELT_WAIT_UNTIL(!storage->loading());
    EXPECT_EQ(storage->refreshError(), "The recovery folder could not be listed.");
    EXPECT_EQ(storage->visibleCount(), 5);
    view->need("storage-refresh-error");

    // While a reset runs, notices start no scan.
    StateSeed::setResetFlags(state, true, true);
    const int during = storage->scansStarted();
    state.notifyChanged(Change::Jobs);
    EXPECT_FALSE(brelt::test::waitFor([&] { return storage->scansStarted() > during; }, 500ms));
    StateSeed::setResetFlags(state, false, false);
}

TEST_F(DataStorageView, EmptyRecoveryAndABusyResetButton) {
    open("storage-sync-backup");
    EXPECT_EQ(view->text("storage-recovery-heading"), "0 available recovery items");
    view->need("storage-recovery-empty");
    EXPECT_FALSE(view->need("storage-empty-recovery")->isEnabled());
    EXPECT_FALSE(view->find("storage-sync-paused")->isVisible());
    StateSeed::setSyncPaused(state, true);
    view->need("storage-sync-paused");
    view->need("storage-resume-workspace-sync");

    QQuickItem* fresh = qobject_cast<QQuickItem*>(qml.create(
        QStringLiteral("DataStorageSettingsPage"),
        {{"state", QVariant::fromValue(&state)}, {"navigationId", QString("storage-data-management")}}));
    ASSERT_NE(fresh, nullptr);
    ViewWindow management(fresh, 1300, 1400);
    QQuickItem* reset = management.need("storage-reset-local-account");
    EXPECT_TRUE(reset->isEnabled());
    StateSeed::setStorageBusy(state, true);
    state.notifyChanged(Change::Storage);
    BRELT_WAIT_UNTIL(!reset->isEnabled());
    StateSeed::setStorageBusy(state, false);
    state.notifyChanged(Change::Storage);
    BRELT_WAIT_UNTIL(reset->isEnabled());
    // Its scans end before the workspace they read goes away.
    auto* freshState = fresh->findChild<DataStorageSettingsPageState*>();
    BRELT_WAIT_EQ(freshState->scansRunning(), 0);
}

TEST_F(DataStorageView, DeletedJobIsRestoredFromSyncAndBackup) {
    JobItem job;
    job.id = QStringLiteral("job-1");
    job.title = QStringLiteral("Fire door inspection");
    job.status = QStringLiteral("ready");
    job.origin = QStringLiteral("self");
    StateSeed::load(state, {{"jobs", seedRecords(QList<JobItem>{job})}});
    await(state.jobsState().operations().deleteJob(job.id));
    ASSERT_TRUE(state.jobs().isEmpty());
    open("storage-sync-backup");
    BRELT_WAIT_EQ(storage->recovery()->count(), 1);
    EXPECT_EQ(view->text("storage-recovery-heading"), "1 available recovery item");
    const QString id = storage->recovery()->rows().first().id;
    EXPECT_TRUE(
        view->text("recovery-detail-" + id).startsWith("Deleted Job · Saved workspace record\nSaved "));
    view->click("recovery-restore-" + id);
    EXPECT_TRUE(view->text("storage-confirm-text").startsWith("Restore this Job"));
    view->click("storage-confirm-accept");
    BRELT_WAIT_EQ(state.jobs().size(), qsizetype(1));
    EXPECT_EQ(state.jobs().first().title, "Fire door inspection");
    BRELT_WAIT_UNTIL(!storage->busy() && !storage->loading());
}

TEST_F(DataStorageView, ExportGoesThroughTheSaveDialogAndHoldsNoSecret) {
    StateSeed::setIdentity(state, QStringLiteral("ABCD-2345"), QStringLiteral("personal-token-secret-98765"));
    SaveDialogDouble dialog;
    open("storage-data-management", 1300);
    view->resize(1300, 1600);
    // Cancelling starts nothing.
    view->click("storage-export-data");
    ASSERT_EQ(dialog.requests.size(), 1);
    EXPECT_EQ(dialog.requests[0].suggestedName, "vimra-data-export.json");
    EXPECT_FALSE(storage->busy());

    const QString path = QDir(brelt::test::appDataDir()).filePath("exports/my-data.json");
    dialog.answer = path;
    view->click("storage-export-data");
    BRELT_WAIT_UNTIL(QFileInfo::exists(path) && !storage->busy());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("ada@example.com"));
    EXPECT_FALSE(bytes.contains("personal-token-secret-98765"));
    BRELT_WAIT_EQ(state.storageDownloads().size(), qsizetype(1));
    BRELT_WAIT_UNTIL(view->text("storage-data-text-files").startsWith("1 recorded downloads or exports"));
}

}  // namespace

// A large device: the files' search keys are made on a worker when the scan arrives, and the
// search (any case, over names and paths) and the source filter give what a plain look over
// every file gives.
TEST_F(DataStorageView, ALargeInventoryIsSearchedAndFilteredLikeASmallOne) {
    open("storage-files");
    scanWith([]() -> QCoro::Task<StorageInventory> {
        StorageInventory inventory = inventoryOf(6000);
        for (int i = 0; i < 6000; i += 3) {
            inventory.files[i].sources = {StorageSource::teams};
            inventory.files[i].path = QStringLiteral("/Teams/North Site/") + inventory.files[i].name;
            inventory.files[i].managed = false;
        }
        co_return inventory;
    });
    EXPECT_EQ(storage->countLine(), "6000 files");
    // 4,000 managed Library files of 1.5 KiB each.
    EXPECT_EQ(storage->managedBytesLabel(), settingsrules::formatStorageBytes(4000 * 1536));
    const struct {
        const char* search;
        const char* filter;
        int shown;
    } cases[] = {
        {"", "teams", 2000},      {"", "library", 4000},      {"NORTH site", "", 2000},
        {"north", "library", 0},  {"file-000", "", 10},       {"  FILE-0001.pdf ", "", 1},
        {"file-59", "teams", 33}, {"", "nothing-like-it", 0},
    };
    for (const auto& c : cases) {
        storage->setFilter(QString::fromLatin1(c.filter));
        storage->setSearch(QString::fromLatin1(c.search));
        EXPECT_EQ(storage->visibleCount(), c.shown) << c.search << " / " << c.filter;
        EXPECT_EQ(storage->files()->count(), std::min(c.shown, 75)) << c.search << " / " << c.filter;
        EXPECT_EQ(storage->canSelectClearable(), c.shown > 0) << c.search << " / " << c.filter;
    }
}

// A search typed a key at a time looks again only at what the shorter search kept, and a
// whole pass over a large Library is shared out in parts; either must show what one plain
// pass shows, in order, after a rescan brings files at other places and after a key is
// taken back.
TEST_F(DataStorageView, ASearchTypedKeyByKeyShowsWhatTheWholeSearchShows) {
    open("storage-files");
    scanWith([]() -> QCoro::Task<StorageInventory> { co_return inventoryOf(24000); });
    const QString typed = QStringLiteral("file-12");
    const int expected[] = {24000, 24000, 24000, 24000, 24000, 11000, 1100};
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        storage->setSearch(typed.left(n));
        EXPECT_EQ(storage->visibleCount(), expected[n - 1]) << typed.left(n).toStdString();
    }
    EXPECT_EQ(storage->files()->rows().first().id, "/library/file-1200.pdf");
    // A rescan while the search stays, whose files stand at other places: the search runs
    // over the new files, not over the places the last one kept.
    scanWith([]() -> QCoro::Task<StorageInventory> {
        StorageInventory inventory = inventoryOf(200, QStringLiteral("other"));
        inventory.files.append(inventoryOf(24000).files);
        co_return inventory;
    });
    EXPECT_EQ(storage->visibleCount(), 1100);
    storage->setSearch(QStringLiteral("file-123"));
    EXPECT_EQ(storage->visibleCount(), 110);
    EXPECT_EQ(storage->files()->rows().first().id, "/library/file-1230.pdf");
    EXPECT_EQ(storage->files()->rows().at(10).id, "/library/file-12300.pdf");
    // Shorter again, then another word: every file is looked at again.
    storage->setSearch(QStringLiteral("file-1"));
    EXPECT_EQ(storage->visibleCount(), 11000);
    storage->setSearch(QStringLiteral("other-01"));
    EXPECT_EQ(storage->visibleCount(), 100);
    EXPECT_EQ(storage->files()->rows().first().id, "/library/other-0100.pdf");
    // A filter change narrows from every file too.
    storage->setFilter(QStringLiteral("teams"));
    EXPECT_EQ(storage->visibleCount(), 0);
    storage->setFilter(QString());
    EXPECT_EQ(storage->visibleCount(), 100);
}
