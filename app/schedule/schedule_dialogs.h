#pragma once

// Opens the schedule's dialogs (the session editor, the month calendar) over the window of
// any screen, and carries the short messages they leave behind to the shell's message bar.

#include <QDateTime>
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class PellivaneState;

class ScheduleDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The session editor on the session `sessionId` (empty for a new one on `day`, or now when
    // `day` is invalid), in the name of the team `teamId` when given. Its `finished` signal
    // fires once it has closed.
    Q_INVOKABLE QObject* showSessionEditor(QQuickItem* context, PellivaneState* state,
                                           const QString& sessionId, const QDateTime& day,
                                           const QString& teamId = {});
    // The month calendar opened on `date`; its `finished(day)` gives the chosen day, or
    // undefined when it was dismissed.
    Q_INVOKABLE QObject* showScheduleMonthCalendar(QQuickItem* context, PellivaneState* state,
                                                   const QDateTime& date);

signals:
    // A transient message for the shell's message bar.
    void notice(const QString& text);
};
