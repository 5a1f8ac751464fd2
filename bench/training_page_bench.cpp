// The Training page and its documents.
//
// First frame: from creating the Training page over a signed-in workspace whose account has
// stored progress and a personal record on every path, to its first frame with the progress
// loaded; against an empty page's first frame plus a plain read of the same stored progress
// (the preference read and a JSON parse). Goal: at most 2x.
//
// Documents: writing the guide and workbook PDFs of all seven paths, against writing the same
// text to plain text files. Reported in seconds with their ratio.
//
// Argument: the number of runs (default 7); the best run of each measure counts.

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <boost/json/parse.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "state/app_state.h"
#include "state/workspace_preferences.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "training/training_documents.h"
#include "training/training_progress_store.h"
#include "training/training_screen_state.h"

using brelt::test::await;

namespace {

const QString kEmail = QStringLiteral("bench@northfield.example");

void storeProgress() {
    TrainingProgressStore store;
    await(store.load(kEmail));
    ExternalTrainingRecord record;
    record.course = QStringLiteral("Awareness course");
    record.provider = QStringLiteral("Provider");
    record.issuedOn = QDate(2025, 5, 5);
    for (const TrainingPath& path : trainingCatalogue()) {
        await(store.setReviewed(path, path.steps[0].id, true));
        await(store.visit(path, path.steps[2].id));
        await(store.saveRecord(path, record));
    }
}

// From creating the view to its first frame, with `ready` holding.
double firstFrame(QQmlEngine& engine, const QString& file, const QVariantMap& properties,
                  const std::function<bool(QQuickItem*)>& ready) {
    QQuickWindow window;
    window.resize(1280, 800);
    QElapsedTimer clock;
    clock.start();
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Brelt/") + file));
    std::unique_ptr<QQuickItem> root(
        qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
    if (!root) {
        std::fprintf(stderr, "%s could not be created\n", qPrintable(file));
        std::exit(1);
    }
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1280, 800));
    bool swapped = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
    window.show();
    while ((!swapped || !ready(root.get())) && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (swapped && !ready(root.get())) {
            swapped = false;
            window.update();
        }
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    root.reset();
    return seconds;
}

double plainRead() {
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> text =
        createWorkspacePreferences().getString(TrainingProgressStore::preferencesKey(kEmail));
    const QByteArray utf8 = text.value_or(QString()).toUtf8();
    const auto value = boost::json::parse(std::string_view(utf8.constData(), utf8.size()));
    if (!value.is_object()) std::exit(1);
    return clock.nsecsElapsed() / 1e9;
}

double writeDocuments(const QString& folder, bool pdf) {
    QElapsedTimer clock;
    clock.start();
    for (const TrainingPath& path : trainingCatalogue()) {
        for (const bool workbook : {false, true}) {
            const QString html = workbook ? trainingWorkbookHtml(path) : trainingGuideHtml(path);
            QByteArray bytes;
            if (pdf) {
                bytes = trainingPdf(html, path.title);
            } else {
                QTextDocument document;
                document.setHtml(html);
                bytes = document.toPlainText().toUtf8();
            }
            QFile file(folder + QStringLiteral("/") + path.id + (workbook ? "-workbook" : "-guide") +
                       (pdf ? ".pdf" : ".txt"));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::exit(1);
        }
    }
    return clock.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir home;
    qputenv("APPDATA", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    PellivaneState state;
    await(state.initialise());
    StateSeed::setProfile(state, QStringLiteral("Bench"), kEmail);
    storeProgress();

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const QVariantMap withState = {{QStringLiteral("state"), QVariant::fromValue(&state)}};
    const auto loaded = [](QQuickItem* root) {
        auto* training = root->findChild<TrainingScreenState*>();
        return training && training->store().loaded();
    };
    const auto always = [](QQuickItem*) { return true; };
    // Views compiled once, as in any start.
    firstFrame(engine, QStringLiteral("TrainingScreen.qml"), withState, loaded);
    firstFrame(engine, QStringLiteral("PageSlot.qml"), {{QStringLiteral("pageIndex"), 12}}, always);

    double page = std::numeric_limits<double>::max(), empty = page, read = page;
    for (int i = 0; i < runs; ++i) {
        page = std::min(page, firstFrame(engine, QStringLiteral("TrainingScreen.qml"), withState, loaded));
        empty = std::min(empty, firstFrame(engine, QStringLiteral("PageSlot.qml"),
                                           {{QStringLiteral("pageIndex"), 12}}, always));
        read = std::min(read, plainRead());
    }
    std::printf(
        "training page first frame: %.2f ms; empty page %.2f ms + plain progress read %.3f ms; ratio %.2f "
        "(goal <= 2)\n",
        page * 1000, empty * 1000, read * 1000, page / (empty + read));

    QTemporaryDir out;
    double pdfs = std::numeric_limits<double>::max(), text = pdfs;
    for (int i = 0; i < runs; ++i) {
        pdfs = std::min(pdfs, writeDocuments(out.path(), true));
        text = std::min(text, writeDocuments(out.path(), false));
    }
    std::printf("14 guide and workbook PDFs: %.3f s; the same text as plain files: %.3f s; ratio %.1f\n",
                pdfs, text, pdfs / text);
    return 0;
}
