#pragma once

// The Assistant page's changing state and its logic: the composer's text and the files
// waiting to go with it, the chosen tab, the conversation directory's search, filter and
// expansion, the messages as rows (latest first, the running turn below them), the Activity
// tab's completed changes and the context panel's lines. The page owns no workspace data: every
// change goes through the assistant's operations, and every wait checks that the page is still
// there before it touches anything.

#include "assistant/assistant_page_rules.h"
#include "assistant/remote_ai_gateway.h"
#include "shell/kit/row_model.h"
#include "shell/kit/state_follower.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace rows {
enum AssistantMessage {
    AssistantMessageKind = RowModel::FirstRole,  // "message" or "running"
    AssistantMessageFromUser,
    AssistantMessageModelLabel,
    AssistantMessageHtml,
    AssistantMessageImages,
    AssistantMessageTime,
    AssistantMessageStages,
    AssistantMessageStageIndex,
    AssistantMessageAttachments,
    AssistantMessageShowConfirm,
    AssistantMessageHasReview,
    AssistantMessageReviewTitle,
    AssistantMessageReviewIcon,
    AssistantMessageReviewFields,
    AssistantMessageConfirmationTitle,
    AssistantMessageConfirmationDetail,
};
enum AssistantDirectory {
    AssistantDirectoryKind = RowModel::FirstRole,  // "label", "conversation", "more"
    AssistantDirectoryTitle,
    AssistantDirectoryTime,
    AssistantDirectorySelected,
};
enum AssistantCompleted {
    AssistantCompletedTitle = RowModel::FirstRole,
    AssistantCompletedWhen,
    AssistantCompletedDetail,
    AssistantCompletedRecords,
};
}  // namespace rows

class AssistantScreenState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tab READ tab NOTIFY changed)
    Q_PROPERTY(QString messageText READ messageText WRITE setMessageText NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString historyFilter READ historyFilter NOTIFY changed)
    Q_PROPERTY(bool showAllPrevious READ showAllPrevious NOTIFY changed)
    Q_PROPERTY(bool preparingAttachments READ preparingAttachments NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool actionPending READ actionPending NOTIFY changed)
    Q_PROPERTY(QString preference READ preference NOTIFY changed)
    Q_PROPERTY(bool uploadNoticeDismissed READ uploadNoticeDismissed NOTIFY changed)
    Q_PROPERTY(QStringList progressStages READ progressStages NOTIFY changed)
    Q_PROPERTY(int progressIndex READ progressIndex NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)
    Q_PROPERTY(QVariantList pendingAttachments READ pendingAttachments NOTIFY changed)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY changed)
    Q_PROPERTY(QString pendingNote READ pendingNote NOTIFY changed)
    Q_PROPERTY(QString composerHint READ composerHint NOTIFY changed)
    Q_PROPERTY(QString sendTooltip READ sendTooltip NOTIFY changed)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed)
    // The same preview as the rich text the message view shows.
    Q_PROPERTY(QString waitingHtml READ waitingHtml NOTIFY changed)
    Q_PROPERTY(QString activeTeam READ activeTeam NOTIFY changed)
    Q_PROPERTY(QString peopleInvolved READ peopleInvolved NOTIFY changed)
    Q_PROPERTY(QString recentReference READ recentReference NOTIFY changed)
    Q_PROPERTY(bool directoryEmpty READ directoryEmpty NOTIFY changed)
    Q_PROPERTY(bool completedEmpty READ completedEmpty NOTIFY changed)
    Q_PROPERTY(QString selectedConversationId READ selectedConversationId NOTIFY changed)
    // The colours of code, quotes and tables in the rendered replies (the view's theme).
    Q_PROPERTY(QString markdownShade READ markdownShade WRITE setMarkdownShade NOTIFY changed)
    Q_PROPERTY(QString markdownAccent READ markdownAccent WRITE setMarkdownAccent NOTIFY changed)
    Q_PROPERTY(QString markdownBorder READ markdownBorder WRITE setMarkdownBorder NOTIFY changed)
    Q_PROPERTY(double markdownScale READ markdownScale WRITE setMarkdownScale NOTIFY changed)
    Q_PROPERTY(RowModel* messages READ messages CONSTANT)
    Q_PROPERTY(RowModel* directory READ directory CONSTANT)
    Q_PROPERTY(RowModel* completed READ completed CONSTANT)

public:
    explicit AssistantScreenState(QObject* parent = nullptr);
    ~AssistantScreenState() override;

    QString tab() const { return tab_; }
    QString messageText() const { return messageText_; }
    void setMessageText(const QString& text);
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    QString historyFilter() const { return historyFilter_; }
    bool showAllPrevious() const { return showAllPrevious_; }
    bool preparingAttachments() const { return preparingAttachments_; }
    bool busy() const;
    bool actionPending() const;
    QString preference() const;
    bool uploadNoticeDismissed() const;
    QStringList progressStages() const;
    int progressIndex() const;
    bool reduceMotion() const;
    QVariantList pendingAttachments() const;
    int pendingCount() const { return static_cast<int>(pending_.size()); }
    QString pendingNote() const;
    QString composerHint() const;
    QString sendTooltip() const;
    QString waitingText() const;
    QString waitingHtml() const;
    QString activeTeam() const { return activeTeam_; }
    QString peopleInvolved() const { return peopleInvolved_; }
    QString recentReference() const { return recentReference_; }
    bool directoryEmpty() const { return directoryEmpty_; }
    bool completedEmpty() const { return completed_.count() == 0; }
    QString selectedConversationId() const;
    QString markdownShade() const { return colours_.shade; }
    void setMarkdownShade(const QString& colour);
    QString markdownAccent() const { return colours_.accent; }
    void setMarkdownAccent(const QString& colour);
    QString markdownBorder() const { return colours_.border; }
    void setMarkdownBorder(const QString& colour);
    double markdownScale() const { return colours_.scale; }
    void setMarkdownScale(double scale);
    RowModel* messages() { return &messages_; }
    RowModel* directory() { return &directory_; }
    RowModel* completed() { return &completed_; }
    const QList<PellivaneAiAttachment>& pending() const { return pending_; }

    // Sends the composer's text with the pending files.
    Q_INVOKABLE void sendComposer();
    // Sends the given text (a quick action, "yes" or "no") with the pending files; the
    // composer's text is discarded as with every send.
    Q_INVOKABLE void sendText(const QString& text);
    // The turn of a send: completes when the assistant has answered (at once when nothing
    // was sent).
    QCoro::Task<void> send(std::optional<QString> text);
    // The Activity tab's answers to a waiting change: the composer and its files stay.
    Q_INVOKABLE void answerPending(bool yes);

    // The message-bar sentence that stops an attach before any dialog, or "".
    Q_INVOKABLE QString attachRefusal() const;
    // Opens the file chooser (the first-use notice has been answered) and prepares the
    // picked files; `context` is an item of the window the chooser locks.
    Q_INVOKABLE void pickFiles(bool images, QQuickItem* context);
    QCoro::Task<void> attachFiles(bool images, QPointer<QQuickItem> context);
    Q_INVOKABLE void removeAttachment(const QString& path);
    Q_INVOKABLE void dismissUploadNotice();

    Q_INVOKABLE void chooseTab(const QString& tab);
    Q_INVOKABLE void chooseFilter(const QString& filter);
    Q_INVOKABLE void toggleShowAllPrevious();
    Q_INVOKABLE void choosePreference(const QString& value);
    // A directory row: the conversation becomes current (unless the state refuses) and the
    // page returns to the conversation.
    Q_INVOKABLE void selectConversation(const QString& id);
    Q_INVOKABLE void newConversation();
    // The question of the delete dialog for a conversation.
    Q_INVOKABLE QString deleteQuestion(const QString& id) const;
    Q_INVOKABLE void deleteConversation(const QString& id);
    // Opens the record an activity row names in its own editor, or says it is gone.
    Q_INVOKABLE void openActivityRecord(const QString& kind, const QString& id);
    // The page became the shell's selected page again.
    Q_INVOKABLE void pageShown();

    // The clock of the directory's times; the system clock unless a test sets one.
    static void setClock(std::function<RecordTime()> clock);

signals:
    void changed();
    // A sentence for the page's message bar (4 seconds).
    void notice(const QString& text);
    // The message list should move to the latest message.
    void scrollToBottomRequested();

protected:
    void recompute(Change::Areas changed) override;

private:
    AssistantState* assistant() const;
    void rebuildMessages();
    void rebuildDirectory();
    void rebuildCompleted();
    void rebuildContext();

    QString tab_ = QStringLiteral("conversation");
    QString messageText_;
    QString searchText_;
    QString historyFilter_ = QStringLiteral("all");
    bool showAllPrevious_ = false;
    bool preparingAttachments_ = false;
    QList<PellivaneAiAttachment> pending_;
    QString activeTeam_;
    QString peopleInvolved_;
    QString recentReference_;
    bool directoryEmpty_ = true;
    assistant_page::MarkdownColours colours_{QStringLiteral("#eef0f3"), QStringLiteral("#3f6fd8"),
                                             QStringLiteral("#c4c7ce")};
    // Rendered bodies by message id and text, so a refresh renders only what is new.
    struct Rendered {
        QString body;
        bool fromUser = false;
        assistant_page::RenderedMarkdown markdown;
    };
    QHash<QString, Rendered> rendered_;
    // Older messages are rendered on a worker, a batch at a time; a new colour or text size
    // makes the batch under way out of date.
    void renderBehind(QList<Rendered> bodies, QStringList ids);
    bool renderingBehind_ = false;
    quint64 renderEpoch_ = 0;
    RowModel messages_;
    RowModel directory_;
    RowModel completed_;
};
