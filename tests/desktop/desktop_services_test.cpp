/*
 * Plays the host's end of a method channel and checks how replies, errors and silence become
 * values, exceptions or user sentences. A typical test installs an answer through the fixture,
 * starts a TeamFilePicker or DesktopServices task, and runs it to its end with await or failureOf.
 * The fixture logs a call in `calls` before answering it, so both what was sent and what came back
 * can be checked. The channel and the timeouts outlive a test, so TearDown resets both. The drop
 * test instead sends calls into the channel and listens to the dropped-files stream.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "records/errors.h"
#include "shell/desktop_channel.h"
#include "support/coro.h"
#include "support/test_helpers.h"
#include "shell/desktop_services.h"
#include "teams/team_file_picker.h"

namespace {

using namespace std::chrono_literals;

using brelt::test::await;

struct Call {
    QString method;
    QVariant argument;
};

// Stands in for the host program on the host's end of the channel.
class AppDesktopChannel : public ::testing::Test {
protected:
    void TearDown() override {
        // The handler keeps a pointer to this fixture; left on the shared channel, it would append
        // to `calls` after the fixture is destroyed.
        brelt_desktop_channel()->setMethodCallHandler({});
        // The late-answer test shortens both waits to 150 ms, which must not carry over into tests
        // that run after it.
        DesktopServices::setTimeoutsForTesting(DesktopServices::thumbnailTimeout,
                                               DesktopServices::previewTimeout);
    }

    // The host answers every call with `answer`.
    void hostAnswers(std::function<void(DesktopMethodReply&)> answer) {
        // A second call within a test swaps the handler but keeps `calls`, so sizes and last()
        // there cover the whole test so far.
        brelt_desktop_channel()->setMethodCallHandler(
            [this, answer](const QString& method, const QVariant& argument, DesktopMethodReply reply) {
                calls.append({method, argument});
                // The answer gets this lambda's own reply object by reference: it can complete it
                // now, or move it out and complete it later.
                answer(reply);
            });
    }
    void hostReplies(const QVariant& value) {
        hostAnswers([value](DesktopMethodReply& r) { r.success(value); });
    }

    QList<Call> calls;
};

using brelt::test::failureOf;

// Of the five entries, the blank one and the null one are dropped, leaving three. The name is what
// follows the last slash of either kind, so mixed separators still give `notes.pdf`, and spaces at
// the ends are not trimmed. A path ending in a slash is kept, with an empty name.
TEST_F(AppDesktopChannel, PickedPathsKeepTheirTextAndGetTheirLastSegmentAsName) {
    hostReplies(QStringList{QStringLiteral("C:\\Data/team\\notes.pdf"), QStringLiteral("   "),
                            QStringLiteral(" /home/ana/plan v2.docx "), QString(),
                            QStringLiteral("/srv/a/")});
    const QList<TeamPickedFile> files = await(TeamFilePicker::pick(true));
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].path, QStringLiteral("C:\\Data/team\\notes.pdf"));
    EXPECT_EQ(files[0].name, QStringLiteral("notes.pdf"));
    EXPECT_EQ(files[1].path, QStringLiteral(" /home/ana/plan v2.docx "));
    EXPECT_EQ(files[1].name, QStringLiteral("plan v2.docx "));
    EXPECT_EQ(files[2].name, QString());
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, QStringLiteral("pickTeamFiles"));
    EXPECT_EQ(calls[0].argument, QVariant(QVariantMap{{"allowMultiple", true}}));

    // A list of texts sent as plain values, and no reply at all, are read the same way.
    hostReplies(QVariantList{QStringLiteral("/a/b.txt")});
    EXPECT_EQ(await(TeamFilePicker::pick(false)).value(0).name, QStringLiteral("b.txt"));
    hostReplies(QVariant());
    EXPECT_TRUE(await(TeamFilePicker::pick(false)).isEmpty());
}

TEST_F(AppDesktopChannel, OnlyOneChooserIsOpenAtATime) {
    hostReplies(QStringList{});
    // A QCoro task starts running when it is created, so this pick has the chooser open before the
    // second one is tried, although it is awaited later.
    auto first = TeamFilePicker::pick(false);
    EXPECT_EQ(failureOf(TeamFilePicker::pick(false)),
              QStringLiteral("A file chooser is already open. Finish it first."));
    EXPECT_TRUE(await(std::move(first)).isEmpty());
    EXPECT_EQ(calls.size(), 1);

    // A failed chooser leaves the way clear for the next one.
    hostAnswers(
        [](DesktopMethodReply& r) { r.error("picker_unavailable", "Choose up to 500 files at a time."); });
    EXPECT_EQ(failureOf(TeamFilePicker::pick(true)), QStringLiteral("Choose up to 500 files at a time."));
    hostReplies(QStringList{QStringLiteral("/x/y.pdf")});
    EXPECT_EQ(await(TeamFilePicker::pick(true)).size(), 1);
}

TEST_F(AppDesktopChannel, ChooserFailuresBecomeSentences) {
    hostAnswers([](DesktopMethodReply& r) { r.error("picker_unavailable", QString()); });
    EXPECT_EQ(failureOf(TeamFilePicker::pick(false)),
              QStringLiteral("The file chooser could not open. Please try again."));

    brelt_desktop_channel()->setMethodCallHandler({});
    const QString missing = failureOf(TeamFilePicker::pick(false));
    EXPECT_TRUE(missing.contains(QStringLiteral("Rebuild the whole Windows application")))
        << missing.toStdString();

    // A lone text is not taken as a list of one; it raises FormatError rather than one of the
    // sentences above.
    hostReplies(QStringLiteral("/not/a/list.pdf"));
    try {
        await(TeamFilePicker::pick(false));
        ADD_FAILURE() << "a reply that is not a list was taken";
    } catch (const FormatError&) {}
}

TEST_F(AppDesktopChannel, PreviewRepliesAreCheckedBeforeUse) {
    const QByteArray png("\x89PNG-bytes");
    // An invalid variant leaves its key out of the map, which is how the `no page count` case
    // differs from a zero count.
    auto reply = [&](const QVariant& bytes, const QVariant& count, const QVariant& index) {
        QVariantMap map;
        if (bytes.isValid()) map.insert("bytes", bytes);
        if (count.isValid()) map.insert("pageCount", count);
        if (index.isValid()) map.insert("pageIndex", index);
        return QVariant(map);
    };
    const QString incomplete = QStringLiteral("The PDF renderer returned an incomplete preview.");
    // The loop asks for page 2, counted from zero, so a reply needs the same index and a count of
    // at least 3: count 3 passes, count 2 fails because index 2 would lie past the end. Integers
    // of either width pass, but the real 3.0 is refused although it is whole.
    const struct {
        const char* name;
        QVariant reply;
        bool accepted;
    } cases[] = {
        {"complete", reply(png, 3, 2), true},
        {"64-bit integers", reply(png, qlonglong(3), qlonglong(2)), true},
        {"another page", reply(png, 3, 1), false},
        {"page beyond the count", reply(png, 2, 2), false},
        {"empty bytes", reply(QByteArray(), 3, 2), false},
        {"bytes as text", reply(QStringLiteral("png"), 3, 2), false},
        {"no page count", reply(png, {}, 2), false},
        {"page count zero", reply(png, 0, 2), false},
        {"page count as real", reply(png, 3.0, 2), false},
        {"no map", QVariant(png), false},
        {"null", QVariant(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hostReplies(c.reply);
        if (c.accepted) {
            const PdfPreviewPage page =
                await(DesktopServices::pdfPreviewPage(QStringLiteral("/docs/a.pdf"), 2));
            EXPECT_EQ(page.bytes, png);
            EXPECT_EQ(page.pageCount, 3);
        } else {
            EXPECT_EQ(failureOf(DesktopServices::pdfPreviewPage(QStringLiteral("/docs/a.pdf"), 2)),
                      incomplete);
        }
    }
    // These read the call of the last case; the width of 1800 comes from the service, since the
    // caller passes just a path and a page.
    EXPECT_EQ(calls.last().method, QStringLiteral("pdfPreviewPage"));
    EXPECT_EQ(calls.last().argument,
              QVariant(QVariantMap{{"path", "/docs/a.pdf"}, {"page", 2}, {"width", 1800}}));

    hostReplies(reply(png, 1, 0));
    EXPECT_EQ(await(DesktopServices::pdfPreviewPage(QStringLiteral("/docs/one.pdf"), 0)).pageCount, 1);
}

TEST_F(AppDesktopChannel, PreviewFailuresBecomeSentences) {
    hostReplies(QVariant());
    const int before = calls.size();
    EXPECT_THROW(await(DesktopServices::pdfPreviewPage(QStringLiteral("/a.pdf"), -1)), std::invalid_argument);
    try {
        await(DesktopServices::pdfPreviewPage(QStringLiteral("/a.pdf"), -1));
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid PDF page or render size.");
    }
    // A call that had merely been queued would arrive here, before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.size(), before);  // nothing was sent

    hostAnswers([](DesktopMethodReply& r) {
        r.error("preview_busy", "Other previews are still loading. Please try again.");
    });
    EXPECT_EQ(failureOf(DesktopServices::pdfPreviewPage(QStringLiteral("/a.pdf"), 0)),
              QStringLiteral("Other previews are still loading. Please try again."));
    hostAnswers([](DesktopMethodReply& r) { r.error("preview_unavailable", QString()); });
    EXPECT_EQ(failureOf(DesktopServices::pdfPreviewPage(QStringLiteral("/a.pdf"), 0)),
              QStringLiteral("This PDF could not be previewed."));
    // A host that declines the method and a channel without a handler lead to the same sentence.
    hostAnswers([](DesktopMethodReply& r) { r.notImplemented(); });
    EXPECT_EQ(
        failureOf(DesktopServices::pdfPreviewPage(QStringLiteral("/a.pdf"), 0)),
        QStringLiteral("PDF preview requires the updated Brelt Windows build. Open the original for now."));
    brelt_desktop_channel()->setMethodCallHandler({});
    EXPECT_EQ(
        failureOf(DesktopServices::pdfPreviewPage(QStringLiteral("/a.pdf"), 0)),
        QStringLiteral("PDF preview requires the updated Brelt Windows build. Open the original for now."));
}

TEST_F(AppDesktopChannel, AHostThatDoesNotAnswerInTimeGivesNoThumbnailAndATimeOutSentence) {
    DesktopServices::setTimeoutsForTesting(150ms, 150ms);
    // The host keeps the calls and answers them only after the wait is over.
    QList<std::shared_ptr<DesktopMethodReply>> held;
    // The reply is moved to the heap, so it stays unanswered after the handler returns and both
    // waits run out.
    hostAnswers([&](DesktopMethodReply& r) { held << std::make_shared<DesktopMethodReply>(std::move(r)); });
    EXPECT_EQ(await(DesktopServices::pdfThumbnail(QStringLiteral("/late.pdf"))), std::nullopt);
    EXPECT_EQ(failureOf(DesktopServices::pdfPreviewPage(QStringLiteral("/late.pdf"), 0)),
              QStringLiteral("This PDF is taking too long to preview. Try again or open the original."));
    // Both requests did reach the host, in the order they were made: held[0] belongs to the
    // thumbnail, held[1] to the preview.
    ASSERT_EQ(held.size(), 2);
    held[0]->success(QByteArray("\x89PNG"));  // too late: dropped
    held[1]->success(QVariant());
    // The late answers are delivered to nobody.
    QCoreApplication::processEvents();
}

TEST_F(AppDesktopChannel, ThumbnailsAreBytesOrNothing) {
    hostReplies(QByteArray("\x89PNG-thumb"));
    EXPECT_EQ(await(DesktopServices::pdfThumbnail(QStringLiteral("/t.pdf"))), QByteArray("\x89PNG-thumb"));
    EXPECT_EQ(calls.last().argument, QVariant(QStringLiteral("/t.pdf")));
    // From here on a null reply, an error and a missing handler all collapse into nullopt; unlike
    // a preview, a thumbnail gives the caller no reason.
    hostReplies(QVariant());
    EXPECT_EQ(await(DesktopServices::pdfThumbnail(QStringLiteral("/t.pdf"))), std::nullopt);
    hostAnswers([](DesktopMethodReply& r) {
        r.error("preview_unavailable", "The PDF preview could not be completed.");
    });
    EXPECT_EQ(await(DesktopServices::pdfThumbnail(QStringLiteral("/t.pdf"))), std::nullopt);
    brelt_desktop_channel()->setMethodCallHandler({});
    EXPECT_EQ(await(DesktopServices::pdfThumbnail(QStringLiteral("/t.pdf"))), std::nullopt);
}

TEST_F(AppDesktopChannel, FileDropSwitchCompletesWhateverTheHostSays) {
    hostReplies(QVariant());
    await(DesktopServices::setFileDropEnabled(true));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].argument, QVariant(true));
    // await rethrows a task's failure, so merely getting past these calls is the check.
    hostAnswers([](DesktopMethodReply& r) { r.error("oops", "broken"); });
    await(DesktopServices::setFileDropEnabled(false));
    brelt_desktop_channel()->setMethodCallHandler({});
    await(DesktopServices::setFileDropEnabled(false));
}

TEST_F(AppDesktopChannel, DropsFromTheHostArriveOnceInOrderAfterTheCall) {
    QSignalSpy drops(DesktopServices::droppedFiles(), &DesktopDropStream::filesDropped);
    auto answered = std::make_shared<int>(0);
    auto count = [answered](const DesktopMethodResult& r) {
        EXPECT_EQ(r.kind, DesktopMethodResult::Kind::Success);
        ++*answered;
    };
    // Sent without a callback, so three calls give two counted answers. The unknown method is
    // still answered with success but adds no drop.
    brelt_desktop_channel()->invokeMethod("filesDropped", QStringList{"/d/2.pdf", "/d/1.pdf"});
    brelt_desktop_channel()->invokeMethod("filesDropped", QVariantList{"/d/3.txt"}, count);
    brelt_desktop_channel()->invokeMethod("somethingElse", QStringList{"/d/4.txt"}, count);
    EXPECT_EQ(drops.size(), 0);  // nothing is delivered inside the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered == 2 && drops.size() == 2; }, 5000));
    // Anything else queued by the calls is delivered before the count is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(drops.size(), 2);
    // The host's order inside one drop is kept: 2.pdf stays ahead of 1.pdf.
    EXPECT_EQ(drops.at(0).at(0).toStringList(), (QStringList{"/d/2.pdf", "/d/1.pdf"}));
    EXPECT_EQ(drops.at(1).at(0).toStringList(), QStringList{"/d/3.txt"});
}

}  // namespace
