#pragma once

// The People page's changing state and its rules: which contacts the directory lists, which
// one is selected, the open profile tab, the incoming requests and their answers, the page's
// own 30-second refresh, and everything the profile pane and its aside show of the selected
// contact. The view only lays these out and opens the dialogs.

#include "records/job_records.h"
#include "records/library_records.h"
#include "records/team_records.h"
#include "shell/kit/row_model.h"
#include "shell/kit/state_follower.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <boost/json/object.hpp>

#include <functional>
#include <optional>

// ---- Rules of the page, free of any view --------------------------------------------------

// The contacts the directory lists, in the state's order: never a blocked one, only connected
// ones under the "connected" filter, and, for a search, those whose name, e-mail or company
// holds the trimmed query whatever the case.
QList<const ContactChannel*> visibleContacts(const QList<ContactChannel>& contacts,
                                             const QStringList& blocked, const QString& filter,
                                             const QString& search);
// The selection after a build: an empty or blocked selection moves to the first listed contact;
// any other selection stays, even when the list does not show it.
std::optional<QString> settledContactSelection(const std::optional<QString>& selected,
                                               const QStringList& blocked, const QStringList& visibleIds);

// A value of the contact's public profile as trimmed text; the fallback only while no public
// profile has arrived yet, else "Not shared".
QString contactProfileValue(const ContactChannel& contact, const QString& key, const QString& fallback = {});
// The contact's local time from the profile's offset, read on `contactClock`, with its zone.
QString contactLocalTime(const boost::json::object& profile);

// The teams that list the contact's e-mail among their members, in team order.
QList<const TeamSpace*> sharedTeamsOf(const ContactChannel& contact, const QList<TeamSpace>& teams);
// The contact's jobs: the workspace's jobs, then every team's jobs, one per id at the place
// of its first copy holding its last copy; those of a shared team or naming the contact as
// counterparty, creator or assignee.
QList<const JobItem*> contactJobsOf(const ContactChannel& contact, const QList<JobItem>& jobs,
                                    const QList<TeamSpace>& teams);

// Dates of the pane in English: "5 Jan 2026", "5 Jan" without the year, "5 January 2026".
QString contactDate(const RecordTime& time, bool withYear = true);
QString contactLongDate(const RecordTime& time);

// "Message " and the first word of the name, then "…".
QString contactComposerHint(const QString& peerName);

// ---- The page -----------------------------------------------------------------------------

namespace rows {
enum ContactRow {
    ContactRowName = RowModel::FirstRole,
    ContactRowDetail,
    ContactRowConnected,
    ContactRowSelected,
};
}  // namespace rows

// The two waits of a refresh; the state's own unless a test replaces them.
struct ContactsRefreshServices {
    std::function<QCoro::Task<void>()> refreshNetworkRequests;
    std::function<QCoro::Task<void>()> syncContacts;
};

class ContactsScreenState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(QString selectedContactId READ selectedContactId NOTIFY changed)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(RowModel* directory READ directory CONSTANT)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)
    Q_PROPERTY(QString requestsText READ requestsText NOTIFY changed)
    // The incoming requests in the inbox's order: avatarName, title, email, message and the
    // sentence of a failed answer (error).
    Q_PROPERTY(RowModel* requests READ requests CONSTANT)
    Q_PROPERTY(QVariantMap profile READ profile NOTIFY changed)
    // The lists of the selected contact's profile tabs, empty while none is selected. Details:
    // icon, label, value; teams: icon, label; recent jobs: title, detail, due; messages:
    // sender, message, date; jobs and documents (title alone): title, due, status.
    Q_PROPERTY(RowModel* profileDetails READ profileDetails CONSTANT)
    Q_PROPERTY(RowModel* profileTeams READ profileTeams CONSTANT)
    Q_PROPERTY(RowModel* recentJobs READ recentJobs CONSTANT)
    Q_PROPERTY(RowModel* activityMessages READ activityMessages CONSTANT)
    Q_PROPERTY(RowModel* activityJobs READ activityJobs CONSTANT)
    Q_PROPERTY(RowModel* profileJobs READ profileJobs CONSTANT)
    Q_PROPERTY(RowModel* profileDocuments READ profileDocuments CONSTANT)
    Q_PROPERTY(bool profileShown READ profileShown NOTIFY changed)

public:
    explicit ContactsScreenState(QObject* parent = nullptr);

    QString searchText() const { return search_; }
    void setSearchText(const QString& text);
    QString filter() const { return filter_; }
    void setFilter(const QString& filter);
    QString selectedContactId() const { return selectedContactId_.value_or(QString()); }
    QString tab() const { return tab_; }
    void setTab(const QString& tab);
    bool refreshing() const { return refreshing_; }
    RowModel* directory() { return &directory_; }
    int visibleCount() const { return static_cast<int>(visibleIds_.size()); }
    QStringList visibleIds() const { return visibleIds_; }
    QString emptyText() const;
    QString footerText() const;
    QString requestsText() const;
    RowModel* requests() { return &requests_; }
    QVariantMap profile() const { return profile_; }
    bool profileShown() const { return !profile_.isEmpty(); }
    RowModel* profileDetails() { return &profileDetails_; }
    RowModel* profileTeams() { return &profileTeams_; }
    RowModel* recentJobs() { return &recentJobs_; }
    RowModel* activityMessages() { return &activityMessages_; }
    RowModel* activityJobs() { return &activityJobs_; }
    RowModel* profileJobs() { return &profileJobs_; }
    RowModel* profileDocuments() { return &profileDocuments_; }

    // A directory row picked: that contact, on its Overview.
    Q_INVOKABLE void selectContact(const QString& id);
    // Answers the listed request at `index`; `answered(index, accept)` follows a success, and a
    // failure keeps the request listed with the operation's sentence under it.
    Q_INVOKABLE void answerRequest(int index, bool accept);
    // Local only: names shorter than two characters after trimming are dropped.
    Q_INVOKABLE void renameContact(const QString& id, const QString& name);
    // Local only; the selection moves to the first contact left (blocked ones included).
    Q_INVOKABLE void removeContact(const QString& id);
    Q_INVOKABLE void refreshNow();
    // Never fails; a run asked for while one is running returns at once.
    QCoro::Task<void> refresh();

    void setRefreshServices(ContactsRefreshServices services) { services_ = std::move(services); }
    static constexpr int kRefreshMilliseconds = 30'000;
    QTimer& refreshTimer() { return timer_; }

signals:
    void changed();
    void answered(int index, bool accept);

protected:
    void recompute(Change::Areas changed) override;

private:
    void build();
    QVariantMap buildProfile(const ContactChannel& contact);
    void clearProfileLists();
    QVariantMap buildAside(const ContactChannel& contact, const QList<const TeamSpace*>& shared) const;
    QString requestKey(int index) const;

    QTimer timer_;
    bool refreshing_ = false;
    QString search_;
    std::optional<QString> selectedContactId_;
    QString tab_ = QStringLiteral("overview");
    QString filter_ = QStringLiteral("all");

    ContactsRefreshServices services_;
    RowModel directory_;
    QStringList visibleIds_;
    int contactCount_ = 0;
    int requestCount_ = 0;
    RowModel requests_;
    // Request key → the sentence of its last failed answer.
    QHash<QString, QString> requestErrors_;
    QVariantMap profile_;
    RowModel profileDetails_;
    RowModel profileTeams_;
    RowModel recentJobs_;
    RowModel activityMessages_;
    RowModel activityJobs_;
    RowModel profileJobs_;
    RowModel profileDocuments_;
};
