#pragma once

// The Schedule tab of an open team: the merged team sessions, the period shown (Day, Week or
// Month, weeks from Monday), the time grid's blocks and now line for the width the view
// reports, the month's 42 cells, and the selected session's details card with its duplicate
// and delete. The view only places what this object computes.

#include "state/change_areas.h"
#include "teams/team_schedule_rules.h"

#include <QDate>
#include <optional>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class PellivaneState;
#include "teams/teams_screen_state.h"

class TeamScheduleTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TeamsScreenState* screenState READ screenState WRITE setScreenState NOTIFY screenStateChanged)
    // The grid's available width (days and gutter) and gutter, set by the view.
    Q_PROPERTY(double gridWidth READ gridWidth WRITE setGridWidth NOTIFY changed)
    Q_PROPERTY(double gutter READ gutter WRITE setGutter NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString frameKey READ frameKey NOTIFY changed)
    Q_PROPERTY(bool hasSessions READ hasSessions NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    // Day and Week: [{label, focus, sunday, iso}].
    Q_PROPERTY(QVariantList days READ days NOTIFY changed)
    Q_PROPERTY(double gridHeight READ gridHeight NOTIFY changed)
    Q_PROPERTY(double hourHeight READ hourHeight NOTIFY changed)
    // [{text, y}] from h0 to h1.
    Q_PROPERTY(QVariantList hours READ hours NOTIFY changed)
    // [{id, left, width, top, height, marked, title, time, location, tooltip, showTime, titleLines, showLocation}].
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY changed)
    // The line of the present moment across today's column, when today is shown: its top, the
    // top of its time label and the label.
    Q_PROPERTY(bool nowLineShown READ nowLineShown NOTIFY changed)
    Q_PROPERTY(double nowLineY READ nowLineY NOTIFY changed)
    Q_PROPERTY(double nowLineLabelTop READ nowLineLabelTop NOTIFY changed)
    Q_PROPERTY(QString nowLineLabel READ nowLineLabel NOTIFY changed)
    // Month: 42 × {iso, day, inMonth, today, lines: [text], more}.
    Q_PROPERTY(QVariantList monthCells READ monthCells NOTIFY changed)
    // The selected session's card, or an empty map.
    Q_PROPERTY(QVariantMap selected READ selectedDetails NOTIFY changed)

public:
    explicit TeamScheduleTabModel(QObject* parent = nullptr);

    TeamsScreenState* screenState() const { return screen_; }
    void setScreenState(TeamsScreenState* screen);
    double gridWidth() const { return gridWidth_; }
    void setGridWidth(double width);
    double gutter() const { return gutter_; }
    void setGutter(double gutter);
    double textScale() const { return textScale_; }
    void setTextScale(double scale);
    QString view() const;
    QString periodLabel() const;
    QString subtitle() const;
    QString frameKey() const;
    bool hasSessions() const { return !sessions_.blocks.isEmpty(); }
    bool canManage() const { return canManage_; }
    QVariantList days() const { return days_; }
    double gridHeight() const { return grid_.height; }
    double hourHeight() const { return grid_.hourHeight; }
    QVariantList hours() const { return hours_; }
    QVariantList blocks() const { return blocks_; }
    bool nowLineShown() const { return nowLine_.has_value(); }
    double nowLineY() const { return nowLine_ ? nowLine_->y : 0; }
    double nowLineLabelTop() const { return nowLine_ ? nowLine_->labelTop : 0; }
    QString nowLineLabel() const { return nowLine_ ? nowLine_->label : QString(); }
    QVariantList monthCells() const { return monthCells_; }
    QVariantMap selectedDetails() const;

    Q_INVOKABLE void setView(const QString& name);
    Q_INVOKABLE void movePeriod(int step);
    Q_INVOKABLE void today();
    // A day header: the focus date only.
    Q_INVOKABLE void focusDay(const QString& iso);
    // A month cell: that day in the Day view.
    Q_INVOKABLE void openDay(const QString& iso);
    // A block: selects it and gives whether the details dialog opens (workspace width ≤ 1100).
    Q_INVOKABLE bool tapSession(const QString& id, double workspaceWidth);
    // The card of a session of the tab (an empty map when it is gone).
    Q_INVOKABLE QVariantMap details(const QString& id) const;
    // The card's linked job: the Jobs tab with that job selected.
    Q_INVOKABLE void openJob(const QString& jobId);
    Q_INVOKABLE void duplicateSession(const QString& id);
    // Asks first, then deletes every stored session merged into the shown one.
    Q_INVOKABLE void deleteSession(const QString& id);
    // The session's date for the session editor.
    Q_INVOKABLE QDateTime sessionDate(const QString& id) const;
    Q_INVOKABLE QDateTime focusDateTime() const;

    // The merged list the tab works on, for tests.
    const team_schedule::TeamSessions& sessions() const { return sessions_; }

signals:
    void screenStateChanged();
    void changed();

private:
    void rebuild();
    void relayout();
    PellivaneState* state() const;
    const ScheduleBlock* find(const QString& id) const;
    QDate focus() const;

    QPointer<TeamsScreenState> screen_;
    QMetaObject::Connection screenConnection_;
    QMetaObject::Connection clockConnection_;
    QMetaObject::Connection stateConnection_;
    double gridWidth_ = 800;
    double gutter_ = 64;
    double textScale_ = 1;
    bool canManage_ = false;
    team_schedule::TeamSessions sessions_;
    team_schedule::TimeGrid grid_;
    QVariantList days_;
    QVariantList hours_;
    QVariantList blocks_;
    std::optional<team_schedule::TimeGridNowLine> nowLine_;
    QVariantList monthCells_;
};
