#pragma once

// The Chat tab of an open team: the conversations the user sees and the one that is open, the
// thread of that conversation as rows, the composer with its draft, reply target, error line
// and the send that keeps one message id across retries, attachments, the conversation editor's
// save and the details inspector. Drafts and scroll offsets are kept per conversation (by chat
// key: team id, "/", conversation id) in memory for as long as this object lives. The view only
// lays these out.

#include "shell/kit/row_model.h"
#include "shell/kit/state_follower.h"
#include "teams/team_chat_rules.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace rows {
enum ChatConversationRow {
    ConversationName = RowModel::FirstRole,
    ConversationPrivate,
    ConversationBadge,
    ConversationTime,
    ConversationPreview,
    ConversationSelected,
};
enum ChatMessageRow {
    MessageSender = RowModel::FirstRole,
    MessageAvatar,
    MessageTime,
    MessageSeparator,
    MessageQuote,
    MessageText,
    MessageFiles,
    MessageJobs,
};
}  // namespace rows

class TeamChatState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString teamId READ teamId WRITE setTeamId NOTIFY teamIdChanged)
    Q_PROPERTY(QString teamName READ teamName NOTIFY changed)
    Q_PROPERTY(QString activeChannelId READ activeChannelId NOTIFY changed)
    Q_PROPERTY(QString chatKey READ chatKey NOTIFY changed)
    Q_PROPERTY(QString activeChannelName READ activeChannelName NOTIFY changed)
    Q_PROPERTY(QString activeChannelBadge READ activeChannelBadge NOTIFY changed)
    Q_PROPERTY(bool activeChannelPrivate READ activeChannelPrivate NOTIFY changed)
    Q_PROPERTY(QString activeMemberCountLabel READ activeMemberCountLabel NOTIFY changed)
    Q_PROPERTY(bool canManageActive READ canManageActive NOTIFY changed)
    Q_PROPERTY(int activeChannelIndex READ activeChannelIndex NOTIFY changed)
    Q_PROPERTY(QVariantList channelOptions READ channelOptions NOTIFY changed)
    Q_PROPERTY(QString conversationQuery READ conversationQuery WRITE setConversationQuery NOTIFY changed)
    Q_PROPERTY(QString messageQuery READ messageQuery WRITE setMessageQuery NOTIFY changed)
    Q_PROPERTY(RowModel* conversations READ conversations CONSTANT)
    Q_PROPERTY(RowModel* messages READ messages CONSTANT)
    Q_PROPERTY(QString composerText READ composerText WRITE setComposerText NOTIFY composerTextChanged)
    Q_PROPERTY(QString replyToMessageId READ replyToMessageId NOTIFY changed)
    Q_PROPERTY(QString replyBanner READ replyBanner NOTIFY changed)
    Q_PROPERTY(QString composerError READ composerError NOTIFY changed)
    Q_PROPERTY(QString composerErrorLine READ composerErrorLine NOTIFY changed)
    Q_PROPERTY(QString errorNotice READ errorNotice NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(bool writable READ writable NOTIFY changed)
    Q_PROPERTY(QString connectionNotice READ connectionNotice NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY composerTextChanged)
    Q_PROPERTY(bool canAttachFile READ canAttachFile NOTIFY changed)
    Q_PROPERTY(QString attachFileLabel READ attachFileLabel NOTIFY changed)
    Q_PROPERTY(QVariantList jobChoices READ jobChoices NOTIFY changed)
    Q_PROPERTY(QVariantList mentionChoices READ mentionChoices NOTIFY changed)
    Q_PROPERTY(QVariantList participantChoices READ participantChoices NOTIFY changed)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY changed)
    Q_PROPERTY(QVariantMap inspector READ inspector NOTIFY changed)

public:
    explicit TeamChatState(QObject* parent = nullptr);

    QString teamId() const { return teamId_; }
    // Opens a team (the empty text: none): remembers the previous team's conversation, draft
    // and offset, reopens this team's last conversation when it is still visible.
    void setTeamId(const QString& id);
    QString teamName() const;
    QString activeChannelId() const { return activeChannelId_; }
    QString chatKey() const { return chatKeyOf(activeChannelId_); }
    QString chatKeyOf(const QString& channelId) const { return teamId_ + u'/' + channelId; }
    QString activeChannelName() const { return activeTeamChannel().name; }
    QString activeChannelBadge() const;
    bool activeChannelPrivate() const { return activeTeamChannel().isPrivate; }
    QString activeMemberCountLabel() const;
    bool canManageActive() const { return canManageConversation(activeChannelId_); }
    // The open conversation's place among the visible ones (the drop-down's index).
    int activeChannelIndex() const;
    QVariantList channelOptions() const;
    QString conversationQuery() const { return conversationQuery_; }
    void setConversationQuery(const QString& query);
    QString messageQuery() const { return messageQuery_; }
    void setMessageQuery(const QString& query);
    RowModel* conversations() { return &conversationRows_; }
    RowModel* messages() { return &messageRows_; }
    // How many thread rows were made so far: only those a view (or a caller) asked for.
    qsizetype madeMessageRows() const { return madeRows_.size(); }
    QString composerText() const { return composerText_; }
    // Every change of the field: kept as the open conversation's draft.
    void setComposerText(const QString& text);
    QString replyToMessageId() const { return replyToMessageId_.value_or(QString()); }
    QString replyBanner() const;
    QString composerError() const { return composerError_.value_or(QString()); }
    QString composerErrorLine() const;
    QString errorNotice() const { return errorNotice_.value_or(QString()); }
    bool sending() const { return sending_; }
    bool uploading() const { return uploading_; }
    bool writable() const;
    QString connectionNotice() const;
    bool canSend() const;
    bool canAttachFile() const;
    QString attachFileLabel() const;
    // The attach menu's choosers: {value, label} for every team job, and for every member not
    // "invited" (the name as stored as both).
    QVariantList jobChoices() const;
    QVariantList mentionChoices() const;
    // The editor's rows: every member not "invited", with name, role and e-mail (normalised).
    QVariantList participantChoices() const;
    QString userEmail() const;
    QVariantMap inspector() const;
    // The id that the next send of the same text, conversation and reply target reuses.
    std::optional<QString> pendingMessageId() const { return pending_.id(); }

    Q_INVOKABLE void switchChannel(const QString& id);
    // The message list's offset, for the open conversation; remembered per chat key. Rows are
    // built on demand and their heights are estimates until built, so the view also names the
    // row at the top of the list and how far into it the list starts, which places it exactly.
    Q_INVOKABLE void rememberOffset(double offset, const QString& topRowId = {}, double intoTopRow = 0);
    // The offset to restore for the open conversation, or -1 for the end of the list.
    Q_INVOKABLE double restoredOffset() const;
    // Where to put the open conversation's list: {offset, index, into}; index is the top row's
    // place in `messages` (-1 when unknown or gone), offset -1 for the end of the list.
    Q_INVOKABLE QVariantMap restoredPosition() const;
    // The conversation list's offset, per team.
    Q_INVOKABLE void rememberListOffset(const QString& teamId, double offset);
    Q_INVOKABLE double listOffset(const QString& teamId) const { return listOffsets_.value(teamId, 0); }
    Q_INVOKABLE void startReply(const QString& messageId);
    Q_INVOKABLE void cancelReply();
    Q_INVOKABLE void dismissComposerError();
    Q_INVOKABLE void dismissErrorNotice();
    // The stored body (references included) on the clipboard.
    Q_INVOKABLE void copyMessage(const QString& messageId);
    // Appends to the draft of `chatKey`: the composer when it is the open one, else the kept draft;
    // nothing once the user is no longer a member of that team.
    Q_INVOKABLE void appendToDraft(const QString& chatKey, const QString& text);
    // The reference and mention texts that the attach menu appends.
    Q_INVOKABLE QString jobReference(const QString& jobId) const { return team_chat::jobReference(jobId); }
    Q_INVOKABLE QString mentionText(const QString& name) const { return team_chat::mention(name); }
    Q_INVOKABLE void send();
    Q_INVOKABLE void attachFile();
    // The conversation editor: creates (empty `editingId`) or changes a conversation; the
    // sentence of a failure, else the empty text once saved and opened.
    Q_INVOKABLE void saveConversation(const QString& editingId, const QString& name, bool isPrivate,
                                      const QStringList& participants);
    Q_INVOKABLE QStringList initialParticipants(const QString& editingId) const;
    Q_INVOKABLE bool canManageConversation(const QString& id) const;
    Q_INVOKABLE void deleteConversation(const QString& id);
    // Members of a conversation for the members dialog: name, initials, avatar, role label.
    Q_INVOKABLE QVariantList conversationMembers(const QString& id) const;
    // Every shared file of a conversation, for the Shared files dialog; `available` false when
    // the conversation is no longer visible.
    Q_INVOKABLE QVariantMap sharedFiles(const QString& id) const;
    // Marks every message of the open team read (entering the Chat tab).
    Q_INVOKABLE void markRead();

    QCoro::Task<void> sendNow();
    QCoro::Task<void> attachFileNow();
    QCoro::Task<QString> saveConversationNow(QString editingId, QString name, bool isPrivate,
                                             QStringList participants);
    QCoro::Task<void> deleteConversationNow(QString id);

signals:
    void changed();
    void teamIdChanged();
    void composerTextChanged();
    // The view scrolls the thread to its end (after a sent message) or to `restoredOffset`.
    void scrollToEndRequested();
    void restorePositionRequested();
    // The editor's outcome: saved (and opened), or the sentence to show in the dialog.
    void conversationSaved(const QString& id);
    void conversationSaveFailed(const QString& sentence);
    // A file or job chip: the screen shows Documents with the file, or the job's inspector.
    void openDocumentRequested(const QString& fileId);
    void openJobRequested(const QString& jobId);

protected:
    void recompute(Change::Areas changed) override;

private:
    const TeamSpace* team() const;
    QList<TeamChannel> visible() const;
    std::optional<TeamChannel> visibleChannel(const QString& id) const;
    TeamChannel activeTeamChannel() const;
    void rememberChatState();
    void restoreDraft(const QString& channelId);
    void loadComposer(const QString& text);
    void rebuildConversations();
    void rebuildMessages();
    // A message row's values, made the first time a view asks: a thread of thousands of
    // messages shows a few dozen at a time.
    const QVariantList& messageRow(const QString& id);
    QVariantList makeMessageRow(qsizetype at);

    QString teamId_;
    QString activeChannelId_ = team_chat::kGeneralId;
    QHash<QString, QString> lastChannelByTeam_;
    QString conversationQuery_;
    QString messageQuery_;
    QString composerText_;
    std::optional<QString> replyToMessageId_;
    std::optional<QString> composerError_;
    std::optional<QString> errorNotice_;
    QHash<QString, QString> chatDrafts_;
    QHash<QString, double> chatOffsets_;
    QHash<QString, std::pair<QString, double>> chatTopRows_;
    QHash<QString, double> listOffsets_;
    team_chat::PendingMessage pending_;
    bool sending_ = false;
    bool uploading_ = false;
    RowModel conversationRows_;
    RowModel messageRows_;

    // What the message rows were last built from. The lists are held (shared, not copied), so
    // their buffers stay alive: the same buffer means the same contents, since the state's
    // list detaches from it on any change. A refresh round that brought the team nothing new
    // then costs no rebuild of a long thread.
    struct MessageSources {
        QString teamId;
        QString channelId;
        QString query;
        QList<TeamMessage> messages;
        QList<TeamMember> members;
        QList<TeamFile> files;
        QList<JobItem> jobs;
        bool sameAs(const MessageSources& other) const;
    };
    std::optional<MessageSources> builtFrom_;
    // The thread the rows stand for, in order, and what was made of it so far. The look-ups
    // point into the lists `builtFrom_` holds, and are made the first time a row needs one.
    QList<TeamMessage> thread_;
    QHash<QString, qsizetype> threadAt_;
    QHash<QString, QVariantList> madeRows_;
    QHash<QString, const TeamMember*> members_;
    QHash<QString, std::pair<QString, QVariant>> senders_;
    std::optional<QHash<QString, const TeamMessage*>> answered_;
    std::optional<QHash<QString, const TeamFile*>> files_;
    std::optional<QHash<QString, const JobItem*>> jobs_;
};
