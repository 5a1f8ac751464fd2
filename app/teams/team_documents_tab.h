#pragma once

// The Documents tab of an open team and its document inspector: the table's rows, the folder
// shown, the filters, each entry's file actions by the user's rights, the upload with its
// progress row, and the inspector of the selected file. The commands run through the screen's
// runner; their questions reach the view as requests that it answers by id.

#include "shell/kit/row_model.h"
#include "state/change_areas.h"
#include "core/serial_queue.h"
#include "teams/team_document_commands.h"
#include "teams/team_document_upload.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class PellivaneState;
#include "teams/teams_screen_state.h"
struct TeamFile;
struct TeamSpace;

// Shows a file on the Documents tab whatever its filters and folder: the chat's file links.
void selectTeamDocument(TeamsScreenState* screen, const QString& fileId);

// What the inspector shows of the selected file; `shown` is false while no file is selected.
// It stays one object for the tab's life and tells its views only when a value changed.
class TeamDocumentDetails : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Documents tab makes its own.")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString id READ id NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QString badgeColour READ badgeColour NOTIFY changed)
    Q_PROPERTY(QString kindLine READ kindLine NOTIFY changed)
    Q_PROPERTY(QString sentence READ sentence NOTIFY changed)
    Q_PROPERTY(bool separateCopy READ separateCopy NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QString owner READ owner NOTIFY changed)
    Q_PROPERTY(QString ownerEmail READ ownerEmail NOTIFY changed)
    Q_PROPERTY(QString modified READ modified NOTIFY changed)
    Q_PROPERTY(QString storageLabel READ storageLabel NOTIFY changed)
    Q_PROPERTY(QString storage READ storage NOTIFY changed)
    Q_PROPERTY(QString activity READ activity NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    // The jobs that link the file, in the team's order; role: title.
    Q_PROPERTY(RowModel* linkedJobs READ linkedJobs CONSTANT)

public:
    struct Values {
        QString id, name, icon, badge, badgeColour, kindLine, sentence;
        bool separateCopy = false, locked = false;
        QString location, owner, ownerEmail, modified, storageLabel, storage, activity;
        bool busy = false;
        QString error;
        bool canEdit = false, canDelete = false;
        bool operator==(const Values&) const = default;
    };

    explicit TeamDocumentDetails(QObject* parent = nullptr) : QObject(parent), linkedJobs_({"title"}) {}

    // Shows a file (or, with nothing, none) and its linked jobs.
    void show(std::optional<Values> values, QList<RowModel::Row> linkedJobs = {});

    bool shown() const { return shown_; }
    QString id() const { return v_.id; }
    QString name() const { return v_.name; }
    QString icon() const { return v_.icon; }
    QString badge() const { return v_.badge; }
    QString badgeColour() const { return v_.badgeColour; }
    QString kindLine() const { return v_.kindLine; }
    QString sentence() const { return v_.sentence; }
    bool separateCopy() const { return v_.separateCopy; }
    bool locked() const { return v_.locked; }
    QString location() const { return v_.location; }
    QString owner() const { return v_.owner; }
    QString ownerEmail() const { return v_.ownerEmail; }
    QString modified() const { return v_.modified; }
    QString storageLabel() const { return v_.storageLabel; }
    QString storage() const { return v_.storage; }
    QString activity() const { return v_.activity; }
    bool busy() const { return v_.busy; }
    QString error() const { return v_.error; }
    bool canEdit() const { return v_.canEdit; }
    bool canDelete() const { return v_.canDelete; }
    RowModel* linkedJobs() { return &linkedJobs_; }

signals:
    void changed();

private:
    bool shown_ = false;
    Values v_;
    RowModel linkedJobs_;
};

class TeamDocumentsTabModel : public QObject, private TeamDocumentDialogs {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TeamsScreenState* screenState READ screenState WRITE setScreenState NOTIFY screenStateChanged)
    // The tab's item: a download's save dialog opens over its window.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    // Roles: name, isFolder, locked, location, owner, modified, size, kind, badge, badgeColour, icon.
    Q_PROPERTY(RowModel* rows READ rows CONSTANT)
    Q_PROPERTY(QStringList typeOptions READ typeOptions CONSTANT)
    Q_PROPERTY(bool filtersInUse READ filtersInUse NOTIFY changed)
    // The shown folder's name for the back link; "" at the top level.
    Q_PROPERTY(QString folderName READ folderName NOTIFY changed)
    Q_PROPERTY(bool canUpload READ canUpload NOTIFY changed)
    Q_PROPERTY(bool canManageFolders READ canManageFolders NOTIFY changed)
    Q_PROPERTY(QString unavailableReason READ unavailableReason NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY changed)
    Q_PROPERTY(QString uploadProgress READ uploadProgress NOTIFY changed)
    Q_PROPERTY(bool cancelRequested READ cancelRequested NOTIFY changed)
    // The selected file's inspector.
    Q_PROPERTY(TeamDocumentDetails* inspector READ inspector CONSTANT)

public:
    explicit TeamDocumentsTabModel(QObject* parent = nullptr);
    ~TeamDocumentsTabModel() override;

    TeamsScreenState* screenState() const { return screen_; }
    void setScreenState(TeamsScreenState* screen);
    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);
    RowModel* rows() { return &rows_; }
    QStringList typeOptions() const;
    bool filtersInUse() const;
    QString folderName() const { return folderName_; }
    bool canUpload() const { return canUpload_; }
    bool canManageFolders() const { return canManageFolders_; }
    QString unavailableReason() const { return unavailableReason_; }
    bool uploading() const { return upload_.uploading(); }
    bool showProgress() const;
    QString uploadProgress() const;
    bool cancelRequested() const { return upload_.cancelRequested(); }
    TeamDocumentDetails* inspector() { return &inspector_; }
    TeamDocumentCommands& commands() { return commands_; }
    TeamDocumentUpload& upload() { return upload_; }

    // A folder row opens the folder; a file row selects it.
    Q_INVOKABLE void tapRow(const QString& id);
    Q_INVOKABLE void selectDocument(const QString& id);
    Q_INVOKABLE void backToAll();
    Q_INVOKABLE void clearFilters();
    // The entry's "File actions" items: [{label, command}]; empty while a command runs on it.
    Q_INVOKABLE QVariantList menuItems(const QString& id) const;
    Q_INVOKABLE bool busy(const QString& id) const;
    Q_INVOKABLE void command(const QString& id, const QString& word);
    Q_INVOKABLE void uploadFiles();
    Q_INVOKABLE void cancelUpload() { upload_.requestCancel(); }
    Q_INVOKABLE void createFolder();
    // A linked job of the inspector opens on the Jobs tab.
    Q_INVOKABLE void inspectJob(const QString& jobId);

    // The view's answers to the requests below.
    Q_INVOKABLE void answer(int requestId, const QVariant& value);

signals:
    void screenStateChanged();
    void viewChanged();
    void changed();
    // The view opens the name dialog (answer: the trimmed text, or undefined), the chooser
    // (answer: the option's index, or undefined), the program question (answer: true or
    // false) and the preview (answer when closed).
    void inputRequested(int requestId, const QString& title, const QString& initial);
    void chooseRequested(int requestId, const QString& title, const QStringList& options);
    void programQuestionRequested(int requestId, const QString& question);
    void previewRequested(int requestId, const QVariantMap& item);
    // A transient message for the window's message bar (the upload's closing sentence).
    void message(const QString& text);

private:
    // TeamDocumentDialogs
    QCoro::Task<std::optional<QString>> input(QString title, QString initial) override;
    QCoro::Task<bool> confirm(QString title, QString text) override;
    QCoro::Task<std::optional<int>> choose(QString title, QStringList options) override;
    QCoro::Task<bool> confirmOpenProgram(QString question) override;
    QCoro::Task<void> preview(TeamFile entry, QString path) override;
    QCoro::Task<QVariant> ask(std::function<void(int)> emitRequest);

    void rebuild();
    PellivaneState* state() const;
    const TeamSpace* team() const;
    const TeamFile* entry(const QString& id) const;
    void showInspector(const TeamSpace& team, const TeamFile& file);
    QString openTeamId() const;

    QPointer<TeamsScreenState> screen_;
    QPointer<QQuickItem> view_;
    QMetaObject::Connection screenConnection_;
    QMetaObject::Connection stateConnection_;
    TeamDocumentCommands commands_;
    TeamDocumentUpload upload_;
    RowModel rows_;
    QSet<QString> listed_;
    QString folderName_;
    bool canUpload_ = false;
    bool canManageFolders_ = false;
    QString unavailableReason_;
    TeamDocumentDetails inspector_;
    int nextRequest_ = 1;
    QHash<int, std::shared_ptr<PendingResult<QVariant>>> requests_;
};
