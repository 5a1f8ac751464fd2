/*
 * Works out what a team's chat shows and allows, from the records passed in. Message bodies carry
 * references as bracketed text, which one group of functions writes and another reads, strips or
 * replaces, so both must keep the same format. E-mails are compared through accountKey when
 * deciding who takes part or manages. PendingMessage is the only type here that keeps state
 * between calls; sendKey supplies the key it compares.
 */
#include "teams/team_chat_rules.h"

#include "records/account_key.h"
#include "records/record_ids.h"
#include "teams/team_access_policy.h"
#include "records/white_space.h"

#include <algorithm>

namespace team_chat {

namespace {

// Matches both kinds for removal or replacement. Its group captures the kind, not the id, so
// readReferences needs its own patterns. An empty id does not match: "[file:]" stays as plain
// text.
const QRegularExpression& referencePattern() {
    static const QRegularExpression pattern(QStringLiteral("\\[(job|file):[^\\]]+\\]"));
    return pattern;
}

QStringList idsOf(const QString& body, const QRegularExpression& pattern) {
    QStringList ids;
    for (auto it = pattern.globalMatch(body); it.hasNext();) ids.append(it.next().captured(1));
    return ids;
}

}  // namespace

TeamChannel generalChannel() {
    TeamChannel general;
    general.id = kGeneralId;
    general.name = QStringLiteral("General");
    return general;
}

// The id must not contain "]", because reading stops at the first one.
QString fileReference(const QString& fileId) { return QStringLiteral(" [file:") + fileId + u']'; }
QString jobReference(const QString& jobId) { return QStringLiteral(" [job:") + jobId + u']'; }
QString mention(const QString& memberName) { return QStringLiteral(" @") + memberName + u' '; }

References readReferences(const QString& body) {
    // Most messages carry no reference at all.
    if (!body.contains(u'[')) return {};
    static const QRegularExpression files(QStringLiteral("\\[file:([^\\]]+)\\]"));
    static const QRegularExpression jobs(QStringLiteral("\\[job:([^\\]]+)\\]"));
    // "See [file:f1] and [job:j2]" gives the file id f1 and the job id j2; repeated references are
    // kept.
    return References{idsOf(body, files), idsOf(body, jobs)};
}

QString shownText(const QString& body) {
    if (!body.contains(u'[')) return body.trimmed();
    // Removal works in place, hence the copy. Only the ends are trimmed, so spaces on both sides
    // of a removed reference remain.
    return QString(body).remove(referencePattern()).trimmed();
}

QString previewLine(const TeamMessage& message) {
    // A blank sender yields an empty word, and the line then starts with ": ". Otherwise "Ana
    // Diaz" with "See [file:f1]" gives "Ana: See Attachment".
    const QString firstWord = whiteSpaceWords(message.sender).value(0);
    return firstWord + QStringLiteral(": ") +
           QString(message.body).replace(referencePattern(), QStringLiteral("Attachment"));
}

QList<TeamChannel> visibleChannels(const TeamSpace& team, const QString& email) {
    // General is built here, so a stored entry with its id is skipped below to avoid listing it
    // twice.
    QList<TeamChannel> channels{generalChannel()};
    for (const TeamChannel& channel : team.channels)
        if (channel.id != kGeneralId && channel.visibleTo(email, team.ownerEmail)) channels.append(channel);
    return channels;
}

QList<TeamMember> conversationMembers(const TeamSpace& team, const TeamChannel& channel) {
    const QString owner = accountKey(team.ownerEmail);
    QSet<QString> listed;
    for (const QString& email : channel.memberEmails) listed.insert(accountKey(email));
    QList<TeamMember> members;
    for (const TeamMember& member : team.members) {
        // This comes before the privacy test, so even the owner's entry is left out when it is not
        // active.
        if (!TeamAccessPolicy::active(member)) continue;
        const QString email = accountKey(member.email);
        if (!channel.isPrivate || email == owner || listed.contains(email)) members.append(member);
    }
    return members;
}

bool canManageConversation(const TeamSpace& team, const TeamChannel& channel, const QString& email) {
    if (channel.id == kGeneralId) return false;
    const QString me = accountKey(email);
    // Without the empty check, a user with no e-mail would match a conversation that records no
    // creator.
    if (!me.isEmpty() && me == accountKey(channel.createdByEmail)) return true;
    return TeamAccessPolicy::owner(team, email);
}

QSet<QString> eligibleParticipants(const TeamSpace& team) {
    // The owner is added first and so counts even without an entry in the member list.
    QSet<QString> eligible{accountKey(team.ownerEmail)};
    for (const TeamMember& member : team.members)
        if (member.status.toLower() != u"invited") eligible.insert(accountKey(member.email));
    return eligible;
}

// The values are positions, so they hold only while team.messages stays unchanged. The strict
// comparison keeps the earlier of two equals: times 5, 9, 9 give index 1.
QHash<QString, qsizetype> latestMessages(const TeamSpace& team) {
    QHash<QString, qsizetype> latest;
    for (qsizetype i = 0; i < team.messages.size(); ++i) {
        const TeamMessage& message = team.messages[i];
        auto found = latest.find(message.channelId);
        if (found == latest.end())
            latest.insert(message.channelId, i);
        else if (team.messages[*found].sentAt.microsecondsSinceEpoch() <
                 message.sentAt.microsecondsSinceEpoch())
            *found = i;
    }
    return latest;
}

QList<TeamMessage> threadMessages(const TeamSpace& team, const QString& channelId, const QString& query) {
    const QString wanted = query.toLower();
    QList<TeamMessage> thread;
    for (const TeamMessage& message : team.messages) {
        if (message.channelId != channelId) continue;
        // Body and sender are searched as one text, so a query can also match across the space
        // between them.
        if (!wanted.isEmpty() && !(message.body + u' ' + message.sender).toLower().contains(wanted)) continue;
        thread.append(message);
    }
    // The stable sort keeps messages with equal times in their stored order.
    std::stable_sort(thread.begin(), thread.end(), [](const TeamMessage& a, const TeamMessage& b) {
        return a.sentAt.microsecondsSinceEpoch() < b.sentAt.microsecondsSinceEpoch();
    });
    return thread;
}

QString sendKey(const QString& teamId, const QString& channelId, const std::optional<QString>& replyTo,
                const QString& text) {
    // A reply target is marked so that no id can look like "no target".
    const QString target = replyTo ? QStringLiteral("reply:") + *replyTo : QStringLiteral("none");
    return teamId + u'/' + channelId + u'/' + target + u'/' + text.trimmed();
}

QString PendingMessage::idFor(const QString& key) {
    // Only the last key is remembered: changing the text and then changing it back yields a new
    // id, not the first one.
    if (!id_ || key_ != key) {
        id_ = makeId(u"message");
        key_ = key;
    }
    return *id_;
}

// After this even an unchanged key gets a new id, so the same text can go out again as a separate
// message.
void PendingMessage::clear() {
    id_.reset();
    key_.reset();
}

std::optional<QString> conversationInputError(const QString& name, bool isPrivate,
                                              const QStringList& selectedEmails) {
    if (name.trimmed().isEmpty()) return QStringLiteral("Enter a conversation name.");
    // Only a private conversation needs a selection; a team-wide one passes with an empty list.
    if (isPrivate && selectedEmails.isEmpty()) return QStringLiteral("Select at least one participant.");
    return std::nullopt;
}

QStringList initialParticipants(const TeamSpace& team, const std::optional<TeamChannel>& channel,
                                const QString& userEmail) {
    const QSet<QString> eligible = eligibleParticipants(team);
    QStringList selected;
    const auto add = [&selected](const QString& email) {
        if (!selected.contains(email)) selected.append(email);
    };
    if (channel)
        for (const QString& email : channel->memberEmails)
            if (eligible.contains(accountKey(email))) add(accountKey(email));
    // The user is added without the eligibility test, and add skips an entry already present:
    // participants ana and bo with user ana stay ana, bo. Without a channel the user is the only
    // entry.
    add(accountKey(userEmail));
    return selected;
}

bool participantsEligible(const TeamSpace& team, const QStringList& selectedEmails) {
    // The set is built from the team passed in, so a current record must be given to catch members
    // who have left since the selection was made. An empty selection passes;
    // conversationInputError is what rejects it.
    const QSet<QString> eligible = eligibleParticipants(team);
    return std::all_of(selectedEmails.begin(), selectedEmails.end(),
                       [&](const QString& email) { return eligible.contains(accountKey(email)); });
}

}  // namespace team_chat
