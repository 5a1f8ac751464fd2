/*
 * Opens each team dialog from its QML file and, for joining and inviting, turns the dialog's
 * result into a `notice` once it arrives. Those two remember the signed-in email at opening and
 * stay silent if it differs at the end, so a message does not reach another account. The create
 * and job editor dialogs get no result handler here; creation comes back through createTeam.
 */
#include "teams/team_dialogs.h"

#include "shell/kit/workspace_motion.h"
#include "state/app_state.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/teams_state.h"

#include "shell/kit/dialog_result.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>

#include <functional>

namespace {

// Gives an empty string for a null state, so a state destroyed while a dialog was open no longer
// matches a remembered email.
QString normalEmail(const PellivaneState* state) {
    return state ? TeamAccessPolicy::email(state->profile().email) : QString();
}

}  // namespace

QObject* TeamDialogs::showCreateTeam(QQuickItem* context, PellivaneState* state) {
    return openWorkspaceDialog("CreateTeamDialog.qml", context,
                               {{QStringLiteral("state"), QVariant::fromValue(state)}});
}

void TeamDialogs::createTeam(PellivaneState* state, const QString& name, const QString& description) {
    // Trimming serves only this test; the name is passed on as typed.
    if (!state || name.trimmed().isEmpty()) return;
    state->teamsState().createTeam(name, description);
}

QObject* TeamDialogs::showJoinTeam(QQuickItem* context, PellivaneState* state) {
    const QString noted = normalEmail(state);
    QObject* dialog = openWorkspaceDialog("TeamJoinRequestDialog.qml", context,
                                          {{QStringLiteral("state"), QVariant::fromValue(state)}});
    if (!dialog) return nullptr;
    // The dialog can outlast this object, the screen and the state, so the callback holds guarded
    // pointers that turn null instead of dangling.
    QPointer<TeamDialogs> self(this);
    QPointer<QQuickItem> view(context);
    QPointer<PellivaneState> guarded(state);
    new DialogResult(dialog, [self, view, guarded, noted](const QVariant& result) {
        const QVariantMap outcome = result.toMap();
        // An empty map means the dialog closed without an outcome. A hidden view counts as gone,
        // as the user has moved to another screen.
        if (!self || !view || !view->isVisible() || outcome.isEmpty() || normalEmail(guarded) != noted)
            return;
        // `joined` separates direct entry from a request that still waits for an answer; only the
        // request's message uses `name`.
        if (outcome.value(QStringLiteral("joined")).toBool())
            emit self->notice(QStringLiteral("Team joined."), 4000);
        else
            emit self->notice(QStringLiteral("Join request sent to ") +
                                  outcome.value(QStringLiteral("name")).toString() + u'.',
                              4000);
    });
    return dialog;
}

QObject* TeamDialogs::showInviteMember(QQuickItem* context, PellivaneState* state, const QString& teamId) {
    if (!state) return nullptr;
    const TeamSpace* team = state->teamsState().findTeam(teamId);
    // Checked before anything opens, so an unknown team and a missing right both give null.
    if (!team || !state->teamsState().access().canInviteTeamPeople(*team)) return nullptr;
    const QString noted = normalEmail(state);
    QObject* dialog = openWorkspaceDialog(
        "TeamMemberInviteDialog.qml", context,
        {{QStringLiteral("state"), QVariant::fromValue(state)}, {QStringLiteral("teamId"), teamId}});
    if (!dialog) return nullptr;
    QPointer<TeamDialogs> self(this);
    QPointer<QQuickItem> view(context);
    QPointer<PellivaneState> guarded(state);
    new DialogResult(dialog, [self, view, guarded, noted](const QVariant& result) {
        // Anything but a true result, such as a dismissed dialog, leaves no message.
        if (!self || !view || !view->isVisible() || result.toBool() != true || normalEmail(guarded) != noted)
            return;
        emit self->notice(QStringLiteral("Team invitation sent."), 4000);
    });
    return dialog;
}

QObject* TeamDialogs::showTeamJobEditor(QQuickItem* context, PellivaneState* state, const QString& teamId) {
    return openWorkspaceDialog(
        "TeamJobEditorDialog.qml", context,
        {{QStringLiteral("state"), QVariant::fromValue(state)}, {QStringLiteral("teamId"), teamId}});
}
