#pragma once

// The week computation and the grid geometry of the Schedule page, as pure functions over
// records, so the page and its tests share them.

#include "records/models.h"

#include <QList>
#include <QSet>
#include <QString>

namespace schedule_grid {
constexpr double kHourHeight = 66;
constexpr double kGutterWidth = 55;
constexpr double kHeaderHeight = 64;
constexpr double kFoot = 18;
constexpr double kMinBlockHeight = 44;
constexpr double kMinBlockWidth = 36;
}  // namespace schedule_grid

// The shown days of the week holding `selected`: Sunday to Saturday when the week starts on
// Sunday and weekends show, else from Monday; 7 days with weekends, 5 without. Calendar days
// at local midnight, so a daylight-saving change never moves the week.
QList<RecordTime> scheduleWeekDays(const RecordTime& selected, bool showWeekends,
                                   const QString& weekStartsOn);

// The filters of the page.
struct ScheduleFilters {
    bool myCalendar = true;
    QSet<QString> teams;
    QSet<QString> types;
    bool passes(const ScheduleBlock& session) const;
};

// Where one session of the week sits in the grid. Sessions whose drawn blocks overlap on one
// day share the column side by side: `lane` of `lanes`.
struct GridPlacement {
    int index = 0;  // in the week's sessions
    int column = 0;
    double top = 0;
    double height = 0;
    int lane = 0;
    int lanes = 1;
};
double scheduleBodyHeight(int startHour, int endHour);
QList<GridPlacement> placeWeekSessions(const QList<RecordTime>& days, const QList<ScheduleBlock>& sessions,
                                       int startHour, int endHour);
// The block's left edge and width in a column `columnWidth` wide.
struct GridBox {
    double left = 0;
    double width = 0;
};
GridBox gridBlockBox(const GridPlacement& placement, double columnWidth);
// The column under a horizontal position of the day area, clamped to the shown days.
int gridColumnAt(double x, double columnWidth, int days);
// The top of the current-time line, or a negative value when it is not drawn.
double currentTimeLineTop(const QList<RecordTime>& days, const RecordTime& now, int startHour, int endHour);

// The mini calendar's month step: the same day in the month before or after, clamped to that
// month's last day (31 January gives 28 February).
RecordTime miniCalendarMonthStep(const RecordTime& selected, int months);
// The 42 days of a month grid that starts on the Monday on or before the month's first day.
QList<RecordTime> monthGridDays(const RecordTime& month);
