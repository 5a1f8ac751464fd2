#pragma once

// The Schedule page's changing state and all its logic: the selection, the three filters, the
// shown week and its sessions, the grid placement, the details of the chosen session, the
// mini calendar and the compact day list. The view only lays these out.

#include "schedule/schedule_layout.h"
#include "schedule/schedule_session_pane.h"
#include "shell/kit/row_model.h"
#include "shell/kit/state_follower.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace rows {
enum ScheduleBlockRow {
    BlockTitle = RowModel::FirstRole,
    BlockTimes,
    BlockLocation,
    BlockColour,
    BlockColumn,
    BlockLane,
    BlockLanes,
    BlockTop,
    BlockHeight,
    BlockSelected
};
enum ScheduleSessionRow {
    RowStart = RowModel::FirstRole,
    RowTitle,
    RowType,
    RowColour,
    RowDetail,
    RowPrivacyLabel,
    RowPrivacyIcon
};
}  // namespace rows

// The visibility mark of a session: its icon and label.
struct PrivacyBadge {
    QString icon;
    QString label;
};
PrivacyBadge privacyBadge(const QString& visibility);

class ScheduleScreenState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime selectedDate READ selectedDate NOTIFY changed)
    Q_PROPERTY(QString selectedSessionId READ selectedSessionId NOTIFY changed)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY changed)
    Q_PROPERTY(QVariantList days READ days NOTIFY changed)
    Q_PROPERTY(int dayCount READ dayCount NOTIFY changed)
    Q_PROPERTY(QStringList hourLabels READ hourLabels NOTIFY changed)
    Q_PROPERTY(double bodyHeight READ bodyHeight NOTIFY changed)
    Q_PROPERTY(double nowLineTop READ nowLineTop NOTIFY changed)
    Q_PROPERTY(bool hasSessions READ hasSessions NOTIFY changed)
    Q_PROPERTY(RowModel* blocks READ blocks CONSTANT)
    Q_PROPERTY(RowModel* compactRows READ compactRows CONSTANT)
    Q_PROPERTY(ScheduleSessionPane* details READ details CONSTANT)
    Q_PROPERTY(QString profileLabel READ profileLabel NOTIFY changed)
    Q_PROPERTY(bool myCalendar READ myCalendar NOTIFY changed)
    // The filter's team calendars keyed by team id, and its session types keyed by type:
    // "label", "ticked", "tint".
    Q_PROPERTY(RowModel* teamChecks READ teamChecks CONSTANT)
    Q_PROPERTY(RowModel* typeChecks READ typeChecks CONSTANT)
    Q_PROPERTY(QString miniMonthLabel READ miniMonthLabel NOTIFY changed)
    Q_PROPERTY(QVariantList miniCells READ miniCells NOTIFY changed)
    // A team write of the details pane is under way: its buttons wait.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit ScheduleScreenState(QObject* parent = nullptr);

    QDateTime selectedDate() const { return selectedDate_.toQDateTime(); }
    const RecordTime& selectedTime() const { return selectedDate_; }
    QString selectedSessionId() const { return selectedSessionId_.value_or(QString()); }
    QString rangeLabel() const { return rangeLabel_; }
    QVariantList days() const { return days_; }
    int dayCount() const { return static_cast<int>(shownDays_.size()); }
    QStringList hourLabels() const { return hourLabels_; }
    double bodyHeight() const { return bodyHeight_; }
    double nowLineTop() const { return nowLineTop_; }
    bool hasSessions() const { return hasSessions_; }
    RowModel* blocks() { return &blocks_; }
    RowModel* compactRows() { return &compactRows_; }
    ScheduleSessionPane* details() { return &details_; }
    QString profileLabel() const { return profileLabel_; }
    bool myCalendar() const { return filters_.myCalendar; }
    RowModel* teamChecks() { return &teamChecks_; }
    RowModel* typeChecks() { return &typeChecks_; }
    QString miniMonthLabel() const { return miniMonthLabel_; }
    QVariantList miniCells() const { return miniCells_; }
    bool busy() const { return busy_; }

    const QList<RecordTime>& shownDays() const { return shownDays_; }
    const QList<ScheduleBlock>& weekSessions() const { return week_; }
    const std::optional<ScheduleBlock>& selectedSession() const { return selected_; }
    const ScheduleFilters& filters() const { return filters_; }

    // Makes `date` the selected day and chooses its first visible session.
    Q_INVOKABLE void selectDate(const QDateTime& date);
    void selectTime(const RecordTime& date);
    // A shown day (grid header, day chip), held at 00:00.
    Q_INVOKABLE void selectShownDay(int index);
    Q_INVOKABLE QDateTime shownDay(int index) const;
    // The day of the grid column under a position of the day area `width` wide.
    Q_INVOKABLE QDateTime dayAtX(double x, double width) const;
    Q_INVOKABLE void goToday();
    Q_INVOKABLE void previousWeek();
    Q_INVOKABLE void nextWeek();
    Q_INVOKABLE void chooseSession(const QString& id);
    Q_INVOKABLE void toggleMyCalendar();
    Q_INVOKABLE void toggleTeam(const QString& teamId);
    Q_INVOKABLE void toggleType(const QString& type);
    Q_INVOKABLE void miniPreviousMonth();
    Q_INVOKABLE void miniNextMonth();
    Q_INVOKABLE void miniSelectDay(int dayOfMonth);
    // The left edge and width of a block in a column `columnWidth` wide.
    Q_INVOKABLE double blockLeft(int column, int lane, int lanes, double columnWidth) const;
    Q_INVOKABLE double blockWidth(int lanes, double columnWidth) const;
    // Saves a copy of the chosen session: a personal entry as a personal copy, a team entry
    // (managers only) through the team's schedule, keeping its audience.
    Q_INVOKABLE void duplicateSelected();
    // Deletes a session after the view asked; a team entry goes through the team's schedule.
    Q_INVOKABLE void deleteSession(const QString& id);
    // Rebuilds from the state and the clock (the page's timer, an editor that closed).
    Q_INVOKABLE void rebuild() { recompute(Change::All); }

signals:
    void changed();
    // A finished sentence for the page's message bar.
    void message(const QString& text);

protected:
    void recompute(Change::Areas changed) override;

private:
    // A team or session type seen for the first time is ticked, so what is new shows until
    // the person unticks it; what they unticked stays unticked.
    void learnTeams();
    void build();
    QCoro::Task<void> runTeamWrite(QCoro::Task<void> write);
    void showDetails(const ScheduleBlock& session, const QString& email);

    RecordTime selectedDate_;
    std::optional<QString> selectedSessionId_;
    ScheduleFilters filters_;
    QSet<QString> knownTeams_, knownTypes_;
    QTimer refreshTimer_;

    QList<RecordTime> shownDays_;
    QList<ScheduleBlock> week_;
    std::optional<ScheduleBlock> selected_;
    QString rangeLabel_, profileLabel_, miniMonthLabel_;
    QVariantList days_, miniCells_;
    QStringList hourLabels_;
    double bodyHeight_ = 0;
    double nowLineTop_ = -1;
    bool hasSessions_ = false;
    bool busy_ = false;
    ScheduleSessionPane details_;
    RowModel teamChecks_{{"label", "ticked", "tint"}};
    RowModel typeChecks_{{"label", "ticked", "tint"}};
    RowModel blocks_;
    RowModel compactRows_;
};
