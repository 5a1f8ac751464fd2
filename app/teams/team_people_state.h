#pragma once

// The People tab's changing state and its logic, for one open team: the search and the two
// filters, the listed members as rows, the join requests the owner may approve, the selected
// member with everything the member inspector shows, the row menu, the Manage access editor
// with its working values, and the member actions. The views lay these out; every action that
// can fail reports one sentence through `errorNotice` (the editor's save through
// `accessError`), and only while it is the latest action on the same team.

#include "records/team_records.h"
#include "shell/kit/row_model.h"
#include "shell/kit/state_follower.h"

#include <QCoro/QCoroTask>
#include <QPointer>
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

#include "teams/teams_screen_state.h"

// What the owner is told once a join request is approved.
QString joinApprovedSentence(const QString& name, const QString& teamName);

// Its fields (search, filters, selection, the access editor's values, the error notice) are
// the Teams page state's; this class reads and writes them there, so opening a team, the
// page's listener and its runner apply to them as to every other tab.
class TeamPeopleState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TeamsScreenState* screenState READ screenState WRITE setScreenState NOTIFY screenStateChanged)
    Q_PROPERTY(QString teamId READ teamId NOTIFY changed)
    Q_PROPERTY(QString teamName READ teamName NOTIFY changed)
    Q_PROPERTY(bool teamFound READ teamFound NOTIFY changed)
    Q_PROPERTY(QStringList roleFilters READ roleFilters CONSTANT)
    Q_PROPERTY(QStringList statusFilters READ statusFilters CONSTANT)
    Q_PROPERTY(RowModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool canInvite READ canInvite NOTIFY changed)
    Q_PROPERTY(QString inviteReason READ inviteReason NOTIFY changed)
    Q_PROPERTY(bool hasMembers READ hasMembers NOTIFY changed)
    Q_PROPERTY(QVariantList joinRequests READ joinRequests NOTIFY changed)
    Q_PROPERTY(QVariantMap inspector READ inspector NOTIFY changed)
    Q_PROPERTY(QVariantMap editor READ editor NOTIFY changed)
    Q_PROPERTY(bool savingMemberAccess READ savingMemberAccess NOTIFY changed)

public:
    explicit TeamPeopleState(QObject* parent = nullptr);

    TeamsScreenState* screenState() const { return screen_; }
    void setScreenState(TeamsScreenState* screen);
    QString teamId() const;
    QString teamName() const;
    bool teamFound() const { return team() != nullptr; }
    QStringList roleFilters() const;
    QStringList statusFilters() const;
    RowModel* rows() { return &rows_; }
    QString subtitle() const { return subtitle_; }
    bool canInvite() const { return canInvite_; }
    QString inviteReason() const { return inviteReason_; }
    bool hasMembers() const { return hasMembers_; }
    QVariantList joinRequests() const { return joinRequests_; }
    QVariantMap inspector() const { return inspector_; }
    QVariantMap editor() const { return editor_; }
    bool savingMemberAccess() const;

    // The listed members' e-mails in display order.
    QStringList listedEmails() const;

    Q_INVOKABLE void setMemberQuery(const QString& text);
    Q_INVOKABLE void setMemberRoleFilter(const QString& value);
    Q_INVOKABLE void setMemberStatusFilter(const QString& value);
    // Selects the member and opens the inspector (the overlay too, on narrow windows).
    Q_INVOKABLE void selectMember(const QString& email);
    // The inspector's close on this tab: the selection stays.
    Q_INVOKABLE void closeDetails();
    Q_INVOKABLE void clearFilters();
    // The row menu: [{value, label}] in menu order.
    Q_INVOKABLE QVariantList memberMenu(const QString& email) const;
    // Runs a row menu item or an inspector action by its value.
    Q_INVOKABLE void memberAction(const QString& value, const QString& email);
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

    // Member actions through the page's runner; removal asks for a confirmation first.
    Q_INVOKABLE void removeMember(const QString& email);
    QCoro::Task<void> removeMemberTask(QString email);
    Q_INVOKABLE void resendInvitation(const QString& email);
    Q_INVOKABLE void changeRole(const QString& email);
    Q_INVOKABLE void approveRequest(const QString& requestId);
    Q_INVOKABLE void invitePeople();
    // The member record for the profile and note dialogs; an empty map when gone.
    Q_INVOKABLE QVariantMap memberRecord(const QString& email) const;

    void rebuild() { recompute(Change::All); }

signals:
    void screenStateChanged();
    void changed();
    // The editor saved: the shell shows "Member access saved.".
    void accessSaved(const QString& message);
    // The view opens the invitation dialog, or the note thread with a member.
    void inviteRequested(const QString& teamId);
    void messageRequested(const QVariantMap& member);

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

    // What the rows were last made from; a change of the page state that leaves it alone
    // keeps the rows.
    struct RowsKey {
        const TeamSpace* team = nullptr;
        int revision = -1;
        qsizetype listed = -1;
        QString query, role, status, selected;
        bool operator==(const RowsKey&) const = default;
    };
    RowsKey rowsKey_;

    QPointer<TeamsScreenState> screen_;
    QMetaObject::Connection screenConnection_;
    bool recomputing_ = false;

    RowModel rows_;
    QString subtitle_;
    bool canInvite_ = false;
    QString inviteReason_;
    bool hasMembers_ = false;
    QVariantList joinRequests_;
    QVariantMap inspector_;
    QVariantMap editor_;
};
