/*
 * Checks the rules behind team documents without a window or a running service: cleaning up file
 * names, walking the folder tree, reading a file object sent as JSON, and deciding whether a path
 * belongs to an account's own folder. The tree tests use flat lists in which each entry names its
 * parent, including lists with loops and missing parents. The path test works with real files and
 * links in a temporary folder, since the answer depends on what is on the disk.
 */
#include "records/errors.h"
#include "teams/team_document_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <boost/json.hpp>

#include <gtest/gtest.h>

using namespace team_documents;

namespace {

// Turns a refusal into text so that one table can hold both outcomes. The prefix cannot be
// mistaken for a cleaned name, because a colon in a name is replaced by an underscore.
QString nameOrError(const QString& name) {
    try {
        return teamFileName(name);
    } catch (const FormatError& error) {
        return QStringLiteral("error: ") + error.message();
    }
}

// The id doubles as the name, and no parent means the top level. By default the entry is an
// unlocked folder.
TeamFile record(const QString& id, std::optional<QString> parent = std::nullopt, bool locked = false,
                const QString& kind = QStringLiteral("folder")) {
    TeamFile file;
    file.id = id;
    file.name = id;
    file.kind = kind;
    file.parentId = std::move(parent);
    file.locked = locked;
    return file;
}

}  // namespace

TEST(TeamFileName, Sanitises) {
    const QString empty = QStringLiteral("error: Enter a file or folder name.");
    const QString tooLong = QStringLiteral("error: Use a name of 180 characters or fewer.");
    // Windows device names are matched in any case against the part before the first dot, so
    // "Com9.tar.gz" gets an underscore while COM10 and CONSOLE do not. Length is measured after
    // trimming: 179 letters followed by two spaces and two dots are 183 characters, but 179 remain
    // and are accepted.
    const QList<std::pair<QString, QString>> cases = {
        {"con.txt", "_con.txt"},
        {"LPT1", "_LPT1"},
        {"nul", "_nul"},
        {"Com9.tar.gz", "_Com9.tar.gz"},
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"COM10", "COM10"},
        {" a<b>. ", "a_b_"},
        {"report: \"final\"?.pdf", "report_ _final__.pdf"},
        {"a/b\\c|d*e", "a_b_c_d_e"},
        {"tab\there\x01", "tab_here_"},
        {"notes. . .", "notes"},
        {"...", empty},
        {"   ", empty},
        {". . .", empty},
        {QString(180, u'x'), QString(180, u'x')},
        {QString(181, u'x'), tooLong},
        {QString(179, u'x') + "  ..", QString(179, u'x')},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(nameOrError(input), expected) << input.toStdString();
}

TEST(TeamDocumentTree, ProtectionWalksUpAndSurvivesCycles) {
    // The lock sits two levels above "doc". "a" and "b" name each other as parent, and the parent
    // of "loose" is not in the list, so the walk must also end in both of those cases.
    const QList<TeamFile> files = {
        record("grandparent", std::nullopt, true),
        record("parent", "grandparent"),
        record("doc", "parent", false, "file"),
        record("a", "b"),
        record("b", "a"),
        record("loose", "missing", false, "file"),
    };
    EXPECT_TRUE(teamFileIsProtected(files, files[2]));
    EXPECT_TRUE(teamFileIsProtected(files, files[0]));
    EXPECT_FALSE(teamFileIsProtected(files, files[3]));
    // A missing parent ends the walk and counts as unprotected.
    EXPECT_FALSE(teamFileIsProtected(files, files[5]));
}

TEST(TeamDocumentTree, MoveIntoItselfAndBranches) {
    const QList<TeamFile> files = {
        record("top"),    record("mid", "top"), record("leaf", "mid", false, "file"),
        record("a", "b"), record("b", "a"),     record("other"),
    };
    EXPECT_TRUE(movesIntoItself(files, "top", QStringLiteral("top")));
    EXPECT_TRUE(movesIntoItself(files, "top", QStringLiteral("mid")));
    EXPECT_FALSE(movesIntoItself(files, "mid", QStringLiteral("other")));
    // No target means the top level, which cannot lie inside the moved folder.
    EXPECT_FALSE(movesIntoItself(files, "mid", std::nullopt));
    // Two folders that name each other: either into the other is refused, and nothing hangs.
    EXPECT_TRUE(movesIntoItself(files, "a", QStringLiteral("b")));
    EXPECT_TRUE(movesIntoItself(files, "b", QStringLiteral("a")));
    // "other" is not part of the loop, yet the move is refused: the way up from "a" never reaches
    // the top level.
    EXPECT_TRUE(movesIntoItself(files, "other", QStringLiteral("a")));

    // The branch includes its starting entry, and in a loop each entry is collected once.
    EXPECT_EQ(teamDocumentBranch(files, "top"), (QSet<QString>{"top", "mid", "leaf"}));
    EXPECT_EQ(teamDocumentBranch(files, "a"), (QSet<QString>{"a", "b"}));
}

TEST(RemoteTeamFile, ReadsTheServiceObject) {
    const auto read = [](const char* text) { return remoteTeamFile(boost::json::parse(text)); };
    // A numeric id becomes text and the size 1234.9 is cut to 1234, not rounded. uploadedByName
    // wins over addedBy, and a true "locked" is enough even though "ownerLocked" is false.
    const TeamFile full =
        read(R"({"id":7,"name":"Plan.pdf","size":1234.9,"uploadedByName":"Ann","addedBy":"x",
        "ownerLocked":false,"locked":true,"kind":"file","parentId":"f1","contentType":"application/pdf",
        "updatedAt":1700000000000})");
    EXPECT_EQ(full.id, "7");
    EXPECT_EQ(full.size, 1234);
    EXPECT_EQ(full.addedBy, "Ann");
    EXPECT_TRUE(full.locked);
    EXPECT_EQ(full.parentId, QStringLiteral("f1"));
    ASSERT_TRUE(full.updatedAt);
    // The service sends milliseconds, so the value is multiplied by 1000 to compare microseconds.
    EXPECT_EQ(full.updatedAt->microsecondsSinceEpoch(), std::int64_t(1700000000000) * 1000);
    EXPECT_FALSE(full.path);

    // The text "true" does not count as a lock, and a date that cannot be read leaves the time
    // empty instead of refusing the whole file.
    const TeamFile bare = read(R"({"id":"x","addedBy":"Bo","ownerLocked":"true","updatedAt":"not a date"})");
    EXPECT_EQ(bare.name, "Untitled");
    EXPECT_EQ(bare.size, 0);
    EXPECT_EQ(bare.addedBy, "Bo");
    EXPECT_FALSE(bare.locked);
    EXPECT_EQ(bare.kind, "file");
    EXPECT_FALSE(bare.parentId);
    EXPECT_FALSE(bare.updatedAt);

    // A missing, a null and an empty id are treated alike, as there would be nothing to refer to
    // the file by.
    for (const char* bad : {R"({"name":"a"})", R"({"id":null})", R"({"id":""})"}) {
        try {
            read(bad);
            ADD_FAILURE() << bad;
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), "The server returned a file without an ID.");
        }
    }
    // A size sent as text is refused, unlike a lock of the wrong type, which is read as unlocked.
    EXPECT_THROW(read(R"({"id":"a","size":"12"})"), FormatError);
}

TEST(TeamDocumentVault, ManagedPathsStayInsideTheAccountFolder) {
    QTemporaryDir temp;
    const QString library = temp.filePath("Brelt/Library");
    // The address is trimmed and lower-cased before the folder is derived, so one account keeps
    // one folder however its address was typed. Team ids, checked below, keep their case.
    const QString mine = teamDocumentsOwnerRoot(library, " Ann@Example.com ");
    const QString theirs = teamDocumentsOwnerRoot(library, "bo@example.com");
    EXPECT_EQ(mine, teamDocumentsOwnerRoot(library, "ann@example.com"));
    EXPECT_TRUE(mine.startsWith(temp.filePath("Brelt/TeamDocuments/")));
    EXPECT_EQ(teamKey("Team-1"), teamKey("Team-1"));
    EXPECT_NE(teamKey("Team-1"), teamKey("team-1"));

    const auto write = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    };
    const QString inside = teamDocumentsRoot(mine, "t1") + "/team-file-1/a.txt";
    const QString other = teamDocumentsRoot(theirs, "t1") + "/team-file-1/a.txt";
    const QString outside = temp.filePath("elsewhere/secret.txt");
    // The files are really created because a path that does not exist is refused too. Without
    // them, the refusals for the other account and the outside folder would not prove anything
    // about location.
    write(inside);
    write(other);
    write(outside);
    EXPECT_TRUE(isManagedTeamDocumentPathUnder(inside, mine));
    EXPECT_FALSE(isManagedTeamDocumentPathUnder(other, mine));
    EXPECT_FALSE(isManagedTeamDocumentPathUnder(outside, mine));
    EXPECT_FALSE(isManagedTeamDocumentPathUnder(std::nullopt, mine));
    EXPECT_FALSE(isManagedTeamDocumentPathUnder(QString(), mine));
    EXPECT_FALSE(isManagedTeamDocumentPathUnder(inside + ".missing", mine));

    // A link inside the vault that leads out of it is never managed, nor a folder link.
    const QString fileLink = teamDocumentsRoot(mine, "t1") + "/team-file-2/link.txt";
    QDir().mkpath(QFileInfo(fileLink).absolutePath());
    // The first argument is the target and the second is the new link. The link's own path lies
    // inside the vault, so comparing path text would accept it; the check has to follow the link.
    ASSERT_TRUE(QFile::link(outside, fileLink));
    EXPECT_FALSE(isManagedTeamDocumentPathUnder(fileLink, mine));
    const QString folderLink = teamDocumentsRoot(mine, "t1") + "/team-file-3";
    ASSERT_TRUE(QFile::link(temp.filePath("elsewhere"), folderLink));
    EXPECT_FALSE(isManagedTeamDocumentPathUnder(folderLink + "/secret.txt", mine));
    // A dotted path that climbs out again.
    EXPECT_FALSE(isManagedTeamDocumentPathUnder(mine + "/../../elsewhere/secret.txt", mine));
}
