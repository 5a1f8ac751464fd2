// Evidence files: the size limit at exactly 50 MB, a missing file, the Library copy that always
// comes first, and a hand-on that fails but keeps that copy and says why. Also the launcher
// layer that opens Library copies and web pages.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "jobs/job_evidence.h"
#include "platform/launcher.h"
#include "records/errors.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/launcher_double.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"

using brelt::test::await;

namespace {

// Makes a real file of exactly the given size in the test's data folder and returns its full path.
// The checks are EXPECT, since ASSERT cannot be used in a function that returns a value.
QString fileOfSize(const QString& name, qint64 size) {
    const QString dir = brelt::test::appDataDir() + "/picked";
    QDir().mkpath(dir);
    QFile file(dir + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("evidence");
    // Resizing stretches the file to its length, so a test at the 50 MB limit does not have to
    // write that much data.
    EXPECT_TRUE(file.resize(size));
    return file.fileName();
}

JobItem jobOf(const QString& origin) {
    JobItem j;
    j.id = "job-1";
    j.title = "Inspection";
    j.origin = origin;
    return j;
}

class JobEvidenceTest : public ::testing::Test {
protected:
    // The state must be initialised before the profile is set. There is no sign-in here, which the
    // hand-on cases below depend on.
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, "Ana Bell", "ana@example.com");
    }
    PellivaneState state;
};

}  // namespace

// The limit is inclusive. Both refusals arrive as a FileSystemError whose sentence can be shown to
// the user as it stands.
TEST_F(JobEvidenceTest, ExactlyFiftyMegabytesIsAcceptedAndOneByteMoreIsRefused) {
    const QString atLimit = fileOfSize("limit.bin", kJobEvidenceLimitBytes);
    const JobEvidenceResult kept =
        await(state.jobsState().operations().attachJobEvidence(jobOf("self"), "t:s:f", "limit.bin", atLimit));
    EXPECT_EQ(kept.libraryItem.size, kJobEvidenceLimitBytes);
    EXPECT_FALSE(kept.deliveryProblem.has_value());  // a personal job sends nothing
    ASSERT_EQ(state.libraryItems().size(), 1);
    EXPECT_EQ(state.libraryItems()[0].name, "limit.bin");

    const QString over = fileOfSize("over.bin", kJobEvidenceLimitBytes + 1);
    try {
        await(state.jobsState().operations().attachJobEvidence(jobOf("self"), "t:s:f", "over.bin", over));
        FAIL() << "one byte over the limit must be refused";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.message(), "Evidence files are limited to 50 MB.");
    }
    // The path is derived from the file just made, with a suffix, so nothing exists there.
    try {
        await(state.jobsState().operations().attachJobEvidence(jobOf("self"), "t:s:f", "gone.bin",
                                                               over + ".gone"));
        FAIL() << "a missing file must be refused";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.message(), "That evidence file is no longer available.");
    }
    // Still the one item from the accepted file: a refused file must not leave a Library entry
    // behind.
    EXPECT_EQ(state.libraryItems().size(), 1);
}

// Attaching has two steps, the Library copy and the delivery. A failure of the second is returned
// in deliveryProblem and not thrown, because an exception would hide that the file has been kept.
TEST_F(JobEvidenceTest, AHandOnThatFailsKeepsTheLibraryCopyAndSaysWhy) {
    const QString path = fileOfSize("photo.jpg", 1024);
    // No team is seeded, so "team-1" cannot be found and the delivery has to fail.
    JobItem teamJob = jobOf("team");
    teamJob.teamId = "team-1";
    JobItem received = jobOf("received");
    received.sharedId = "shared-1";
    received.syncToken = "token-1";
    // The same job without a token has nowhere to deliver to. That is not a failure, so no problem
    // is reported.
    JobItem receivedWithoutToken = jobOf("received");
    receivedWithoutToken.sharedId = "shared-1";

    struct Case {
        const char* what;
        JobItem job;
        QString problemStart;  // empty: nothing to deliver
    };
    const QList<Case> cases = {
        {"team job", teamJob, "The file is saved in your Library but was not delivered to the team: "},
        {"received job while signed out", received,
         "The file is saved in your Library but was not delivered to the sender: "},
        {"received job without a sync token", receivedWithoutToken, ""},
    };
    // Grows by one per case: attaching the same photo again adds another Library item and does not
    // replace the earlier one.
    qsizetype items = 0;
    for (const Case& c : cases) {
        const JobEvidenceResult result =
            await(state.jobsState().operations().attachJobEvidence(c.job, "t:s:f", "photo.jpg", path));
        EXPECT_EQ(state.libraryItems().size(), ++items) << c.what;
        // The entry alone would not prove a copy; the file it points to has to be on disk.
        EXPECT_TRUE(QFile::exists(*result.libraryItem.path)) << c.what;
        if (c.problemStart.isEmpty()) {
            EXPECT_FALSE(result.deliveryProblem.has_value()) << c.what;
        } else {
            ASSERT_TRUE(result.deliveryProblem.has_value()) << c.what;
            // The beginning is fixed, while the reason after the colon depends on what went wrong,
            // so only the start and the final full stop are compared.
            EXPECT_TRUE(result.deliveryProblem->startsWith(c.problemStart))
                << result.deliveryProblem->toStdString();
            EXPECT_TRUE(result.deliveryProblem->endsWith('.')) << c.what;
        }
    }
}

TEST(Launcher, OpensOnlyExistingLocalFilesAndHttpAddresses) {
    // The open functions take no launcher argument, so this double has to exist before they are
    // called; it records each URL handed over.
    brelt::test::LauncherDouble launcher;
    const QString file = fileOfSize("guide.pdf", 10);
    EXPECT_EQ(openLocalFile(file), std::nullopt);
    ASSERT_EQ(launcher.launched.size(), 1);
    EXPECT_TRUE(launcher.launched[0].isLocalFile());
    EXPECT_EQ(launcher.launched[0].toLocalFile(), file);

    EXPECT_EQ(openLocalFile(file + ".missing"), QString("This file is no longer available."));
    // A folder exists but is not a file, and it gets the same sentence as a missing file.
    EXPECT_EQ(openLocalFile(brelt::test::appDataDir()), QString("This file is no longer available."));

    struct Case {
        QString address;
        bool opens;
    };
    const QList<Case> cases = {
        {"https://example.com/guide?x=1", true},
        {" http://example.com ", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"https://", false},
        {"calc.exe", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Cleared each round so that the count below belongs to this address alone.
        launcher.launched.clear();
        // The result is a problem sentence, so no value means the address was opened.
        EXPECT_EQ(!openWebAddress(c.address).has_value(), c.opens) << c.address.toStdString();
        EXPECT_EQ(launcher.launched.size(), c.opens ? 1 : 0) << c.address.toStdString();
    }

    // From here the launcher itself reports failure. The address and the file are both acceptable,
    // so the sentences must blame the missing program and not the input.
    launcher.succeeds = false;
    EXPECT_EQ(openWebAddress("https://example.com"), QString("No web browser could open this address."));
    EXPECT_EQ(openLocalFile(file), QString("No application could open this file."));
}
