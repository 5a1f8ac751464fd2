#pragma once

// The Inbox page's own texts: its date labels, the labels of entry kinds and categories, the
// lines a card shows, the confirmation and outcome sentences, and the layout breaks that
// depend on the text scale. Pure functions, so the rules are tested without a window; kinds
// and categories are passed by their stored names ("jobRequest", "teams" ...).

#include "records/record_time.h"

#include <QString>

#include <optional>

// "5 Mar 2025 · 09:05" in local time ("5 Mar 2025" without the time); "Not provided" for none.
QString inboxFullDate(const std::optional<RecordTime>& time, bool includeTime = true);
// "Just now", "12m ago", "3h ago", "2d ago", else the date without time; "Date not provided"
// for none.
QString inboxRelativeTime(const std::optional<RecordTime>& time, const RecordTime& now);
// A card's time: "09:05" today, "Yesterday", "5 Mar", "5 Mar 2024" in another year, "No date".
QString formatInboxCardTimestamp(const std::optional<RecordTime>& time, const RecordTime& now);
// A card's tooltip and spoken time: "5 Mar 2025 · 09:05", or "Date not provided".
QString inboxFullTimestamp(const std::optional<RecordTime>& time);
// A conversation's time: "5/3/2025 · 09:05", or "Date not available".
QString inboxMessageTime(const std::optional<RecordTime>& time);

// The label of a kind ("Getting started" for the welcome entry), the accept button's label and
// the explanation shown before a decision.
QString inboxKindLabel(const QString& kind, bool welcome = false);
QString inboxAcceptLabel(const QString& kind);
QString inboxKindExplanation(const QString& kind);
// The accepted outcome by kind ("Job accepted", "Team joined" ...).
QString inboxAcceptedLabel(const QString& kind);
// A category's label ("All" on its tab, "Updates" elsewhere) and icon.
QString inboxCategoryLabel(const QString& category, bool onTab = false);
QString inboxCategoryIcon(const QString& category);

// The card's context line: kind, sender, target and a conversation's new-message count.
QString inboxCardContext(const QString& kindLabel, const QString& senderName, const QString& targetName,
                         bool welcome, bool directMessage, qint64 unreadCount);
// The card's summary: the body on one run of blanks, or a stand-in when it is empty.
QString inboxCardSummary(const QString& displayBody, int linkCount);
// "2 shared links".
QString inboxLinksLine(int count);
// Avatar initials ("S" for a blank name) and the inspector's one-letter badge.
QString inboxInitials(const QString& senderName);
QString inboxBadgeLetter(const QString& senderName);
// The list's footer count: "1 message", "3 messages".
QString inboxMessageCount(int count);

// A failed answer's sentence without its error kind prefix, or the general sentence.
QString inboxAnswerFailureText(const QString& message);
// The decline confirmation.
QString inboxDeclineTitle(bool teamInvitation);
QString inboxDeclineText(bool sample, bool collaborationTeamInvitation, const QString& title);
// The notice after an answer.
QString inboxAnswerNotice(const QString& kind, bool accept, bool collaborationTeamInvitation);
// The request inspector's notice for an entry's status.
QString inboxInspectorNotice(const QString& status, bool sample, const QString& kind, const QString& category,
                             bool collaborationTeamInvitation);

// Layout breaks: widths are compared after dividing by the text scale.
bool inboxPageWide(double width, double textScale);
double inboxPanelDefaultWidth(double textScale);
bool inboxCardCompact(double width, double textScale);
double inboxCardTrailingWidth(bool answerableOrDecided, double textScale);

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The layout breaks for the views.
class InboxLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE bool pageWide(double width, double textScale) const {
        return inboxPageWide(width, textScale);
    }
    Q_INVOKABLE double panelDefaultWidth(double textScale) const { return inboxPanelDefaultWidth(textScale); }
    Q_INVOKABLE bool cardCompact(double width, double textScale) const {
        return inboxCardCompact(width, textScale);
    }
    Q_INVOKABLE double cardTrailingWidth(bool answerableOrDecided, double textScale) const {
        return inboxCardTrailingWidth(answerableOrDecided, textScale);
    }
};
