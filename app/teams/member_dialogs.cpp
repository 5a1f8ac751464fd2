/*
 * Opens the profile and note dialogs for a person and supplies the lists and texts around them.
 * People cross to and from QML as flat maps of five strings, which mapOf and memberFrom convert,
 * so a member's permissions do not make the trip. A lookup by address finds the person first and
 * then opens the profile as a direct call would. No state is kept here: the workspace state comes
 * in with the call, and a null pointer to it yields null, false or an empty list.
 */
#include "teams/member_dialogs.h"

#include "records/account_key.h"
#include "shell/kit/label_helpers.h"
#include "shell/kit/workspace_motion.h"
#include "state/app_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>

// A key absent from the map becomes an empty string, and the permissions stay at the defaults of a
// new TeamMember.
TeamMember MemberDialogs::memberFrom(const QVariantMap& map) {
    TeamMember member;
    member.id = map.value(QStringLiteral("id")).toString();
    member.name = map.value(QStringLiteral("name")).toString();
    member.email = map.value(QStringLiteral("email")).toString();
    member.role = map.value(QStringLiteral("role")).toString();
    member.status = map.value(QStringLiteral("status")).toString();
    return member;
}

QVariantMap MemberDialogs::mapOf(const TeamMember& member) {
    return {{QStringLiteral("id"), member.id},
            {QStringLiteral("name"), member.name},
            {QStringLiteral("email"), member.email},
            {QStringLiteral("role"), member.role},
            {QStringLiteral("status"), member.status}};
}

std::optional<TeamMember> MemberDialogs::personWithEmail(const PellivaneState& state, const QString& email) {
    const QString wanted = accountKey(email);
    // A blank address stops here, since it would otherwise match the first member or contact
    // stored without one.
    if (wanted.isEmpty()) return std::nullopt;
    for (const TeamSpace& team : state.teams())
        for (const TeamMember& member : team.members)
            if (accountKey(member.email) == wanted) return member;
    // Contacts come second, so someone who is both is returned as the team record, with the role
    // and status from that team.
    for (const ContactChannel& contact : state.contactsState().contacts())
        if (accountKey(contact.peerEmail) == wanted) return ContactsState::contactMember(contact);
    return std::nullopt;
}

QObject* MemberDialogs::showContactProfile(QQuickItem* context, PellivaneState* state,
                                           const QVariantMap& member) {
    if (!state) return nullptr;
    return openWorkspaceDialog(
        "MemberProfileDialog.qml", context,
        {{QStringLiteral("state"), QVariant::fromValue(state)}, {QStringLiteral("member"), member}});
}

QObject* MemberDialogs::showDirectMessage(QQuickItem* context, PellivaneState* state,
                                          const QVariantMap& member) {
    if (!state) return nullptr;
    return openWorkspaceDialog(
        "MemberNotesDialog.qml", context,
        {{QStringLiteral("state"), QVariant::fromValue(state)}, {QStringLiteral("member"), member}});
}

QObject* MemberDialogs::showContactProfileFor(QQuickItem* context, PellivaneState* state,
                                              const QString& email) {
    if (!state) return nullptr;
    const auto person = personWithEmail(*state, email);
    if (!person) return nullptr;
    return showContactProfile(context, state, mapOf(*person));
}

QStringList MemberDialogs::sharedTeams(PellivaneState* state, const QString& email) const {
    QStringList names;
    if (!state) return names;
    for (const TeamSpace& team : state->teams())
        for (const TeamMember& member : team.members)
            if (member.email == email) {
                names << team.name;
                // One match is enough: a team that lists the address twice still adds its name
                // once, which keeps a count taken from this list right.
                break;
            }
    return names;
}

QString MemberDialogs::sharedLine(int count) const {
    return QStringLiteral("Private contact profile · visible because you share ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" team.") : QStringLiteral(" teams."));
}

QVariantList MemberDialogs::noteThread(PellivaneState* state, const QString& memberId) const {
    QVariantList thread;
    if (!state) return thread;
    // Whether a note is "mine" is worked out against the current profile on each call, and its
    // time is converted to the local zone before it is labelled.
    for (const TeamMessage& note : state->contactsState().directMessages().value(memberId))
        thread << QVariantMap{{QStringLiteral("id"), note.id},
                              {QStringLiteral("body"), note.body},
                              {QStringLiteral("sender"), note.sender},
                              {QStringLiteral("time"), timeLabel(note.sentAt.toLocal().toQDateTime())},
                              {QStringLiteral("mine"), note.isFrom(state->profile())}};
    return thread;
}

bool MemberDialogs::sendNote(PellivaneState* state, const QVariantMap& member, const QString& text) {
    // Trimming serves the blank test alone; the note is passed on with its outer spaces intact.
    if (!state || text.trimmed().isEmpty()) return false;
    state->contactsState().sendDirectMessage(memberFrom(member), text);
    return true;
}

QString MemberDialogs::composerHint(const QString& name) const {
    // "Ada Lovelace" has its space at 3 and gives "Message Ada…"; a name without a space is used
    // whole.
    const qsizetype space = name.indexOf(u' ');
    return QStringLiteral("Message ") + (space < 0 ? name : name.left(space)) + QStringLiteral("…");
}
