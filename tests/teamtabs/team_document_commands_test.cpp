// The team document commands on a local team with real files: local copies, the shared read,
// opening through the launcher, the program question, download, move and delete questions.

#include "documents/save_file_dialog.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/launcher_double.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "support/test_helpers.h"
#include "core/serial_queue.h"
#include "teams/team_document_commands.h"
#include "teams/team_document_rules.h"
#include "teams/team_document_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using brelt::test::await;
using A = StateSeed;

namespace {

const QString kOwner = QStringLiteral("ada@example.com");
const QString kMember = QStringLiteral("ben@example.com");
const QString kTeam = QStringLiteral("team-local");

using brelt::test::writeFile;

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the commands' questions from the fields below, without a window. Each call first logs
// what it was asked, with the parts joined by a bar, so one string comparison covers the title,
// the text and the order of the options.
class Dialogs : public TeamDocumentDialogs {
public:
    QCoro::Task<std::optional<QString>> input(QString title, QString initial) override {
        asked.append(title + u'|' + initial);
        // The question is logged, then onAsk may change the state under it, then the gate may hold
        // it. The answer is read last, so a value set while the question is open still counts.
        if (onAsk) onAsk();
        if (gate) co_await *gate;
        // A copy: g++ 12 moves from a member named in co_return.
        const std::optional<QString> answer = inputAnswer;
        co_return answer;
    }
    QCoro::Task<bool> confirm(QString title, QString text) override {
        asked.append(title + u'|' + text);
        co_return confirmAnswer;
    }
    QCoro::Task<std::optional<int>> choose(QString title, QStringList options) override {
        asked.append(title + u'|' + options.join(u','));
        co_return chooseAnswer;
    }
    QCoro::Task<bool> confirmOpenProgram(QString question) override {
        asked.append(question);
        co_return confirmAnswer;
    }
    QCoro::Task<void> preview(TeamFile entry, QString path) override {
        asked.append(QStringLiteral("preview|") + entry.name + u'|' + path);
        co_return;
    }

    QStringList asked;
    // Runs while the question is open; a gate keeps it open until released.
    std::function<void()> onAsk;
    std::shared_ptr<PendingResult<void>> gate;
    std::optional<QString> inputAnswer;
    // Serves both confirm and confirmOpenProgram. It starts as false, so a test must agree
    // explicitly before something is deleted or a program is opened.
    bool confirmAnswer = false;
    std::optional<int> chooseAnswer;
};

// Registers itself as the save dialog for its own lifetime. The destructor withdraws the raw
// pointer, so a test keeps the object alive until the download has finished.
class SaveDialog : public SaveFileDialog {
public:
    SaveDialog() { SaveFileDialog::setForTesting(this); }
    ~SaveDialog() override { SaveFileDialog::setForTesting(nullptr); }
    QCoro::Task<std::optional<QString>> save(Request request) override {
        requests.append(request);
        const std::optional<QString> chosen = answer;
        co_return chosen;
    }
    QList<Request> requests;
    std::optional<QString> answer;
};

TeamMember member(const QString& email, const QString& role) {
    TeamMember m;
    m.id = email;
    m.name = email.section(u'@', 0, 0);
    m.email = email;
    m.role = role;
    return m;
}

// No path stands for an entry without a local file, no parent for the top level. The size is a
// fixed 5 and isn't measured from the file at the path.
TeamFile file(const QString& id, const QString& name, std::optional<QString> path,
              std::optional<QString> parent = std::nullopt, bool folder = false) {
    TeamFile f;
    f.id = id;
    f.name = name;
    f.path = std::move(path);
    f.parentId = std::move(parent);
    f.kind = folder ? QStringLiteral("folder") : QStringLiteral("file");
    f.size = 5;
    return f;
}

// Runs the commands against real state: SetUp initialises it and signs in the plain member, seed
// loads one team, and run looks up an entry and waits for the command to end. Results are then
// read from the launcher double, the dialog log, the state or the commands' own queries by key.
class TeamDocumentCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        await(state->initialise());
        signInAs(kMember);
    }
    void signInAs(const QString& email) {
        A::setProfile(*state, email.section(u'@', 0, 0), email);
        A::setAuthenticated(*state, true);
    }
    void seed(const QList<TeamFile>& files) {
        TeamSpace team;
        team.id = kTeam;
        team.name = QStringLiteral("Site crew");
        team.ownerEmail = kOwner;
        team.members = {member(kOwner, "Owner"), member(kMember, "Member")};
        team.files = files;
        A::load(*state, {{"teams", seedRecords(QList<TeamSpace>{team})}});
    }
    // Looks the entry up anew at each call, so a check after a command sees the record as it is
    // stored by then. The id must exist, because the found pointer is dereferenced directly.
    const TeamFile& entry(const QString& id) {
        return *team_documents::findTeamFile(state->teams()[0].files, id);
    }
    QString key(const QString& id) { return TeamDocumentCommands::fileKey(kTeam, id); }
    void run(const QString& id, const QString& word) { await(commands.command(entry(id), word)); }
    // Gives the sentence of a BreltError as a plain string, or "no error" when the command ends
    // normally. Another kind of exception passes through and fails the test.
    QString failure(const QString& id, const QString& word) {
        try {
            run(id, word);
        } catch (const BreltError& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }

    // Declared before commands, which is given raw pointers to the state and the dialogs: members
    // are destroyed in reverse order, so the commands go first.
    std::unique_ptr<PellivaneState> state = std::make_unique<PellivaneState>();
    Dialogs dialogs;
    QString openTeam = kTeam;
    // The lambda reads openTeam at each call, so a test can switch the open team while a command
    // is waiting.
    TeamDocumentCommands commands{state.get(), &dialogs, [this] { return openTeam; }};
    brelt::test::LauncherDouble launcher;
};

}  // namespace

TEST_F(TeamDocumentCommandsTest, OpenMakesOwnerOnlyCopiesWithSafeNamesAndReusesAnEarlierOne) {
    const QString source = writeFile(brelt::test::appDataDir() + "/outside/con.txt", "hello");
    // The entry is called CON.txt while its source is con.txt, so the expected _CON.txt shows that
    // the copy takes its name from the entry.
    seed({file("f1", "CON.txt", source)});

    run("f1", "open");
    ASSERT_EQ(launcher.launched.size(), 1);
    const QString first = launcher.launched[0].toLocalFile();
    const QFileInfo copy(first);
    EXPECT_EQ(copy.fileName(), "_CON.txt");  // never a device path
    EXPECT_TRUE(copy.absolutePath().startsWith(QDir::tempPath() + "/brelt-preview-"));
    EXPECT_EQ(readFile(first), "hello");
    EXPECT_EQ(QFile::permissions(first) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // The folder is checked for the execute bits too, because on a directory they allow entering
    // it.
    EXPECT_EQ(QFile::permissions(copy.absolutePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                                         QFileDevice::ExeOther | QFileDevice::ExeGroup),
              0);

    // A second open reads afresh into a new folder; both stay.
    run("f1", "open");
    ASSERT_EQ(launcher.launched.size(), 2);
    const QString second = launcher.launched[1].toLocalFile();
    EXPECT_NE(QFileInfo(second).absolutePath(), copy.absolutePath());
    EXPECT_TRUE(QFileInfo::exists(first));

    // The source vanishes: the inspector's error is recorded, the earlier copy still opens.
    QFile::remove(source);
    run("f1", "open");
    // The error is recorded under the key and not thrown here, since an earlier copy can still be
    // opened. Of the two copies, the newer one is used.
    EXPECT_EQ(commands.fileError(key("f1")), "The local copy is missing. Add the original file again.");
    ASSERT_EQ(launcher.launched.size(), 3);
    EXPECT_EQ(launcher.launched[2].toLocalFile(), second);
    QDir(copy.absolutePath()).removeRecursively();
    QDir(QFileInfo(second).absolutePath()).removeRecursively();
}

TEST_F(TeamDocumentCommandsTest, ProgramTypesAskFirstAndCancelOpensNothing) {
    const QString source = writeFile(brelt::test::appDataDir() + "/outside/setup.sh", "echo hi");
    seed({file("f1", "setup.sh", source), file("gone", "gone.txt", std::nullopt)});
    dialogs.confirmAnswer = false;
    run("f1", "open");
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked[0].contains(QString::fromUtf8("“setup.sh”")));
    EXPECT_TRUE(launcher.launched.isEmpty());
    dialogs.confirmAnswer = true;
    run("f1", "open");
    EXPECT_EQ(launcher.launched.size(), 1);
    QDir(QFileInfo(launcher.launched[0].toLocalFile()).absolutePath()).removeRecursively();
    QDir(QFileInfo(commands.filePath(key("f1"))).absolutePath()).removeRecursively();

    // A file that cannot be read reports the store's sentence.
    EXPECT_EQ(failure("gone", "open"), "The local copy is missing. Add the original file again.");
}

TEST_F(TeamDocumentCommandsTest, AnEditableVaultFileOpensInPlace) {
    signInAs(kOwner);
    seed({});
    const QString source = writeFile(brelt::test::appDataDir() + "/outside/plan.pdf", "plan");
    const TeamFile imported = await(state->teamDocuments().importTeamDocument(kTeam, "plan.pdf", source));
    ASSERT_TRUE(imported.path);
    run(imported.id, "open");
    ASSERT_EQ(launcher.launched.size(), 1);
    // Canonical paths resolve links and relative parts, so two spellings of one file compare as
    // equal. A preview copy in another folder would differ.
    EXPECT_EQ(QFileInfo(launcher.launched[0].toLocalFile()).canonicalFilePath(),
              QFileInfo(*imported.path).canonicalFilePath());
}

TEST_F(TeamDocumentCommandsTest, OneCommandAndOneReadPerEntry) {
    const QString source = writeFile(brelt::test::appDataDir() + "/outside/a.txt", "a");
    signInAs(kOwner);
    seed({file("f1", "a.txt", source)});
    dialogs.gate = std::make_shared<PendingResult<void>>();
    // The task runs up to the gate before it is awaited, so the rename question is open and the
    // entry already busy on the next line.
    auto first = commands.command(entry("f1"), "rename");
    EXPECT_TRUE(commands.busy(key("f1")));
    auto second = commands.command(entry("f1"), "open");  // the entry is busy: nothing
    await(std::move(second));
    // Releases the question. inputAnswer is still empty, so the rename ends without a new name.
    dialogs.gate->setValue();
    await(std::move(first));
    EXPECT_TRUE(launcher.launched.isEmpty());
    EXPECT_FALSE(commands.busy(key("f1")));

    // Two loads at once share one read and one copy.
    auto a = commands.loadFile(entry("f1"));
    auto b = commands.loadFile(entry("f1"));
    EXPECT_TRUE(commands.loading(key("f1")));
    await(std::move(a));
    await(std::move(b));
    const QString path = commands.filePath(key("f1"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 1);
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
}

TEST_F(TeamDocumentCommandsTest, DownloadCopiesAndRecordsTheFile) {
    const QString source = writeFile(brelt::test::appDataDir() + "/outside/a.txt", "payload");
    seed({file("f1", "a.txt", source)});
    SaveDialog save;
    save.answer = brelt::test::appDataDir() + "/saved/copy.txt";
    QDir().mkpath(brelt::test::appDataDir() + "/saved");
    run("f1", "download");
    ASSERT_EQ(save.requests.size(), 1);
    EXPECT_EQ(save.requests[0].title, "Save team document");
    EXPECT_EQ(save.requests[0].suggestedName, "a.txt");
    EXPECT_EQ(readFile(*save.answer), "payload");
    ASSERT_EQ(state->storageDownloads().size(), 1);
    // Listed under the name it was saved as.
    EXPECT_EQ(state->storageDownloads()[0].name, "copy.txt");
    QDir(QFileInfo(commands.filePath(key("f1"))).absolutePath()).removeRecursively();
}

TEST_F(TeamDocumentCommandsTest, MoveChooserLeavesOutTheBranchAndDeleteAsksFirst) {
    signInAs(kOwner);
    // The tree is A with B inside and x.txt inside B, and C beside A. The numbers answered below
    // are positions in the list the chooser shows.
    seed({file("A", "A", std::nullopt, std::nullopt, true), file("B", "B", std::nullopt, QString("A"), true),
          file("C", "C", std::nullopt, std::nullopt, true), file("x", "x.txt", std::nullopt, QString("B"))});
    dialogs.chooseAnswer = 0;  // All documents
    run("B", "move");
    EXPECT_EQ(dialogs.asked.last(), "Move document|All documents,A,C");
    EXPECT_FALSE(entry("B").parentId.has_value());

    dialogs.chooseAnswer = 2;  // into C; B left A, so it may take A now
    run("A", "move");
    EXPECT_EQ(dialogs.asked.last(), "Move document|All documents,B,C");
    EXPECT_EQ(entry("A").parentId, QString("C"));

    dialogs.confirmAnswer = false;
    run("B", "delete");
    EXPECT_EQ(dialogs.asked.last(), "Delete B?|This removes the folder and its contents from this team.");
    EXPECT_EQ(state->teams()[0].files.size(), 4);
    dialogs.confirmAnswer = true;
    run("B", "delete");
    EXPECT_EQ(state->teams()[0].files.size(), 2);  // B and x below it
    // A folder cannot go into its own branch: C holds A now.
    dialogs.chooseAnswer = 1;
    run("C", "move");
    EXPECT_EQ(dialogs.asked.last(), "Move document|All documents");

    // Renaming after the team was closed renames nothing.
    dialogs.inputAnswer = QStringLiteral("Renamed");
    // The switch happens while the question is open, so the answer "Renamed" arrives for a team
    // that is no longer open, and the name stays C.
    dialogs.onAsk = [this] { openTeam = QStringLiteral("team-other"); };
    run("C", "rename");
    EXPECT_EQ(entry("C").name, "C");
    // The same answer with the team open again does rename, which shows that the switch alone
    // stopped the first attempt.
    dialogs.onAsk = nullptr;
    openTeam = kTeam;
    run("C", "rename");
    EXPECT_EQ(entry("C").name, "Renamed");
}
