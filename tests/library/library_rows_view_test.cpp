// The Library's rows through the real screen: opening a file shows the preview instead of
// starting another program, selecting a row leaves the rows where they were, and the search
// field shows its whole hint.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QTest>

#include "library/library_file_viewer.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/launcher_double.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "support/view_test.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

class LibraryRows : public ::testing::Test {
protected:
    void SetUp() override {
        brelt::test::await(state.initialise());
        const QString path = brelt::test::appDataDir() + QStringLiteral("/files/notes.txt");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Toolbox talk notes");
        file.close();
        LibraryItem notes;
        notes.id = QStringLiteral("notes");
        notes.name = QStringLiteral("notes.txt");
        notes.path = path;
        notes.size = 18;
        LibraryItem folder;
        folder.id = QStringLiteral("site");
        folder.name = QStringLiteral("Site A");
        folder.kind = QStringLiteral("folder");
        StateSeed::load(state, {{"libraryItems", seedRecords(QList<LibraryItem>{folder, notes})}});
    }
    std::unique_ptr<ViewWindow> open(int width) {
        auto* screen = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("ReferenceLibraryScreen"), {{"state", QVariant::fromValue(&state)}}));
        if (!screen) return nullptr;
        return std::make_unique<ViewWindow>(screen, width, 900);
    }
    static QQuickItem* withText(QQuickItem* from, const QString& text) {
        if (!from || !from->isVisible()) return nullptr;
        if (from->property("text").toString() == text) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* hit = withText(child, text)) return hit;
        return nullptr;
    }
    bool previewShown(ViewWindow& view) {
        return view.window()->contentItem()->findChild<LibraryFileViewerState*>();
    }

    PellivaneState state;
    QmlHarness qml;
    brelt::test::LauncherDouble launcher;
};

TEST_F(LibraryRows, DoubleClickAndEnterOpenAFileInThePreviewNotAnotherProgram) {
    auto view = open(1200);
    ASSERT_TRUE(view);
    QQuickItem* row = view->need(QStringLiteral("library-row-notes"));
    view->doubleClick(row);
    BRELT_WAIT_UNTIL(previewShown(*view));
    view->click(QStringLiteral("library-preview-close"));
    BRELT_WAIT_UNTIL(!previewShown(*view));
    view->waitPopupsClosed();

    view->click(QStringLiteral("library-row-notes"));
    view->key(Qt::Key_Return);
    BRELT_WAIT_UNTIL(previewShown(*view));
    EXPECT_TRUE(launcher.launched.isEmpty());
}

TEST_F(LibraryRows, SelectingARowLeavesTheRowsWhereTheyAre) {
    // Narrow enough that the selection shows in the bar above the rows, not in a side panel.
    auto view = open(1000);
    ASSERT_TRUE(view);
    QQuickItem* row = view->need(QStringLiteral("library-row-notes"));
    // The page slides in when shown: measure once it has come to rest.
    QPointF before(-1, -1);
    BRELT_WAIT_UNTIL(([&] {
        const QPointF was = before;
        view->waitForFrame();
        before = row->mapToItem(view->find("library-selection-bar-room"), QPointF(0, 0));
        return was == before;
    }()));
    view->click(row);
    view->need(QStringLiteral("library-selection-bar"));
    view->waitForFrame();
    // Measured from the bar's room: the bar shows inside it instead of pushing the rows down.
    const QPointF after = view->need(QStringLiteral("library-row-notes"))
                              ->mapToItem(view->find("library-selection-bar-room"), QPointF(0, 0));
    EXPECT_EQ(after, before) << before.y() << " became " << after.y();
}

// The controls on a row take their own clicks: the menu button opens the item's menu and the
// check boxes tick rows, where a click on the rest of the row selects it alone.
TEST_F(LibraryRows, TheRowsMenuButtonAndCheckBoxesDoWhatTheyShow) {
    auto view = open(1280);
    ASSERT_TRUE(view);
    view->click(QStringLiteral("library-item-menu-notes"));
    view->need(QStringLiteral("library-menu-open"));
    view->need(QStringLiteral("library-menu-details"));
    EXPECT_EQ(view->find(QStringLiteral("library-details-panel"))->property("open").toBool(), false);
    view->key(Qt::Key_Escape);
    view->waitPopupsClosed();

    view->click(QStringLiteral("library-select-notes"));
    view->click(QStringLiteral("library-select-site"));
    BRELT_WAIT_UNTIL(view->find(QStringLiteral("library-selection-bar")) &&
                     view->find(QStringLiteral("library-selection-bar"))->isVisible());
    BRELT_WAIT_UNTIL(withText(view->root(), QStringLiteral("2 selected")));
}

// The upload's chooser, where the platform has no dialog of its own, ticks several files and
// adds them all.
TEST_F(LibraryRows, TheUploadChooserAddsSeveralFiles) {
    const QString documents = brelt::test::appDataDir() + QStringLiteral("/home/Documents");
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}) {
        QDir().mkpath(documents);
        QFile file(documents + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    auto view = open(1280);
    ASSERT_TRUE(view);
    view->click(QStringLiteral("library-upload"));
    view->need(QStringLiteral("fileChooserEntry-c.txt"));
    EXPECT_EQ(view->text(QStringLiteral("fileChooserFolder")), documents);
    view->click(QStringLiteral("fileChooserEntry-a.txt"));
    view->click(QStringLiteral("fileChooserEntry-c.txt"));
    EXPECT_EQ(view->text(QStringLiteral("fileChooserCount")), "2 files chosen");
    view->click(QStringLiteral("fileChooserOpen"));
    BRELT_WAIT_EQ(state.libraryItems().size(), qsizetype(4));
    QStringList names;
    for (const LibraryItem& item : state.libraryItems()) names << item.name;
    EXPECT_TRUE(names.contains("a.txt") && names.contains("c.txt") && !names.contains("b.txt"))
        << names.join(", ").toStdString();
}

TEST_F(LibraryRows, TheSearchHintIsShownWhole) {
    for (const int width : {1200, 900}) {
        SCOPED_TRACE(width);
        auto view = open(width);
        ASSERT_TRUE(view);
        QQuickItem* field = view->need(QStringLiteral("library-search"));
        view->waitForFrame();
        const QString hint = field->property("placeholderText").toString();
        const QFontMetricsF metrics(field->property("font").value<QFont>());
        const double room = field->width() - field->property("leftPadding").toDouble() -
                            field->property("rightPadding").toDouble();
        EXPECT_GE(room, metrics.horizontalAdvance(hint)) << hint.toStdString();
    }
}

}  // namespace
