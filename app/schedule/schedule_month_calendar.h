#pragma once

// The month calendar's changing state: the chosen day, the shown month, the 42 cells with
// their sessions and the panel of the chosen day. It shows the user's personal sessions; the
// page's filters do not apply.

#include "records/models.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class PellivaneState;

class ScheduleMonthCalendarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PellivaneState* state READ state WRITE setState NOTIFY changed)
    Q_PROPERTY(QDateTime selected READ selected NOTIFY changed)
    Q_PROPERTY(QString monthLabel READ monthLabel NOTIFY changed)
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(QString dayLabel READ dayLabel NOTIFY changed)
    Q_PROPERTY(QString countLabel READ countLabel NOTIFY changed)
    Q_PROPERTY(QVariantList daySessions READ daySessions NOTIFY changed)

public:
    explicit ScheduleMonthCalendarState(QObject* parent = nullptr);

    PellivaneState* state() const { return state_; }
    void setState(PellivaneState* state);
    // Starts on `date`: the selected day at its midnight, the shown month its month.
    Q_INVOKABLE void start(const QDateTime& date);
    void startAt(const RecordTime& date);

    QDateTime selected() const { return selected_.toQDateTime(); }
    const RecordTime& selectedTime() const { return selected_; }
    const RecordTime& month() const { return month_; }
    QString monthLabel() const;
    QVariantList cells() const;
    QString dayLabel() const;
    QString countLabel() const;
    QVariantList daySessions() const;

    // The entries of the personal sessions on that calendar day, by start.
    QList<ScheduleBlock> sessionsFor(const RecordTime& day) const;

    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    Q_INVOKABLE void today();
    Q_INVOKABLE void tapCell(int index);
    Q_INVOKABLE void rebuild() { emit changed(); }

signals:
    void changed();

private:
    QPointer<PellivaneState> state_;
    RecordTime selected_;
    RecordTime month_;
    QMetaObject::Connection connection_;
};
