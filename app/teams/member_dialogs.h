#pragma once

// The member profile and the private note thread, shown over any screen for one person
// met through teams. A member reaches them as a map {id, name, email, role, status}.

#include "records/team_records.h"

#include <QObject>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PellivaneState;

class MemberDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Each returns the dialog (null when none was shown); its `finished` fires once it closed.
    Q_INVOKABLE QObject* showContactProfile(QQuickItem* context, PellivaneState* state,
                                            const QVariantMap& member);
    Q_INVOKABLE QObject* showDirectMessage(QQuickItem* context, PellivaneState* state,
                                           const QVariantMap& member);
    // The profile of the person with this address (a search result): the first team member
    // with it, else a contact with it; nothing when neither is known.
    Q_INVOKABLE QObject* showContactProfileFor(QQuickItem* context, PellivaneState* state,
                                               const QString& email);

    // The names of the teams, in order, that list a member with exactly this address.
    Q_INVOKABLE QStringList sharedTeams(PellivaneState* state, const QString& email) const;
    // "Private contact profile · visible because you share 2 teams."
    Q_INVOKABLE QString sharedLine(int count) const;
    // The note thread under the member's id, oldest first: [{id, body, sender, time, mine}].
    Q_INVOKABLE QVariantList noteThread(PellivaneState* state, const QString& memberId) const;
    // Sends a note; false for blank text.
    Q_INVOKABLE bool sendNote(PellivaneState* state, const QVariantMap& member, const QString& text);
    // "Message " and the first word of the name, then "…".
    Q_INVOKABLE QString composerHint(const QString& name) const;

    static TeamMember memberFrom(const QVariantMap& map);
    static QVariantMap mapOf(const TeamMember& member);
    static std::optional<TeamMember> personWithEmail(const PellivaneState& state, const QString& email);
};
