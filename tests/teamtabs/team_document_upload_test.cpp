// "Upload files" on a local team: the chooser's answer (the host's end of the desktop channel
// stands in), files added one by one into the noted folder, cancelling the rest, and the
// closing sentences.

#include "shell/desktop_channel.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "teams/team_document_rules.h"
#include "teams/team_document_upload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using brelt::test::await;
using A = StateSeed;

namespace {

const QString kOwner = QStringLiteral("ada@example.com");
const QString kTeam = QStringLiteral("team-local");

// Resizing sets the length without writing data, so a file above the 50 MB limit costs little to
// make. A failure returns an empty path.
QString sizedFile(const QString& name, qint64 size) {
    const QString path = brelt::test::appDataDir() + "/outside/" + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size)) return {};
    return QFileInfo(path).absoluteFilePath();
}

// The upload reports through hooks that write into saved and messages, and asks for the open team
// through a third, so the tests read their results from those lists and from takeNotice.
class TeamUpload : public ::testing::Test {
protected:
    void SetUp() override {
        await(state->initialise());
        A::setProfile(*state, "ada", kOwner);
        A::setAuthenticated(*state, true);
        TeamSpace team;
        team.id = kTeam;
        team.name = QStringLiteral("Site crew");
        team.ownerEmail = kOwner;
        TeamMember owner;
        owner.email = kOwner;
        owner.role = QStringLiteral("Owner");
        team.members = {owner};
        TeamFile folder;
        folder.id = QStringLiteral("folder-1");
        folder.name = QStringLiteral("Plans");
        folder.kind = QStringLiteral("folder");
        team.files = {folder};
        A::load(*state, {{"teams", seedRecords(QList<TeamSpace>{team})}});

        TeamDocumentUpload::Hooks hooks;
        hooks.openTeamId = [this] { return openTeam; };
        hooks.saved = [this](const QString&, const std::optional<QString>& folderId, const TeamFile& file) {
            saved.append(file.name + u'@' + folderId.value_or(QStringLiteral("top")));
            // Called from inside the saved hook, so the cancel arrives after the first file is
            // stored and before the next one starts.
            if (cancelAfterFirst) upload.requestCancel();
        };
        hooks.message = [this](const QString& text) { messages.append(text); };
        upload.setHooks(std::move(hooks));
    }
    // The channel outlives the fixture; an empty handler keeps this test's answer from reaching
    // the next one.
    void TearDown() override { brelt_desktop_channel()->setMethodCallHandler({}); }
    void chooserAnswers(const QStringList& paths) {
        // Answers whichever method is called with these paths. The list is captured by value,
        // because the call comes after this function has returned.
        brelt_desktop_channel()->setMethodCallHandler(
            [paths](const QString&, const QVariant&, DesktopMethodReply reply) { reply.success(paths); });
    }

    std::unique_ptr<PellivaneState> state = std::make_unique<PellivaneState>();
    TeamDocumentUpload upload{state.get(), {}};
    QString openTeam = kTeam;
    bool cancelAfterFirst = false;
    QStringList saved;
    QStringList messages;
};

}  // namespace

TEST_F(TeamUpload, FilesGoOneByOneIntoTheNotedFolderAndAFailureIsSummed) {
    // big.bin is one byte over the limit and stands in the middle, so c.txt being saved shows that
    // a failure doesn't end the run.
    chooserAnswers({sizedFile("a.pdf", 10), sizedFile("big.bin", team_documents::kMaxTeamFileBytes + 1),
                    sizedFile("c.txt", 5)});
    await(upload.uploadFiles(QStringLiteral("folder-1")));
    EXPECT_EQ(saved, (QStringList{"a.pdf@folder-1", "c.txt@folder-1"}));
    EXPECT_EQ(upload.takeNotice(), "2 documents saved. big.bin: Team files are limited to 50 MB each.");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(upload.uploading());
    EXPECT_FALSE(upload.progress().has_value());
    // The seeded folder plus the two saved files.
    EXPECT_EQ(state->teams()[0].files.size(), 3);

    chooserAnswers({sizedFile("d.txt", 5)});
    await(upload.uploadFiles(std::nullopt));
    // A run without failures speaks through the message hook, a run with one through the notice,
    // and not through both.
    EXPECT_EQ(messages, QStringList{"1 document saved on this device."});
    EXPECT_TRUE(upload.takeNotice().isEmpty());
}

TEST_F(TeamUpload, CancelRemainingAndNothingChosen) {
    chooserAnswers({});
    await(upload.uploadFiles(std::nullopt));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    cancelAfterFirst = true;
    chooserAnswers({sizedFile("a.txt", 1), sizedFile("b.txt", 1), sizedFile("c.txt", 1)});
    await(upload.uploadFiles(std::nullopt));
    EXPECT_EQ(saved, QStringList{"a.txt@top"});
    EXPECT_EQ(messages, QStringList{"1 document saved on this device. Remaining uploads cancelled."});

    // Another team opened during the upload: the loop stops and no summary is shown.
    cancelAfterFirst = false;
    messages.clear();
    saved.clear();
    chooserAnswers({sizedFile("e.txt", 1), sizedFile("f.txt", 1)});
    auto running = upload.uploadFiles(std::nullopt);
    // The switch comes after the start, and the first file may or may not be stored by then, so
    // the count is just bounded by one.
    openTeam = QStringLiteral("team-other");
    await(std::move(running));
    EXPECT_LE(saved.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TeamUpload, RefusalsBeforeTheFirstFile) {
    // Eve is neither the owner nor a member of the team. No chooser answer is set, so the refusal
    // has to come without one.
    A::setProfile(*state, "eve", QStringLiteral("eve@example.com"));
    try {
        await(upload.uploadFiles(std::nullopt));
        FAIL() << "no refusal";
    } catch (const BreltError& e) {
        EXPECT_EQ(e.message(), "You do not have permission to upload documents.");
    }
    // The flag must be down after an exception as well.
    EXPECT_FALSE(upload.uploading());
}
