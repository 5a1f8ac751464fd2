#pragma once

// The Schedule page's details pane for the chosen session, as one object the page keeps for
// its whole life: typed properties the view binds to, and the session's job as a list. A
// rebuild hands it the session's values afresh; only values that differ tell the view.

#include "shell/kit/row_model.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The pane's single values; empty, with no session shown.
struct ScheduleSessionFields {
    QString sessionId;
    QString title;
    QColor colour = Qt::transparent;
    QString status;
    QString when;
    QString repeat;
    QString description;
    QString location;
    QString calendar;
    QString participants;  // "" without participants to list
    QStringList avatars;   // the names of the first few participants
    bool team = false;
    bool canChange = false;  // may be duplicated and deleted here
    bool operator==(const ScheduleSessionFields&) const = default;
};

class ScheduleSessionPane : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Kept by ScheduleScreenState as its details.")
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(QString sessionId READ sessionId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QColor colour READ colour NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString when READ when NOTIFY changed)
    Q_PROPERTY(QString repeat READ repeat NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QString calendar READ calendar NOTIFY changed)
    Q_PROPERTY(QString participants READ participants NOTIFY changed)
    Q_PROPERTY(QStringList avatars READ avatars NOTIFY changed)
    Q_PROPERTY(bool team READ team NOTIFY changed)
    Q_PROPERTY(bool canChange READ canChange NOTIFY changed)
    // The session's job, keyed by job id: role "jobTitle".
    Q_PROPERTY(RowModel* jobs READ jobs CONSTANT)

public:
    explicit ScheduleSessionPane(QObject* parent = nullptr);

    const ScheduleSessionFields& fields() const { return fields_; }
    bool present() const { return !fields_.sessionId.isEmpty(); }
    QString sessionId() const { return fields_.sessionId; }
    QString title() const { return fields_.title; }
    QColor colour() const { return fields_.colour; }
    QString status() const { return fields_.status; }
    QString when() const { return fields_.when; }
    QString repeat() const { return fields_.repeat; }
    QString description() const { return fields_.description; }
    QString location() const { return fields_.location; }
    QString calendar() const { return fields_.calendar; }
    QString participants() const { return fields_.participants; }
    QStringList avatars() const { return fields_.avatars; }
    bool team() const { return fields_.team; }
    bool canChange() const { return fields_.canChange; }
    RowModel* jobs() { return &jobs_; }

    // Shows these values and job rows; tells the view only what differs.
    void show(ScheduleSessionFields fields, QList<RowModel::Row> jobs);
    // No session is shown.
    void clear() { show({}, {}); }

signals:
    void changed();

private:
    ScheduleSessionFields fields_;
    RowModel jobs_;
};
