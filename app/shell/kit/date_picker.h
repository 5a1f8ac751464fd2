#pragma once

// The rules of the shared date picker: which days it offers and on which day it opens.

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The day the picker opens on: `start`, moved into first … last when it lies outside, so a
// picker never opens on a month where no day can be chosen.
QDate datePickerStartDay(const QDate& start, const QDate& first, const QDate& last);
bool datePickerSelectable(const QDate& day, const QDate& first, const QDate& last);

class DatePickers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QDateTime startDay(const QDateTime& start, const QDateTime& first,
                                   const QDateTime& last) const {
        return QDateTime(datePickerStartDay(start.date(), first.date(), last.date()), QTime(0, 0));
    }
    Q_INVOKABLE bool selectable(const QDateTime& day, const QDateTime& first, const QDateTime& last) const {
        return datePickerSelectable(day.date(), first.date(), last.date());
    }
    // The same moment's calendar date at local midnight, for the month grid's day values.
    static QDate dateOf(const QVariant& value) {
        return value.isValid() ? value.toDateTime().date() : QDate();
    }
    Q_INVOKABLE QDateTime dayOf(int year, int month, int day) const {
        return QDateTime(QDate(year, month, day), QTime(0, 0));
    }
};
