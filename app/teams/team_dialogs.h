#pragma once

// Opens the team dialogs over the window of any screen: starting a team, joining or asking
// to join one, and inviting someone into one. The confirmations they leave behind go to the
// shell's message bar through `notice`.

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class PellivaneState;

class TeamDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Each returns the dialog (null when none was shown); its `finished` fires once it closed.
    Q_INVOKABLE QObject* showCreateTeam(QQuickItem* context, PellivaneState* state);
    Q_INVOKABLE QObject* showJoinTeam(QQuickItem* context, PellivaneState* state);
    // No dialog when the user may not invite people into the team.
    Q_INVOKABLE QObject* showInviteMember(QQuickItem* context, PellivaneState* state, const QString& teamId);

    // The team job editor for the team; its `finished` gives the new job's id, or nothing.
    Q_INVOKABLE QObject* showTeamJobEditor(QQuickItem* context, PellivaneState* state, const QString& teamId);

    // The create dialog's action: a blank name does nothing.
    Q_INVOKABLE void createTeam(PellivaneState* state, const QString& name, const QString& description);

signals:
    // A transient message for the shell's message bar, shown for `milliseconds`.
    void notice(const QString& text, int milliseconds);
};
