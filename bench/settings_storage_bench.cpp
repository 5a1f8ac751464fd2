// What the Data & Storage page costs on a large device, against plain floors.
//
// Scan: N Library files (default 10,000) in the managed Library folder, each a Library item,
// and N/2 recovery entries (default 5,000) in the vault. The storage inventory's read is timed
// against a plain directory walk that stats the same files and lists the same vault folders.
// The UI thread's longest stall during the read is reported too (the scan runs off it).
//
// First frame: the Settings page on its Storage section with that inventory, from creation to
// its first rendered frame, against the same page on a section that holds nothing but its
// frame (Appearance has no lists); goal at most 2x.
//
// Usage: settings_storage_bench [files]

#include "settings/reference_settings_screen_state.h"
#include "state/app_state.h"
#include "state/storage_repository.h"
#include "support/state_seed.h"

#include <QCoro/QCoroTask>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

template <typename T>
T wait(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

double floorWalk(const QString& library, const QString& vault) {
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    for (const QString& root : {library, vault}) {
        QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            bytes += info.size();
            if (info.fileName() == u"manifest.json") {
                QFile manifest(info.filePath());
                if (manifest.open(QIODevice::ReadOnly)) bytes += manifest.readAll().size();
            }
        }
    }
    std::fprintf(stderr, "%lld bytes\n", static_cast<long long>(bytes));
    return timer.nsecsElapsed() / 1e6;
}

double firstFrame(QQmlEngine& engine, PellivaneState& state, ReferenceSettingsScreenState& settings,
                  const QString& section) {
    QQuickWindow window;
    window.resize(1400, 900);
    QElapsedTimer timer;
    timer.start();
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nimport Brelt\nDataStorageSettingsPage {}").toUtf8(),
                      QUrl());
    if (section != u"storage-files")
        component.setData(QStringLiteral("import QtQuick\nimport Brelt\nSettingsPreferencePage {}").toUtf8(),
                          QUrl());
    QObject* object = component.beginCreate(engine.rootContext());
    if (!object) qFatal("%s", qPrintable(component.errorString()));
    object->setProperty("state", QVariant::fromValue(&state));
    if (section == u"storage-files") {
        object->setProperty("navigationId", section);
    } else {
        object->setProperty("section", section);
        object->setProperty("settings", QVariant::fromValue(&settings));
    }
    component.completeCreate();
    auto* item = qobject_cast<QQuickItem*>(object);
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(1400, 900));
    bool drawn = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&drawn] { drawn = true; });
    window.show();
    while (!drawn) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = timer.nsecsElapsed() / 1e6;
    delete object;
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int entries = files / 2;
    QTemporaryDir temp;
    qputenv("APPDATA", temp.path().toUtf8());
    PellivaneState state(QStringLiteral("http://127.0.0.1:9"), temp.path());
    wait(state.initialise());
    StateSeed::setProfile(state, QStringLiteral("Bench User"), QStringLiteral("bench@example.com"));

    const QString library = state.libraryRoot();
    QDir().mkpath(library);
    QList<LibraryItem> items;
    for (int i = 0; i < files; ++i) {
        LibraryItem item;
        item.id = QStringLiteral("library-file-%1").arg(i);
        item.name = QStringLiteral("Evidence %1.pdf").arg(i);
        item.kind = QStringLiteral("file");
        item.path = library + QStringLiteral("/%1_Evidence %2.pdf").arg(item.id).arg(i);
        item.size = 2048;
        QFile file(*item.path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the bench fixture");
        file.write(QByteArray(2048, 'x'));
        items << item;
    }
    StateSeed::load(state, {{"libraryItems", seedRecords(items)}});
    auto vault = state.storage().recoveryRepository();
    for (int i = 0; i < entries; ++i)
        wait(vault->capture(QStringLiteral("job-deleted"), QStringLiteral("Job %1").arg(i),
                            boost::json::object{{"job", i}}));

    // The UI thread's longest stall while the scan runs: a 1 ms timer notes its gaps.
    double longestGap = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });

    double scanMs = 1e18, floorMs = 1e18;
    for (int round = 0; round < 3; ++round) {
        floorMs = std::min(floorMs, floorWalk(library, vault->root()));
        ticker.start();
        gap.restart();
        QElapsedTimer timer;
        timer.start();
        const StorageInventory inventory = wait(state.storage().readStorageInventory());
        scanMs = std::min(scanMs, timer.nsecsElapsed() / 1e6);
        ticker.stop();
        if (inventory.files.size() != files || inventory.recoveryEntries.size() != entries)
            qFatal("the scan found %lld files and %lld entries", qint64(inventory.files.size()),
                   qint64(inventory.recoveryEntries.size()));
    }
    std::printf(
        "inventory scan, %d files and %d recovery entries: %.1f ms; floor (walk and stat): %.1f ms; "
        "ratio %.2fx (goal <= 3x); longest UI-thread gap %.1f ms\n",
        files, entries, scanMs, floorMs, scanMs / floorMs, longestGap);

    QQmlEngine engine;
    ReferenceSettingsScreenState settings;
    settings.setState(&state);
    double page = 1e18, empty = 1e18;
    for (int round = 0; round < 3; ++round) {
        empty = std::min(empty, firstFrame(engine, state, settings, QStringLiteral("appearance")));
        page = std::min(page, firstFrame(engine, state, settings, QStringLiteral("storage-files")));
    }
    std::printf("first frame: Storage %.1f ms, empty section %.1f ms, ratio %.2fx (goal <= 2x)\n", page,
                empty, page / empty);
    return 0;
}
