#pragma once

// The commands on one team document entry (open, preview, download, rename, move, protect,
// delete), the New folder action, and the local copy of a team file that open, preview and
// download need. At most one command runs per entry; callers that need the same file at the
// same time share one read. A file is copied into a new owner-only folder "brelt-preview-…"
// in the temporary folder, written off the UI thread and left in place after use; a local
// team's vault file that the user may edit is used in place instead.

#include "records/team_records.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class PellivaneState;

// The questions a command asks; the Documents tab answers them with its dialogs, tests with a
// stand-in.
class TeamDocumentDialogs {
public:
    virtual ~TeamDocumentDialogs() = default;
    // The one-line name dialog: the trimmed text, or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> input(QString title, QString initial) = 0;
    // The screen's Cancel / Confirm question.
    virtual QCoro::Task<bool> confirm(QString title, QString text) = 0;
    // A simple chooser: the chosen option's index, or none for Cancel.
    virtual QCoro::Task<std::optional<int>> choose(QString title, QStringList options) = 0;
    // The question before a file that would run as a program is opened.
    virtual QCoro::Task<bool> confirmOpenProgram(QString question) = 0;
    // The preview dialog of a materialised file.
    virtual QCoro::Task<void> preview(TeamFile entry, QString path) = 0;
};

class TeamDocumentCommands : public QObject {
    Q_OBJECT

public:
    // `openTeamId` gives the team open on the screen (empty: none).
    TeamDocumentCommands(PellivaneState* state, TeamDocumentDialogs* dialogs,
                         std::function<QString()> openTeamId, QObject* parent = nullptr);
    ~TeamDocumentCommands() override;

    void setState(PellivaneState* state) { state_ = state; }
    // The item whose window a download's save dialog opens over.
    void setContext(QQuickItem* context) { context_ = context; }

    static QString fileKey(const QString& teamId, const QString& fileId) { return teamId + u'/' + fileId; }

    // Runs one command word on the entry; a refusal throws the user's sentence. Does nothing
    // while another command on the same entry runs.
    QCoro::Task<void> command(TeamFile entry, QString word);
    // The New folder action in the folder shown when it was pressed.
    QCoro::Task<void> createFolder(std::optional<QString> folderId);
    // Materialises the entry; a failure is recorded, never thrown.
    QCoro::Task<void> loadFile(TeamFile entry);

    bool busy(const QString& key) const { return commands_.contains(key); }
    bool loading(const QString& key) const { return loadingFiles_.contains(key); }
    QString fileError(const QString& key) const { return fileErrors_.value(key); }
    QString filePath(const QString& key) const { return filePaths_.value(key); }
    // A notice set by a command that finished but could not record everything (the download
    // history); cleared by the reader.
    QString takeNotice();

    // The message of a failure as the Teams screen shows it.
    static QString cleanError(std::exception_ptr error);

signals:
    // A command, a load or a notice changed what the tab shows.
    void changed();

private:
    struct Load;
    QCoro::Task<void> loadFileOnce(TeamFile entry, QString teamId, QString key);
    QCoro::Task<void> runCommand(TeamFile entry, QString word, QString teamId, QString email);
    QCoro::Task<void> moveEntry(TeamFile entry, QString teamId);
    bool stillHere(const QString& teamId, const QString& email) const;
    QString signedInKey() const;
    const TeamSpace* team(const QString& teamId) const;

    QPointer<PellivaneState> state_;
    QPointer<QQuickItem> context_;
    TeamDocumentDialogs* dialogs_;
    std::function<QString()> openTeamId_;
    QSet<QString> commands_;
    QHash<QString, QSharedPointer<Load>> fileLoads_;
    QSet<QString> loadingFiles_;
    QHash<QString, QString> fileErrors_;
    QHash<QString, QString> filePaths_;
    QString notice_;
    // Cleared on destruction so waits that resume afterwards see the screen gone.
    QSharedPointer<bool> alive_;
};
