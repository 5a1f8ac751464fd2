#pragma once

// The People tab's changing state and its logic, for one open team: the search and the two
// filters, the listed members as rows, the join requests the owner may approve, the selected
// member with everything the member inspector shows, the row menu, the Manage access editor
// with its working values, and the member actions. The views lay these out; every action that
// can fail reports one sentence through `errorNotice` (the editor's save through
// `accessError`), and only while it is the latest action on the same team.

#include "records/team_records.h"
#include "shell/kit/row_model.h"
#include "shell/page_models.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace rows {
enum TeamPeopleRow {
    PersonName = RowModel::FirstRole,
    PersonEmail,
    PersonEmailLabel,
    PersonAvatarKey,
    PersonRole,
    PersonStatus,
    PersonWork,
    PersonSelected
};
}  // namespace rows

class TeamPeopleState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString teamId READ teamId WRITE setTeamId NOTIFY changed)
    Q_PROPERTY(QString teamName READ teamName NOTIFY changed)
    Q_PROPERTY(bool teamFound READ teamFound NOTIFY changed)
    Q_PROPERTY(QString memberQuery READ memberQuery WRITE setMemberQuery NOTIFY changed)
    Q_PROPERTY(QString memberRoleFilter READ memberRoleFilter WRITE setMemberRoleFilter NOTIFY changed)
    Q_PROPERTY(QString memberStatusFilter READ memberStatusFilter WRITE setMemberStatusFilter NOTIFY changed)
    Q_PROPERTY(QStringList roleFilters READ roleFilters CONSTANT)
    Q_PROPERTY(QStringList statusFilters READ statusFilters CONSTANT)
    Q_PROPERTY(QString selectedMemberEmail READ selectedMemberEmail NOTIFY changed)
    Q_PROPERTY(bool memberDetailsOpen READ memberDetailsOpen NOTIFY changed)
    Q_PROPERTY(RowModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool canInvite READ canInvite NOTIFY changed)
    Q_PROPERTY(QString inviteReason READ inviteReason NOTIFY changed)
    Q_PROPERTY(QString connectionNotice READ connectionNotice NOTIFY changed)
    Q_PROPERTY(bool hasMembers READ hasMembers NOTIFY changed)
    Q_PROPERTY(QVariantList joinRequests READ joinRequests NOTIFY changed)
    Q_PROPERTY(QVariantMap inspector READ inspector NOTIFY changed)
    Q_PROPERTY(QVariantMap editor READ editor NOTIFY changed)
    Q_PROPERTY(bool savingMemberAccess READ savingMemberAccess NOTIFY changed)
    Q_PROPERTY(QString accessError READ accessError NOTIFY changed)
    Q_PROPERTY(QString errorNotice READ errorNotice NOTIFY changed)

public:
    explicit TeamPeopleState(QObject* parent = nullptr);

    QString teamId() const { return teamId_; }
    // A different team starts with its first member selected and the inspector open.
    void setTeamId(const QString& id);
    QString teamName() const;
    bool teamFound() const { return team() != nullptr; }
    QString memberQuery() const { return memberQuery_; }
    void setMemberQuery(const QString& text);
    QString memberRoleFilter() const { return memberRoleFilter_; }
    void setMemberRoleFilter(const QString& value);
    QString memberStatusFilter() const { return memberStatusFilter_; }
    void setMemberStatusFilter(const QString& value);
    QStringList roleFilters() const;
    QStringList statusFilters() const;
    QString selectedMemberEmail() const { return selectedMemberEmail_.value_or(QString()); }
    bool memberDetailsOpen() const { return memberDetailsOpen_; }
    RowModel* rows() { return &rows_; }
    QString subtitle() const { return subtitle_; }
    bool canInvite() const { return canInvite_; }
    QString inviteReason() const { return inviteReason_; }
    QString connectionNotice() const { return connectionNotice_; }
    bool hasMembers() const { return hasMembers_; }
    QVariantList joinRequests() const { return joinRequests_; }
    QVariantMap inspector() const { return inspector_; }
    QVariantMap editor() const { return editor_; }
    bool savingMemberAccess() const { return savingMemberAccess_; }
    QString accessError() const { return accessError_.value_or(QString()); }
    QString errorNotice() const { return errorNotice_.value_or(QString()); }

    // The listed members' e-mails in display order.
    QStringList listedEmails() const;

    Q_INVOKABLE void selectMember(const QString& email);
    // The inspector's close on this tab: the selection stays.
    Q_INVOKABLE void closeDetails();
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void dismissError();
    // The row menu: [{value, label}] in menu order.
    Q_INVOKABLE QVariantList memberMenu(const QString& email) const;
    Q_INVOKABLE QString displayName(const QString& email) const;

    // The access editor.
    Q_INVOKABLE void manageAccess(const QString& email);
    Q_INVOKABLE void setAccessRole(const QString& role);
    Q_INVOKABLE void setAccessRight(const QString& name, bool value);
    Q_INVOKABLE void useRoleDefaults();
    Q_INVOKABLE void cancelAccess();
    // The editor frame's close: ignored while saving; cancels, then closes the inspector.
    Q_INVOKABLE void closeAccessEditor();
    Q_INVOKABLE void saveAccess();
    QCoro::Task<void> saveMemberAccess(QString email);

    // Member actions; a failure shows in `errorNotice`. Removal is confirmed by the view first.
    Q_INVOKABLE bool canRemove(const QString& email) const;
    Q_INVOKABLE void removeMember(const QString& email);
    Q_INVOKABLE void resendInvitation(const QString& email);
    Q_INVOKABLE void changeRole(const QString& email);
    Q_INVOKABLE void approveRequest(const QString& requestId);
    // The member record for the profile and note dialogs; empty map when gone.
    Q_INVOKABLE QVariantMap memberRecord(const QString& email) const;

    // Runs an action: its failure shows only while it is the latest action and the same team
    // is still open. Never fails itself.
    void run(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> runAndWait(std::function<QCoro::Task<void>()> action);
    void rebuild() { recompute(Change::All); }

signals:
    void changed();
    // Something was selected to inspect: the narrow layout shows its overlay.
    void inspectRequested();
    // The editor saved: the shell shows "Member access saved.".
    void accessSaved(const QString& message);

protected:
    void recompute(Change::Areas changed) override;

private:
    const TeamSpace* team() const;
    std::optional<TeamMember> memberByEmail(const QString& email) const;
    bool editingAccess(const TeamMember& member) const;
    std::optional<QString> networkReason(const TeamSpace& team) const;
    std::optional<QString> writeReason(const TeamSpace& team) const;
    QVariantMap buildInspector(const TeamSpace& team, const QList<TeamMember>& listed);
    QVariantMap buildEditor(const TeamSpace& team, const TeamMember& member) const;
    void setError(std::optional<QString> message);

    QString teamId_;
    QString memberQuery_;
    QString memberRoleFilter_;
    QString memberStatusFilter_;
    std::optional<QString> selectedMemberEmail_;
    bool memberDetailsOpen_ = true;
    std::optional<QString> accessTeamId_;
    std::optional<QString> accessMemberEmail_;
    std::optional<QString> accessError_;
    QString accessRole_ = QStringLiteral("member");
    QString accessBaseRole_ = QStringLiteral("member");
    TeamPermissions accessPermissions_;
    TeamPermissions accessBasePermissions_;
    bool savingMemberAccess_ = false;
    std::optional<QString> errorNotice_;
    int actionGeneration_ = 0;

    RowModel rows_;
    QString subtitle_;
    bool canInvite_ = false;
    QString inviteReason_;
    QString connectionNotice_;
    bool hasMembers_ = false;
    QVariantList joinRequests_;
    QVariantMap inspector_;
    QVariantMap editor_;
};
