#pragma once

// "Upload files" on a team's Documents tab: the chooser, then each chosen file added one
// after the other into the folder shown when the button was pressed, a progress line, a way
// to cancel the files not yet started, and one closing sentence.

#include "records/team_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <utility>
#include <optional>

class PellivaneState;

class TeamDocumentUpload : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // The team open on the screen (empty: none).
        std::function<QString()> openTeamId;
        // A file was saved: the screen selects it when it still shows that team and folder.
        std::function<void(const QString& teamId, const std::optional<QString>& folderId,
                           const TeamFile& file)>
            saved;
        // The closing sentence when nothing failed: a transient message. (With failures it is
        // kept for the error notice: takeNotice.)
        std::function<void(const QString& text)> message;
    };

    TeamDocumentUpload(PellivaneState* state, Hooks hooks, QObject* parent = nullptr);
    ~TeamDocumentUpload() override;

    void setState(PellivaneState* state) { state_ = state; }
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    bool uploading() const { return uploading_; }
    bool cancelRequested() const { return cancelRequested_; }
    // None while idle.
    std::optional<QString> progress() const { return progress_; }
    QString uploadTeamId() const { return uploadTeamId_; }

    // Runs the whole upload; a refusal before the first file throws the user's sentence.
    QCoro::Task<void> uploadFiles(std::optional<QString> folderId);
    // The last run's failure summary, for the screen's error notice; cleared by the reader.
    QString takeNotice() { return std::exchange(notice_, QString()); }
    // "Cancel remaining": the file being added finishes, no further one starts.
    void requestCancel();

signals:
    void changed();

private:
    QCoro::Task<void> runUpload(QString teamId, std::optional<QString> folderId, QString email);
    QString signedInKey() const;

    QPointer<PellivaneState> state_;
    Hooks hooks_;
    bool uploading_ = false;
    bool cancelRequested_ = false;
    std::optional<QString> progress_;
    QString uploadTeamId_;
    QString notice_;
    QSharedPointer<bool> alive_;
};
