#pragma once

// The rules of a team's chat that do not depend on a screen: which conversations and members
// the user sees, the file and job references a message body carries, the conversation list's
// latest message and preview, the thread of one conversation, the send key that keeps one
// message id across retries, and the checks of the conversation editor.

#include "records/team_records.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace team_chat {

inline const QString kGeneralId = QStringLiteral("general");

// The built-in conversation every team has; never stored.
TeamChannel generalChannel();

// References written into a message body: " [file:ID]" and " [job:ID]".
QString fileReference(const QString& fileId);
QString jobReference(const QString& jobId);
QString mention(const QString& memberName);

struct References {
    QStringList fileIds;
    QStringList jobIds;
};
// In the order they appear.
References readReferences(const QString& body);
// The body without its references, trimmed: the text a message shows.
QString shownText(const QString& body);
// The conversation list's line for a message: the first word of the trimmed sender, ": " and the
// body with each reference replaced by "Attachment".
QString previewLine(const TeamMessage& message);

// General, then the stored conversations the e-mail may see, in stored order.
QList<TeamChannel> visibleChannels(const TeamSpace& team, const QString& email);
// The active team members who take part: all of them in a team-wide conversation; the owner and
// the listed ones in a private one.
QList<TeamMember> conversationMembers(const TeamSpace& team, const TeamChannel& channel);
// Never General; otherwise the conversation's creator or the team owner.
bool canManageConversation(const TeamSpace& team, const TeamChannel& channel, const QString& email);
// The owner and every member not "invited", normalised.
QSet<QString> eligibleParticipants(const TeamSpace& team);

// For each conversation id, the index in `team.messages` of its latest message (the earlier in
// the list of two sent at the same time), found in one pass.
QHash<QString, qsizetype> latestMessages(const TeamSpace& team);

// The messages of one conversation, matching the query (body + " " + sender, case-insensitive)
// when it is not blank, oldest first.
QList<TeamMessage> threadMessages(const TeamSpace& team, const QString& channelId, const QString& query);

// Team, conversation, reply target (an absent one differs from every id) and trimmed text.
QString sendKey(const QString& teamId, const QString& channelId, const std::optional<QString>& replyTo,
                const QString& text);

// Keeps one message id for every retry of the same message.
class PendingMessage {
public:
    // The id to send under `key`: the pending one while the key is unchanged, else a new one.
    QString idFor(const QString& key);
    void clear();
    const std::optional<QString>& id() const { return id_; }

private:
    std::optional<QString> id_;
    std::optional<QString> key_;
};

// The conversation editor's check of its input, before anything is sent; none when it may save.
std::optional<QString> conversationInputError(const QString& name, bool isPrivate,
                                              const QStringList& selectedEmails);
// The selection the editor opens with: the conversation's eligible participants, then the user.
QStringList initialParticipants(const TeamSpace& team, const std::optional<TeamChannel>& channel,
                                const QString& userEmail);
// Whether every selected participant may still be in a private conversation of the team.
bool participantsEligible(const TeamSpace& team, const QStringList& selectedEmails);

}  // namespace team_chat
