/*
 * Drives the real file choosers through a shown window and checks what the open request gives
 * back. A request for one file is answered by the toolkit's dialog and a request for several by
 * the program's own chooser; the test finds either one among the window's objects, accepts or
 * rejects it from code, and waits for the coroutine to deliver the paths. Each round also waits
 * for its chooser to go away, since the next round searches the same window. The rest covers
 * replacing the platform dialog with a double and cutting a file name from a path.
 */
#include "platform/open_file_dialog.h"

#include "support/open_file_dialog_double.h"
#include "support/qml_harness.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

namespace {

// The dialog may appear only after the event loop has run, so the search repeats for up to two
// seconds. It matches on part of the class name and returns null if nothing turned up, which
// callers must check.
QObject* findFileDialog(QQuickWindow& window) {
    QObject* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QObject* child : window.contentItem()->children())
                if (QString::fromLatin1(child->metaObject()->className()).contains("FileDialog"))
                    dialog = child;
            return dialog != nullptr;
        },
        2000);
    return dialog;
}

// The toolkit's dialog opens over the window in the mode asked for; a cancel gives nothing,
// an accepted choice its local paths.
TEST(PlatformOpenFileDialog, OpensInTheModeAskedForAndGivesTheChosenPaths) {
    brelt::test::QmlHarness qml;
    auto* screen = qobject_cast<QQuickItem*>(qml.createFromText("import QtQuick\nItem {}\n"));
    ASSERT_NE(screen, nullptr);
    QQuickWindow window;
    window.resize(900, 600);
    screen->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // This comes before the folder and file are made, so a wrong HOME stops the test before it
    // writes into a real documents folder.
    ASSERT_TRUE(documents.startsWith(brelt::test::appDataDir())) << "HOME points into the test folder";
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString picked = QDir(documents).filePath("Site photo.png");
    QFile(picked).open(QIODevice::WriteOnly);

    const struct {
        bool multiple;
        bool accept;
        QStringList extensions;
    } cases[] = {
        {false, false, {}},
        {false, true, {"png", "jpg"}},
    };
    for (const auto& c : cases) {
        OpenFileDialog::Request request;
        request.title = QStringLiteral("Choose files");
        request.multiple = c.multiple;
        request.filterLabel = QStringLiteral("Images");
        request.extensions = c.extensions;
        request.context = screen;
        bool finished = false;
        // The starting value differs from both outcomes, so an empty list can only come from the
        // callback.
        QStringList paths{"unset"};
        // The callback writes to locals of this round by reference, so the round must not end
        // normally before finished is set.
        QCoro::connect(OpenFileDialog::platform().open(request), screen, [&](QStringList chosen) {
            paths = chosen;
            finished = true;
        });
        QObject* dialog = findFileDialog(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->property("title").toString(), request.title);
        // In the toolkit's FileDialog, 0 opens one file and 1 opens several.
        EXPECT_EQ(dialog->property("fileMode").toInt(), c.multiple ? 1 : 0);
        if (!c.extensions.isEmpty()) {
            // The label and the extensions become one filter: "Images" with png and jpg gives
            // "Images (*.png *.jpg)".
            EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList{"Images (*.png *.jpg)"});
        }
        if (c.accept) {
            // The choice is made in the toolkit's own dialog window, as a click on the file would.
            QObject* impl = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    for (QObject* o : window.findChildren<QObject*>())
                        if (o->inherits("QQuickFileDialogImpl") && o->property("visible").toBool()) impl = o;
                    return impl != nullptr;
                },
                2000));
            // The file is set on the inner dialog window, but the accept goes to the outer dialog
            // object, which reports the result.
            impl->setProperty("selectedFile", QUrl::fromLocalFile(picked));
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            QMetaObject::invokeMethod(dialog, "reject");
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 2000));
        EXPECT_EQ(paths, c.accept ? QStringList{picked} : QStringList{});
        // The next case finds its own chooser, not this one on its way out.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (QObject* o : window.findChildren<QObject*>())
                    if (o->inherits("QQuickFileDialogImpl") && o->property("visible").toBool()) return false;
                return true;
            },
            5000));
    }

    // Several files, where the toolkit's dialog here picks one only: the program's own chooser,
    // in the same folder; a cancel gives nothing, a confirmed choice the ticked files' paths.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        OpenFileDialog::Request request;
        request.title = QStringLiteral("Upload file");
        request.multiple = true;
        request.context = screen;
        bool finished = false;
        QStringList paths{"unset"};
        QCoro::connect(OpenFileDialog::platform().open(request), screen, [&](QStringList chosen) {
            paths = chosen;
            finished = true;
        });
        QObject* chooser = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (chooser = window.contentItem()->findChild<QObject*>("fileChooser")) != nullptr; },
            2000));
        // The chooser can be found before it has finished opening, so its properties are read only
        // after this.
        ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->property("opened").toBool(); }, 2000));
        EXPECT_EQ(chooser->property("title").toString(), request.title);
        EXPECT_EQ(chooser->property("folderPath").toString(), documents);
        if (accept) {
            // The chooser takes the file as a URL text, yet the request must give back a plain
            // local path.
            QMetaObject::invokeMethod(chooser, "toggle",
                                      Q_ARG(QVariant, QUrl::fromLocalFile(picked).toString()));
            // Passing the chosen list confirms it; the empty variant in the other branch is a
            // cancel.
            QMetaObject::invokeMethod(chooser, "done", Q_ARG(QVariant, chooser->property("chosen")));
        } else {
            QMetaObject::invokeMethod(chooser, "done", Q_ARG(QVariant, QVariant()));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 2000));
        EXPECT_EQ(paths, accept ? QStringList{picked} : QStringList{});
        // The next round looks up the same object name and would otherwise pick up this chooser
        // while it closes.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !window.contentItem()->findChild<QObject*>("fileChooser"); }, 5000));
    }

    // A test puts its stand-in in the dialog's place for as long as the stand-in lives.
    {
        brelt::test::OpenFileDialogDouble stand(QList<QStringList>{{"/tmp/a.pdf", "/tmp/b.txt"}});
        EXPECT_EQ(&OpenFileDialog::platform(), &stand);
    }
    EXPECT_EQ(dynamic_cast<brelt::test::OpenFileDialogDouble*>(&OpenFileDialog::platform()), nullptr);
    // The window is declared after the QML harness and so is destroyed first; the screen is taken
    // out of it beforehand.
    screen->setParentItem(nullptr);
}

TEST(PickedFileName, FollowsThePlatformsSeparators) {
    EXPECT_EQ(pickedFileName("/home/ana/Site plan.pdf"), "Site plan.pdf");
    EXPECT_EQ(pickedFileName("relative/notes.txt"), "notes.txt");
#ifdef Q_OS_WIN
    EXPECT_EQ(pickedFileName("C:\\Users\\ana\\plan.pdf"), "plan.pdf");
#else
    // A backslash is an ordinary character of a file name here.
    EXPECT_EQ(pickedFileName("/home/ana/a\\b.pdf"), "a\\b.pdf");
#endif
}

}  // namespace
