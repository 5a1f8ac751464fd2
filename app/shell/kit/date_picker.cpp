/*
 * Limits a start day to an optional range and tests days against it; an invalid bound leaves its
 * side open, and both bounds count as inside.
 */
#include "shell/kit/date_picker.h"

QDate datePickerStartDay(const QDate& start, const QDate& first, const QDate& last) {
    if (!start.isValid()) return first.isValid() ? first : QDate::currentDate();
    if (first.isValid() && start < first) return first;
    if (last.isValid() && start > last) return last;
    return start;
}

bool datePickerSelectable(const QDate& day, const QDate& first, const QDate& last) {
    return day.isValid() && (!first.isValid() || day >= first) && (!last.isValid() || day <= last);
}
