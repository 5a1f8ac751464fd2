/*
 * Tests the host end of the desktop channel: PDF previews and thumbnails, file drops onto the
 * window, and the chooser for team files. A request goes in at the application's end,
 * host::DesktopServices takes it up at the other, and the answer comes back through a callback
 * into a shared slot, which fills only while the test keeps the event loop running. Renders run in
 * child processes, so several tests look at the service's own counters and also at the process
 * table. The service works on the fixture's window and engine and has to be destroyed before them.
 * Some tests use the application's own wrapper calls instead of raw method names, which also
 * covers how errors become exceptions and empty results.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

#include "support/coro.h"
#include "desktop_services.h"
#include "shell/desktop_channel.h"
#include "platform/chooser_folder.h"
#include "team_files_dialog.h"
#include "shell/desktop_services.h"
#include "support/temp_app_data.h"
#include "support/view_test.h"
#include "test_pdf.h"

namespace {

using namespace std::chrono_literals;

// These two texts are compared word for word with what the host sends, so a change of wording
// there has to be made here too.
const QString invalidRequest = QStringLiteral("Invalid PDF path, page or render size.");
const QString tooSlow =
    QStringLiteral("This PDF is taking too long to preview. Try again or open the original.");

// Render programs started by this test program that have not been reaped (running or
// zombie). Each test runs in a program of its own, so none belong to another test.
int renderProcessesLeft() {
    // A killed child keeps its entry under /proc until its parent reaps it, so a result of zero
    // means that the renders were both ended and waited for.
    int count = 0;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // Some directories here belong to no process and have no stat file, and a process can end
        // between the listing and the open. Both are passed over.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces, so fields count from its end.
        const qsizetype open = line.indexOf('(');
        // Searching from the end finds the bracket that closes the name even when the name itself
        // contains one.
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        // Skipping two characters passes ") ", so field 0 is the state and field 1 the parent.
        // With "42 (brelt-pdf) S 7 1", the rest is "S 7 1" and fields[1] is "7", which counts if
        // this test program is process 7.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self &&
            line.mid(open + 1, close - open - 1).startsWith("brelt-pdf"))
            ++count;
    }
    return count;
}

// Plays the application's part: calls go out on the application's end of the channel and the
// answers are collected as they arrive.
class HostDesktopServices : public ::testing::Test {
protected:
    // The service is made last because it is given the window and the engine, which must both
    // exist by then.
    void SetUp() override {
        window = std::make_unique<QQuickWindow>();
        window->resize(640, 480);
        services = std::make_unique<host::DesktopServices>(brelt_desktop_channel(), window.get(), &engine);
    }
    // The service goes first, while the window it was given still exists. A test may already have
    // reset it, and resetting an empty pointer does nothing.
    void TearDown() override {
        services.reset();
        window.reset();
    }

    // Sends one call; the answer lands in the returned slot when it comes.
    std::shared_ptr<std::optional<DesktopMethodResult>> send(const QString& method,
                                                             const QVariant& argument) {
        // The callback holds its own share of the slot. An answer that comes after the test has
        // dropped its copy, or after a wait has timed out, still writes to live memory.
        auto slot = std::make_shared<std::optional<DesktopMethodResult>>();
        appDesktopChannel().invokeMethod(method, argument,
                                         [slot](const DesktopMethodResult& r) { *slot = r; });
        return slot;
    }

    // Runs the event loop until the answer arrives, for up to 20 seconds. A timeout is recorded as
    // a failure, and a default result is returned so that the test can go on. ASSERT cannot be
    // used here because it returns without a value.
    DesktopMethodResult call(const QString& method, const QVariant& argument) {
        auto slot = send(method, argument);
        EXPECT_TRUE(QTest::qWaitFor([&] { return slot->has_value(); }, 20000)) << method.toStdString();
        return slot->value_or(DesktopMethodResult{});
    }

    // Each size in the list is one page, in points: {612, 792} is a Letter page.
    QString pdf(const QString& name, const QList<QSizeF>& pages) {
        return brelt::test::writePdf(QDir(brelt::test::appDataDir()).filePath(name), pages);
    }

    // A page that takes a while to rasterise and encode.
    QString slowPdf() { return pdf(QStringLiteral("slow.pdf"), QList<QSizeF>(1, QSizeF(200, 200))); }

    // An invalid QVariant leaves its key out, so passing {} builds a request with a missing field.
    // An empty QString is still a valid QVariant, so its key stays in, with an empty text.
    static QVariantMap preview(const QVariant& path, const QVariant& page, const QVariant& width) {
        QVariantMap request;
        if (path.isValid()) request.insert(QStringLiteral("path"), path);
        if (page.isValid()) request.insert(QStringLiteral("page"), page);
        if (width.isValid()) request.insert(QStringLiteral("width"), width);
        return request;
    }

    // Declared before the window and the service so that it is destroyed after them, members being
    // destroyed in reverse order.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<host::DesktopServices> services;
};

// The result -1 stands for a missing or unusable value. A 32-bit value is passed on unchecked, so
// -3 stays -3 and callers still need a range check of their own. A 64-bit value has to fit the
// bound before it is narrowed: 1 << 40 has only zeros in its low 32 bits, so a plain cast would
// turn it into 0, a valid page number. Reals, texts and bools are not converted.
TEST(IntArgument, ReadsThirtyTwoBitValuesAndBoundedSixtyFourBitValues) {
    const struct {
        QVariant value;
        int expected;
    } cases[] = {
        {QVariant(7), 7},
        {QVariant(-3), -3},
        {QVariant(qlonglong(1800)), 1800},
        {QVariant(qlonglong(50000)), 50000},
        {QVariant(qlonglong(50001)), -1},
        {QVariant(qlonglong(-1)), -1},
        {QVariant(qlonglong(1) << 40), -1},
        {QVariant(12.0), -1},
        {QVariant(QStringLiteral("12")), -1},
        {QVariant(true), -1},
        {QVariant(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.typeName() ? c.value.typeName() : "null");
        EXPECT_EQ(host::IntArgument({{QStringLiteral("page"), c.value}}, QStringLiteral("page")), c.expected);
    }
    EXPECT_EQ(host::IntArgument({}, QStringLiteral("page")), -1);
}

TEST_F(HostDesktopServices, PreviewRequestsAreCheckedBeforeAnyRender) {
    // The file is missing on purpose. The code preview_unavailable then shows that a request
    // passed the argument check and got as far as the render, while preview_arguments shows that
    // it was stopped before.
    const QString path = QDir(brelt::test::appDataDir()).filePath(QStringLiteral("absent.pdf"));
    // The cases sit on both sides of each limit: pages 0 to 49999 and widths 320 to 2400 are
    // accepted. Types are strict as well: a QByteArray path is refused although QVariant could
    // convert it to a text.
    const struct {
        const char* name;
        QVariant argument;
        const char* code;
        QString message;
    } cases[] = {
        {"last page, narrowest", preview(path, 49999, 320), "preview_unavailable", {}},
        {"last page, widest", preview(path, 49999, 2400), "preview_unavailable", {}},
        {"64-bit width", preview(path, 0, qlonglong(1800)), "preview_unavailable", {}},
        {"page past the end", preview(path, 50000, 1800), "preview_arguments", invalidRequest},
        {"negative page", preview(path, -1, 1800), "preview_arguments", invalidRequest},
        {"too narrow", preview(path, 0, 319), "preview_arguments", invalidRequest},
        {"too wide", preview(path, 0, 2401), "preview_arguments", invalidRequest},
        {"empty path", preview(QString(), 0, 1800), "preview_arguments", invalidRequest},
        {"path not a text", preview(QByteArray("a.pdf"), 0, 1800), "preview_arguments", invalidRequest},
        {"missing page", preview(path, {}, 1800), "preview_arguments", invalidRequest},
        {"page as a real number", preview(path, 2.0, 1800), "preview_arguments", invalidRequest},
        {"width as a text", preview(path, 0, QStringLiteral("1800")), "preview_arguments", invalidRequest},
        {"a list", QVariantList{path, 0, 1800}, "preview_arguments",
         QStringLiteral("Invalid preview request.")},
        {"null", QVariant(), "preview_arguments", QStringLiteral("Invalid preview request.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopMethodResult r = call(QStringLiteral("pdfPreviewPage"), c.argument);
        ASSERT_EQ(r.kind, DesktopMethodResult::Kind::Error);
        EXPECT_EQ(r.errorCode, QLatin1String(c.code));
        // An accepted request goes on to the render, which cannot find the file.
        if (!c.message.isEmpty())
            EXPECT_EQ(r.errorMessage, c.message);
        else
            EXPECT_TRUE(r.errorMessage.startsWith(QStringLiteral("This PDF could not be previewed.")));
    }
}

TEST_F(HostDesktopServices, PreviewRepliesWithThePageItsCountAndIndex) {
    // Pages are numbered from 0, so page 1 below is the second and last one.
    const QString path = pdf(QStringLiteral("letter.pdf"), {{612, 792}, {612, 792}});
    const DesktopMethodResult r = call(QStringLiteral("pdfPreviewPage"), preview(path, 1, 1800));
    ASSERT_EQ(r.kind, DesktopMethodResult::Kind::Success) << r.errorMessage.toStdString();
    const QVariantMap map = r.value.toMap();
    // QVariantMap keeps its keys sorted, so the expected list has to be in alphabetical order.
    EXPECT_EQ(map.keys(), (QStringList{"bytes", "pageCount", "pageIndex"}));
    // toInt() would also convert a 64-bit number, so the type is checked separately.
    EXPECT_EQ(map.value("pageCount").metaType().id(), QMetaType::Int);
    EXPECT_EQ(map.value("pageCount").toInt(), 2);
    EXPECT_EQ(map.value("pageIndex").toInt(), 1);
    // The height follows from the page's proportions: 1800 * 792 / 612 = 2329.4, which gives 2329.
    EXPECT_EQ(QImage::fromData(map.value("bytes").toByteArray(), "PNG").size(), QSize(1800, 2329));

    // Page 2 is within the range allowed for arguments but past the end of this two-page file, so
    // it is the render that refuses it, with a sentence of its own.
    const DesktopMethodResult beyond = call(QStringLiteral("pdfPreviewPage"), preview(path, 2, 1800));
    EXPECT_EQ(beyond.errorCode, QStringLiteral("preview_unavailable"));
    EXPECT_EQ(beyond.errorMessage, QStringLiteral("This PDF page is not available."));
}

TEST_F(HostDesktopServices, ThumbnailsAreTheFirstPageOrNull) {
    const QString path = pdf(QStringLiteral("letter.pdf"), {{612, 792}});
    const DesktopMethodResult r = call(QStringLiteral("pdfThumbnail"), path);
    ASSERT_EQ(r.kind, DesktopMethodResult::Kind::Success);
    // Thumbnails are 480 wide, and 480 * 792 / 612 = 621.2 gives a height of 621.
    EXPECT_EQ(QImage::fromData(r.value.toByteArray(), "PNG").size(), QSize(480, 621));

    QFile damaged(QDir(brelt::test::appDataDir()).filePath(QStringLiteral("damaged.pdf")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The text starts like a PDF but breaks off inside its first object, so the file can be opened
    // but not rendered.
    damaged.write("%PDF-1.4\n1 0 obj << /Type /Catalog");
    damaged.close();
    // A failed render is no image, never an error; so is an argument that is not a path.
    for (const QVariant& argument :
         {QVariant(damaged.fileName()), QVariant(QVariantMap{{"path", path}}), QVariant(3), QVariant()}) {
        const DesktopMethodResult none = call(QStringLiteral("pdfThumbnail"), argument);
        EXPECT_EQ(none.kind, DesktopMethodResult::Kind::Success);
        EXPECT_FALSE(none.value.isValid());
    }
    // The same file asked for as a preview does give an error, unlike the thumbnail. The class
    // name is needed before preview() because the local variable of that name is already in scope
    // in its own initialiser and hides the method.
    const DesktopMethodResult preview =
        call(QStringLiteral("pdfPreviewPage"), HostDesktopServices::preview(damaged.fileName(), 0, 1800));
    EXPECT_EQ(preview.errorCode, QStringLiteral("preview_unavailable"));
    EXPECT_EQ(preview.errorMessage,
              QStringLiteral("This PDF could not be previewed. It may be password-protected, damaged or "
                             "unavailable. Open the original to view it."));
}

TEST_F(HostDesktopServices, AFifthRenderInFlightIsTurnedAwayAtOnce) {
    const QString path = pdf(QStringLiteral("pages.pdf"), QList<QSizeF>(4, QSizeF(200, 200)));
    // The five calls are delivered together, before any render can be collected.
    QList<std::shared_ptr<std::optional<DesktopMethodResult>>> answers;
    // These four fill every place. The greatest width allowed makes each render as long as
    // possible, so that the places are still taken when the next calls arrive.
    for (int page = 0; page < 4; ++page) answers << send("pdfPreviewPage", preview(path, page, 2400));
    auto fifth = send("pdfPreviewPage", preview(path, 0, 2400));
    // Thumbnails share the places with previews, but one that is turned away gets an empty success
    // and not the busy error.
    auto fifthThumbnail = send("pdfThumbnail", path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fifth->has_value(); }, 5000));
    EXPECT_EQ((*fifth)->errorCode, QStringLiteral("preview_busy"));
    EXPECT_EQ((*fifth)->errorMessage, QStringLiteral("Other previews are still loading. Please try again."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fifthThumbnail->has_value(); }, 5000));
    EXPECT_EQ((*fifthThumbnail)->kind, DesktopMethodResult::Kind::Success);
    EXPECT_FALSE((*fifthThumbnail)->value.isValid());

    // Once one of the four is answered, the next request is taken.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return answers[0]->has_value() || answers[1]->has_value() || answers[2]->has_value() ||
                   answers[3]->has_value();
        },
        20000));
    const DesktopMethodResult sixth = call("pdfPreviewPage", preview(path, 3, 320));
    EXPECT_EQ(sixth.kind, DesktopMethodResult::Kind::Success) << sixth.errorMessage.toStdString();
    // The renders may finish in any order. Comparing the page index shows that each answer reached
    // the call that asked for it.
    for (int page = 0; page < 4; ++page) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers[page]->has_value(); }, 20000));
        EXPECT_EQ((*answers[page])->value.toMap().value("pageIndex").toInt(), page);
    }
    // With nothing left in flight the poll stops.
    EXPECT_EQ(services->pendingRenders(), 0);
    EXPECT_FALSE(services->polling());
}

TEST_F(HostDesktopServices, ClosingDuringARenderSendsNoReply) {
    const QString path = pdf(QStringLiteral("big.pdf"), QList<QSizeF>(4, QSizeF(200, 200)));
    QList<std::shared_ptr<std::optional<DesktopMethodResult>>> answers;
    for (int page = 0; page < 4; ++page) answers << send("pdfPreviewPage", preview(path, page, 2400));
    // Closing before the renders are under way would not test anything, so all four have to be
    // pending first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->pendingRenders() == 4; }, 5000));
    services.reset();
    // Leaves time for a late answer to be delivered. Without running the event loop, the empty
    // slots below would prove little.
    QTest::qWait(200);
    for (const auto& slot : answers) EXPECT_FALSE(slot->has_value());
    // After the teardown nobody serves the channel.
    EXPECT_EQ(call("pdfThumbnail", path).kind, DesktopMethodResult::Kind::NotImplemented);
}

TEST_F(HostDesktopServices, AStuckRenderHoldsNeitherOtherPreviewsNorTheExit) {
    // A render of the cyclic file does not finish by itself within the test, so it keeps its place
    // until it is killed.
    const QString cyclic =
        brelt::test::writeCyclicPdf(QDir(brelt::test::appDataDir()).filePath(QStringLiteral("cyclic.pdf")));
    const QString letter = pdf(QStringLiteral("letter.pdf"), {{612, 792}});
    // Far beyond the good render's time, so the stuck ones are surely still running below.
    services->setRenderLimitForTesting(120s);
    QList<std::shared_ptr<std::optional<DesktopMethodResult>>> stuck;
    // Three and not four, so that one place is left for the good file.
    for (int i = 0; i < 3; ++i) stuck << send("pdfPreviewPage", preview(cyclic, 0, 1800));
    BRELT_WAIT_UNTIL(services->pendingRenders() == 3);

    // The PDF library's lock is per process, so a page is drawn while the others spin.
    const DesktopMethodResult page = call("pdfPreviewPage", preview(letter, 0, 1800));
    ASSERT_EQ(page.kind, DesktopMethodResult::Kind::Success) << page.errorMessage.toStdString();
    EXPECT_EQ(QImage::fromData(page.value.toMap().value("bytes").toByteArray(), "PNG").width(), 1800);
    // The good render has left both the count and the process table by the time its answer is
    // here. Only the three stuck ones remain.
    EXPECT_EQ(services->pendingRenders(), 3);
    EXPECT_EQ(renderProcessesLeft(), 3);

    // Quitting kills them within its bound (a generous multiple of it here), unanswered.
    QElapsedTimer shutdown;
    shutdown.start();
    services.reset();
    // elapsed() is in milliseconds and is compared with the bare count of shutdownWait, so that
    // constant has to be in milliseconds too.
    EXPECT_LT(shutdown.elapsed(), 5 * host::shutdownWait.count());
    // No events have been processed since the reset, so the destructor itself must have killed and
    // reaped the children.
    EXPECT_EQ(renderProcessesLeft(), 0);
    // Delivers whatever may still be queued, so that a reply sent during the teardown would show
    // up in the slots.
    brelt::test::processEvents();
    for (const auto& slot : stuck) EXPECT_FALSE(slot->has_value());
}

TEST_F(HostDesktopServices, ARenderPastItsLimitIsKilledAndAnsweredWithTheSentence) {
    const QString cyclic =
        brelt::test::writeCyclicPdf(QDir(brelt::test::appDataDir()).filePath(QStringLiteral("cyclic.pdf")));
    const QString letter = pdf(QStringLiteral("letter.pdf"), {{612, 792}});
    services->setRenderLimitForTesting(1500ms);

    // All four places taken by the stuck file, as a Library of such files would.
    QList<std::shared_ptr<std::optional<DesktopMethodResult>>> pages;
    // Together with the thumbnail below this makes four, the most that can be in flight, so none
    // is turned away as busy and each one runs into the limit.
    for (int i = 0; i < 3; ++i) pages << send("pdfPreviewPage", preview(cyclic, 0, 1800));
    auto thumbnail = send("pdfThumbnail", cyclic);
    BRELT_WAIT_UNTIL_FOR(
        thumbnail->has_value() && pages[0]->has_value() && pages[1]->has_value() && pages[2]->has_value(),
        30000);
    for (const auto& slot : pages) {
        EXPECT_EQ((*slot)->errorCode, QStringLiteral("preview_unavailable"));
        EXPECT_EQ((*slot)->errorMessage, tooSlow);
    }
    EXPECT_EQ((*thumbnail)->kind, DesktopMethodResult::Kind::Success);
    EXPECT_FALSE((*thumbnail)->value.isValid());  // the placeholder, as for any failed thumbnail

    // The killed renders end and give their places back.
    BRELT_WAIT_UNTIL_FOR(!services->polling(), 10000);
    // An answer can go out before its killed process is gone, so the wait above is for the end of
    // polling and not for the answers. Polling must go on until the last child is reaped, or these
    // counts would not all be zero.
    EXPECT_EQ(services->pendingRenders(), 0);
    EXPECT_EQ(services->stoppingRenders(), 0);
    EXPECT_EQ(renderProcessesLeft(), 0);

    // The application's calls get the same, and then a good file renders as ever.
    try {
        // This is the application's class, not host::DesktopServices. It turns the host's error
        // reply into an exception with the same message, so getting to the next line means that no
        // error came. The short limit still applies here.
        brelt::test::await(::DesktopServices::pdfPreviewPage(cyclic, 0));
        ADD_FAILURE() << "the cyclic file was previewed";
    } catch (const PdfPreviewException& e) {
        EXPECT_EQ(e.message(), tooSlow);
    }
    // For a thumbnail, running past the limit looks the same to the application as having no
    // image: an empty optional and no exception.
    EXPECT_EQ(brelt::test::await(::DesktopServices::pdfThumbnail(cyclic)), std::nullopt);
    // Under the usual limit: on a loaded machine a fresh render process can take longer than
    // the short one to start.
    services->setRenderLimitForTesting(0ms);
    const DesktopMethodResult page = call("pdfPreviewPage", preview(letter, 0, 1800));
    EXPECT_EQ(page.kind, DesktopMethodResult::Kind::Success) << page.errorMessage.toStdString();
    const DesktopMethodResult first = call("pdfThumbnail", letter);
    EXPECT_EQ(QImage::fromData(first.value.toByteArray(), "PNG").width(), 480);
}

TEST_F(HostDesktopServices, OtherMethodNamesAreNotImplemented) {
    // Names are matched exactly, including case: "PickTeamFiles" and "pdfthumbnail" differ from
    // served methods only in their capitals.
    for (const char* method : {"PickTeamFiles", "pdfthumbnail", "openFile", ""}) {
        EXPECT_EQ(call(method, QVariant()).kind, DesktopMethodResult::Kind::NotImplemented) << method;
    }
}

// QDropEvent does not own its mime data, so the caller has to delete it once the event has been
// handled.
QDropEvent dropOf(const QStringList& paths) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    return QDropEvent(QPointF(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
}

TEST_F(HostDesktopServices, DroppedFilesReachTheAppOnlyWhileDropIsEnabled) {
    QSignalSpy drops(DesktopServices::droppedFiles(), &DesktopDropStream::filesDropped);
    const QStringList paths{QStringLiteral("/data/b report.pdf"), QStringLiteral("/data/a.docx")};

    auto drop = [&] {
        QDropEvent event = dropOf(paths);
        // sendEvent() returns only after the window has handled the event, so the mime data can be
        // deleted and the accepted flag read straight away. The paths themselves reach the
        // application later, through the event loop.
        QCoreApplication::sendEvent(window.get(), &event);
        delete event.mimeData();
        return event.isAccepted();
    };
    EXPECT_FALSE(drop());  // off until the app turns it on

    EXPECT_EQ(call("setFileDropEnabled", true).kind, DesktopMethodResult::Kind::Success);
    EXPECT_TRUE(services->fileDropEnabled());
    EXPECT_TRUE(drop());
    ASSERT_TRUE(drops.wait(5000));
    // Leaves time for a second delivery, so the count of one also shows that the earlier, refused
    // drop was not passed on late.
    QTest::qWait(100);
    ASSERT_EQ(drops.size(), 1);
    // The names are out of alphabetical order and one has a space, so this also checks that the
    // order is kept and the paths are not left URL-encoded.
    EXPECT_EQ(drops.at(0).at(0).toStringList(), paths);

    // Anything but the bool true turns it off.
    EXPECT_EQ(call("setFileDropEnabled", QStringLiteral("true")).kind, DesktopMethodResult::Kind::Success);
    EXPECT_FALSE(services->fileDropEnabled());
    drop();
    QTest::qWait(200);
    EXPECT_EQ(drops.size(), 1);
}

TEST_F(HostDesktopServices, ASecondChooserWhileOneIsOpenIsBusy) {
    // The checks below expect Documents as the start folder, so it is created before the chooser
    // opens.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    auto first = send("pickTeamFiles", QVariantMap{{"allowMultiple", true}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->chooserOpen(); }, 5000));
    QObject* dialog = services->openChooserDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Choose team documents"));
    EXPECT_EQ(dialog->property("fileMode").toInt(), 1);  // several files
    // It starts in Documents like every other chooser, not in the program's working folder.
    EXPECT_EQ(dialog->property("currentFolder").toUrl().toLocalFile(), chooserStartFolder());
    EXPECT_TRUE(chooserStartFolder().endsWith(QStringLiteral("Documents")));

    const DesktopMethodResult second = call("pickTeamFiles", QVariantMap{});
    EXPECT_EQ(second.errorCode, QStringLiteral("picker_busy"));
    EXPECT_EQ(second.errorMessage, QStringLiteral("A file chooser is already open. Finish it first."));
    // Refusing the second request must leave the first one open and unanswered.
    EXPECT_FALSE(first->has_value());

    // Cancelling answers an empty list, and the next chooser opens normally.
    QMetaObject::invokeMethod(dialog, "reject");
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->has_value(); }, 5000));
    EXPECT_EQ((*first)->kind, DesktopMethodResult::Kind::Success);
    // toStringList() gives an empty list for an invalid value too, so the type is checked to tell
    // a cancelled choice from no value at all.
    EXPECT_EQ((*first)->value.metaType().id(), QMetaType::QStringList);
    EXPECT_TRUE((*first)->value.toStringList().isEmpty());
    EXPECT_FALSE(services->chooserOpen());

    // An argument that is not a map is not an error: the chooser opens for a single file. It is
    // left open here, so the teardown also runs with an open chooser.
    auto third = send("pickTeamFiles", QStringLiteral("many"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->chooserOpen(); }, 5000));
    EXPECT_EQ(services->openChooserDialog()->property("fileMode").toInt(), 0);  // one file
}

TEST(HostDesktopServicesWithoutEngine, AChooserThatCannotBeMadeIsUnavailable) {
    QQuickWindow window;
    // The fixture always passes an engine, so this test builds its own service with a null one.
    // The window is declared first and therefore outlives the service.
    host::DesktopServices services(brelt_desktop_channel(), &window, nullptr);
    auto answer = std::make_shared<std::optional<DesktopMethodResult>>();
    appDesktopChannel().invokeMethod("pickTeamFiles", QVariantMap{},
                                     [answer](const DesktopMethodResult& r) { *answer = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 5000));
    EXPECT_EQ((*answer)->errorCode, QStringLiteral("picker_unavailable"));
    EXPECT_EQ((*answer)->errorMessage,
              QStringLiteral("The Windows file chooser could not initialise. Restart Brelt and try again."));
    // A failed attempt must not leave the chooser marked as open, or later requests would be
    // answered as busy.
    EXPECT_FALSE(services.chooserOpen());
}

TEST(TeamFileChoice, ChosenItemsMustBeAtMostFiveHundredExistingFiles) {
    const QDir dir(brelt::test::appDataDir());
    QList<QUrl> urls;
    QStringList paths;
    for (int i = 0; i < 501; ++i) {
        // The names count down from "doc 500.txt" to "doc 0.txt", so a sorted result would differ
        // from the order in which the files were chosen.
        const QString path = dir.filePath(QStringLiteral("doc %1.txt").arg(500 - i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        urls << QUrl::fromLocalFile(path);
        paths << path;
    }
    const host::TeamFileChoice five = host::teamFileChoiceFromUrls(urls.mid(0, 500));
    EXPECT_TRUE(five.error.isEmpty());
    EXPECT_EQ(five.paths, paths.mid(0, 500));  // the dialog's order

    const host::TeamFileChoice tooMany = host::teamFileChoiceFromUrls(urls);
    EXPECT_EQ(tooMany.error, QStringLiteral("Choose up to 500 files at a time."));
    // One file too many refuses the whole choice. It is not cut down to the first 500.
    EXPECT_TRUE(tooMany.paths.isEmpty());

    // The first file exists, yet one missing file is enough for no paths to be returned.
    const host::TeamFileChoice missing = host::teamFileChoiceFromUrls(
        {urls[0], QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.txt")))});
    EXPECT_EQ(missing.error,
              QStringLiteral("Windows could not open or read the selected files. Please try again."));
    EXPECT_TRUE(missing.paths.isEmpty());

    // A web address has no local path, so it gets a different error from a local file that is
    // missing.
    const host::TeamFileChoice remote =
        host::teamFileChoiceFromUrls({urls[0], QUrl(QStringLiteral("https://example.com/a.pdf"))});
    EXPECT_EQ(remote.error, QStringLiteral("Windows returned an unreadable file path."));
    EXPECT_TRUE(remote.paths.isEmpty());

    // Choosing nothing gives no paths, the same empty list that cancelling the chooser answers
    // with.
    EXPECT_TRUE(host::teamFileChoiceFromUrls({}).paths.isEmpty());
}

}  // namespace

namespace {

// The application's calls against the real host end, as the Library viewer makes them.
TEST_F(HostDesktopServices, TheAppsPreviewCallsAreServedByTheHost) {
    // The size is A4 in points. It is not a whole number, which matters for the height expected
    // below.
    const QString path = pdf(QStringLiteral("a4.pdf"), {{595.28, 841.89}, {595.28, 841.89}});
    const PdfPreviewPage page = brelt::test::await(::DesktopServices::pdfPreviewPage(path, 1));
    EXPECT_EQ(page.pageCount, 2);
    // The call names no width and gets 1800. The height is 1800 * 841.89 / 595.28 = 2545.7, and
    // 2545 is expected, so the fraction is dropped and not rounded.
    EXPECT_EQ(QImage::fromData(page.bytes, "PNG").size(), QSize(1800, 2545));

    try {
        brelt::test::await(::DesktopServices::pdfPreviewPage(path, 2));
        ADD_FAILURE() << "a page beyond the end was previewed";
    } catch (const PdfPreviewException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("This PDF page is not available."));
    }

    const auto thumbnail = brelt::test::await(::DesktopServices::pdfThumbnail(path));
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_EQ(QImage::fromData(*thumbnail, "PNG").width(), 480);
    // A missing file gives an empty optional here, while a preview that fails throws.
    EXPECT_EQ(brelt::test::await(::DesktopServices::pdfThumbnail(path + QStringLiteral(".missing"))),
              std::nullopt);
}

}  // namespace
