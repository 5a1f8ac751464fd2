#pragma once

// The Inbox page's changing state and all its logic: the category tab, the view filter, the
// sort and the search; the list of entries (the workspace's unified inbox, then the welcome
// entry, then the samples) as rows with everything a card shows; the counts; the selection;
// what the details of an entry show; and the page's operations (answer, mark read, refresh,
// resume, sample changes, the conversation hand-over). The view lays these out and opens the
// dialogs; every wait is checked against the account it started for.

#include "inbox/inbox_detail_values.h"
#include "inbox/inbox_entries.h"
#include "inbox/inbox_local_messages.h"
#include "shell/kit/row_model.h"
#include "shell/page_models.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace rows {
enum InboxCard {
    InboxCardTitle = RowModel::FirstRole,
    InboxCardContext,
    InboxCardSummary,
    InboxCardLinks,
    InboxCardTime,
    InboxCardTimeTooltip,
    InboxCardKind,
    InboxCardWelcome,
    InboxCardDot,
    InboxCardAnswerable,
    InboxCardDecided,
    InboxCardAccepted,
    InboxCardOutcome,
    InboxCardAcceptLabel,
    InboxCardInitials,
    InboxCardIcon,
    InboxCardAvatarHighlight,
    InboxCardBusy,
    InboxCardCanRespond,
    InboxCardBlockedReason,
    InboxCardError,
    InboxCardSpokenLabel,
    InboxCardSpokenHint,
    InboxCardSectionStart,
    InboxCardSectionTitle,
    InboxCardSectionCount
};
}  // namespace rows

// The list sections, in the order a card's rule tries them.
QString inboxSectionOf(const InboxEntry& entry);

class InboxScreenState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString category READ category NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(bool oldestFirst READ oldestFirst NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(bool markingAllRead READ markingAllRead NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool detailsOpen READ detailsOpen NOTIFY changed)
    Q_PROPERTY(bool openingConversation READ openingConversation NOTIFY changed)
    Q_PROPERTY(QString shownError READ shownError NOTIFY changed)
    Q_PROPERTY(bool syncPaused READ syncPaused NOTIFY changed)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY changed)
    Q_PROPERTY(int needsReplyCount READ needsReplyCount NOTIFY changed)
    Q_PROPERTY(int allCount READ allCount NOTIFY changed)
    // The view filter's choices ("viewKey", "viewLabel", "viewText", "viewSelected") and the
    // category tabs ("tabKey", "tabLabel", "tabCount", "tabSelected"): as rows, so a count that
    // changes tells its own row and the views keep the rest.
    Q_PROPERTY(RowModel* views READ views CONSTANT)
    Q_PROPERTY(RowModel* tabs READ tabs CONSTANT)
    // The overview's category rows: "key", "label", "icon" and "count" (what waits there).
    Q_PROPERTY(RowModel* overviewRows READ overviewRows CONSTANT)
    Q_PROPERTY(QString emptyState READ emptyState NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString refreshedText READ refreshedText NOTIFY changed)
    Q_PROPERTY(QString refreshedTooltip READ refreshedTooltip NOTIFY changed)
    Q_PROPERTY(bool localLoaded READ localLoaded NOTIFY changed)
    Q_PROPERTY(bool localHasEntries READ localHasEntries NOTIFY changed)
    Q_PROPERTY(bool samplesBusy READ samplesBusy NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)
    Q_PROPERTY(RowModel* rows READ rows CONSTANT)

public:
    explicit InboxScreenState(QObject* parent = nullptr);
    ~InboxScreenState() override;

    QString category() const { return inboxCategoryName(category_); }
    QString view() const { return inboxViewName(view_); }
    bool oldestFirst() const { return oldestFirst_; }
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    QString selectedId() const { return selectedId_.value_or(QString()); }
    bool markingAllRead() const { return markingAllRead_; }
    bool refreshing() const { return refreshing_; }
    bool detailsOpen() const { return detailsOpen_; }
    bool openingConversation() const { return openingConversation_; }
    QString shownError() const { return shownError_.value_or(QString()); }
    bool syncPaused() const;
    int unreadCount() const { return static_cast<int>(unreadCount_); }
    int needsReplyCount() const;
    int allCount() const { return static_cast<int>(all_.size()); }
    RowModel* views() { return &views_; }
    RowModel* tabs() { return &tabs_; }
    RowModel* overviewRows() { return &overviewRows_; }
    QString emptyState() const;
    QString countText() const;
    QString refreshedText() const;
    QString refreshedTooltip() const;
    bool localLoaded() const;
    bool localHasEntries() const;
    bool samplesBusy() const;
    bool reduceMotion() const;
    RowModel* rows() { return &rows_; }

    // Every entry of the page (unfiltered) and the listed ones, in list order.
    const QList<InboxEntry>& allEntries() const { return all_; }
    QStringList listedIds() const;
    // How many times the values of a row were worked out: a row's are made when a view first
    // asks for them, and again only when its entry may have changed while it is shown.
    int rowsMade() const { return rowsMade_; }
    InboxLocalMessages& localMessages() { return *local_; }

    Q_INVOKABLE void chooseCategory(const QString& category);
    Q_INVOKABLE void chooseView(const QString& view);
    Q_INVOKABLE void chooseSort(bool oldestFirst);
    // The overview's category rows: that tab, and the view that shows what waits there.
    Q_INVOKABLE void chooseOverviewCategory(const QString& category);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void clearSelection();
    // Selects an entry and marks it seen; answers whether the details dialog should open.
    Q_INVOKABLE bool select(const QString& id, bool wide);
    // What the details of an entry show (`InboxDetail` shows them); not `found` when the
    // entry is gone.
    InboxDetailValues detailFor(const QString& id) const;
    // Starts an answer. An accept runs at once; a decline answers with the confirmation to
    // ask ({"title", "text"}) and waits for `confirmDecline`. Empty when nothing is to ask.
    Q_INVOKABLE QVariantMap respond(const QString& id, bool accept);
    Q_INVOKABLE void confirmDecline(const QString& id, bool yes);
    Q_INVOKABLE void markAllRead();
    Q_INVOKABLE void refresh(bool userInitiated = true);
    // After the user confirmed resuming sync.
    Q_INVOKABLE void resume();
    Q_INVOKABLE void changeLocalMessages(const QString& action, const QString& id = QString());
    // The details dialog's bookkeeping: only one at a time; a conversation asked for inside it
    // opens once it has closed.
    Q_INVOKABLE bool beginDetails();
    // Answers the contact whose conversation should open now, or "".
    Q_INVOKABLE QString endDetails();
    Q_INVOKABLE void requestConversationAfterDetails(const QString& contactId);
    // Answers whether the conversation may open now (else a notice was shown).
    Q_INVOKABLE bool beginConversation(const QString& contactId);
    Q_INVOKABLE void endConversation(bool failed);
    // The page of the entry's category ("jobs", "teams", "people"), or "".
    Q_INVOKABLE QString destination(const QString& id) const;
    // Ends everything the page started: later results are dropped.
    Q_INVOKABLE void dispose();

    // The answer and blocked rules, by entry.
    bool busy(const InboxEntry& entry) const;
    std::optional<QString> blockedReason(const InboxEntry& entry) const;

    // The clock of the time labels; the system clock unless a test sets one.
    static void setClock(std::function<RecordTime()> clock);

signals:
    void changed();
    // A sentence for the message bar at the bottom of the window.
    void notice(const QString& text);

protected:
    void recompute(Change::Areas changed) override;

private:
    // What an answer noted when it began, to know whether its results still belong here.
    struct Ticket {
        QPointer<PellivaneState> state;
        QString owner;
        int generation = 0;
    };
    Ticket ticket() const;
    bool current(const Ticket& t) const;

    void rebuild();
    // How a relist hands its rows to the views: a refresh keeps the delegates of rows that
    // stay, while a new view of the list (another tab, view, search or order) lays the list
    // out afresh, since nearly all its rows come or go and a row-by-row account of that costs
    // the views far more than one reset.
    enum class Relist { keepRows, newView };
    void relist(Relist how = Relist::keepRows);
    void recountOverview();
    void recountChoices();
    void localChanged();
    // The values of an entry's row in the list.
    QVariantList rowValues(const InboxEntry& e, const RecordTime& at, bool sectionStart,
                           int sectionCount) const;
    // The values of the listed row at `position`, made now.
    QVariantList makeRow(qsizetype position) const;
    // What a view asks of a row: made on the first ask, then kept.
    QVariant rowValue(const QString& id, int role) const;
    // Makes the kept values of a shown row again and tells the views of the roles that changed.
    void remakeRow(const QString& id, qsizetype position);
    // Tells the views of one entry's row again (its busy mark or error changed), leaving the
    // rest of the list as it is.
    void refreshRowOf(const QString& id);
    void resetForAccount();
    const InboxEntry* entryById(const QString& id) const;
    QString profileEmail() const;
    InboxDetailValues requestDetail(const InboxEntry& entry) const;
    QCoro::Task<void> answer(QString id, bool accept, Ticket t);
    void finishAnswer(const QString& id, const Ticket& t);
    void failAnswer(const QString& id, bool sample, const QString& message, const Ticket& t);
    QCoro::Task<void> runRefresh(bool userInitiated);

    InboxCategory category_ = InboxCategory::all;
    InboxView view_ = InboxView::all;
    bool oldestFirst_ = false;
    QString searchText_;
    std::optional<QString> selectedId_;
    bool markingAllRead_ = false;
    bool refreshing_ = false;
    bool detailsOpen_ = false;
    bool openingConversation_ = false;
    std::optional<QString> pendingConversationId_;
    std::optional<QString> shownError_;
    QSet<QString> busyIds_;
    QHash<QString, QString> responseErrors_;
    QHash<QString, Ticket> declineTickets_;
    QString accountOwner_;
    int accountGeneration_ = 0;
    QPointer<PellivaneState> followed_;
    bool welcomeShown_ = false;
    bool disposed_ = false;
    bool started_ = false;

    // The unified inbox (its first `unifiedCount_` entries), then the welcome entry and the
    // samples. The list shows positions in it, so a new tab or search copies no entry.
    QList<InboxEntry> all_;
    qsizetype unifiedCount_ = 0;
    QList<qsizetype> listed_;
    // By listed row: whether it starts its section, and how many rows the section has.
    QList<bool> sectionStarts_;
    QList<int> sectionCounts_;
    QHash<QString, qsizetype> listedAt_;  // entry id -> listed row
    RecordTime listedAtTime_;
    // The values of the rows the views asked for since the list was last laid out afresh.
    mutable QHash<QString, QVariantList> made_;
    mutable int rowsMade_ = 0;
    qint64 unreadCount_ = 0;
    std::unique_ptr<InboxLocalMessages> local_;
    RowModel rows_;
    RowModel overviewRows_;
    RowModel views_;
    RowModel tabs_;
};
