#pragma once

// The values, checks and writes of the session editor, the one dialog in which a schedule
// entry is created or edited. A new entry can repeat by rule and is then written as a whole
// series; a team entry is written through the team's schedule, and shown read-only to people
// who do not manage the team. Nothing reaches the workspace before Save.

#include "records/models.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PellivaneState;

class SessionEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY changed)
    Q_PROPERTY(bool isTeam READ isTeam NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString readOnlyTitle READ readOnlyTitle NOTIFY changed)
    Q_PROPERTY(QString readOnlyText READ readOnlyText NOTIFY changed)
    Q_PROPERTY(QVariantList jobChoices READ jobChoices NOTIFY changed)
    Q_PROPERTY(QString jobId READ jobId WRITE setJobId NOTIFY changed)
    Q_PROPERTY(QDateTime date READ date NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(int startMinutes READ startMinutes NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY changed)
    Q_PROPERTY(QVariantList durationChoices READ durationChoices NOTIFY changed)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY changed)
    Q_PROPERTY(QStringList typeChoices READ typeChoices NOTIFY changed)
    Q_PROPERTY(QString visibility READ visibility WRITE setVisibility NOTIFY changed)
    Q_PROPERTY(QVariantList visibilityChoices READ visibilityChoices NOTIFY changed)
    Q_PROPERTY(QString audience READ audience WRITE setAudience NOTIFY changed)
    Q_PROPERTY(QVariantList members READ members NOTIFY changed)
    Q_PROPERTY(QString repeatRule READ repeatRule WRITE setRepeatRule NOTIFY changed)
    Q_PROPERTY(QDateTime until READ until NOTIFY changed)
    Q_PROPERTY(QString untilText READ untilText NOTIFY changed)
    Q_PROPERTY(QDateTime datePickerFirst READ datePickerFirst NOTIFY changed)
    Q_PROPERTY(QDateTime datePickerLast READ datePickerLast NOTIFY changed)
    Q_PROPERTY(QDateTime untilPickerFirst READ untilPickerFirst NOTIFY changed)
    Q_PROPERTY(QDateTime untilPickerLast READ untilPickerLast NOTIFY changed)
    Q_PROPERTY(QDateTime untilPickerStart READ untilPickerStart NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit SessionEditorState(QObject* parent = nullptr);

    // Sets the values for an entry (empty id: a new one) on `day`, in the name of the team
    // `teamId` when given. Call once, before the dialog shows.
    Q_INVOKABLE void start(PellivaneState* state, const QString& sessionId, const QDateTime& day,
                           const QString& teamId);
    void start(PellivaneState* state, const std::optional<ScheduleBlock>& session,
               const std::optional<RecordTime>& day, const std::optional<TeamSpace>& team);

    bool isNew() const { return !editing_; }
    bool readOnly() const { return readOnly_; }
    bool isTeam() const { return team_.has_value(); }
    QString heading() const;
    QString title() const { return title_; }
    QString location() const { return location_; }
    QString description() const { return description_; }
    QString notes() const { return notes_; }
    QString readOnlyTitle() const;
    QString readOnlyText() const;
    QVariantList jobChoices() const;
    QString jobId() const { return jobId_; }
    void setJobId(const QString& id);
    QDateTime date() const { return date_.toQDateTime(); }
    QString dateText() const;
    int startMinutes() const { return startMinutes_; }
    QString timeText() const;
    int duration() const { return duration_; }
    void setDuration(int minutes);
    QVariantList durationChoices() const;
    QString type() const { return type_; }
    void setType(const QString& type);
    QStringList typeChoices() const;
    QString visibility() const { return visibility_; }
    void setVisibility(const QString& visibility);
    QVariantList visibilityChoices() const;
    QString audience() const { return audience_; }
    void setAudience(const QString& audience);
    QVariantList members() const;
    QString repeatRule() const { return repeatRule_; }
    void setRepeatRule(const QString& rule);
    QDateTime until() const { return until_.toQDateTime(); }
    QString untilText() const;
    QDateTime datePickerFirst() const;
    QDateTime datePickerLast() const;
    QDateTime untilPickerFirst() const { return date_.toQDateTime(); }
    QDateTime untilPickerLast() const;
    QDateTime untilPickerStart() const;
    QString errorText() const { return errorText_; }
    bool busy() const { return busy_; }
    const QStringList& participants() const { return participants_; }

    // The pickers' values, held to the ranges the pickers offer: a value outside them is
    // refused with a sentence in `errorText` and changes nothing.
    // A day picked in the date picker; the until date follows when it fell behind.
    Q_INVOKABLE void pickDate(const QDateTime& day);
    Q_INVOKABLE void pickTime(int hour, int minute);
    Q_INVOKABLE void pickUntil(const QDateTime& day);
    Q_INVOKABLE void toggleParticipant(const QString& email);

    // Checks and writes the entries. A failed check sets `errorText` and keeps everything;
    // success emits `finished` with the number of entries written. A team write waits for
    // the team's schedule (Save and Delete wait with it) and reports a failure through
    // `message`, leaving the dialog open.
    Q_INVOKABLE void save(const QString& title, const QString& description, const QString& notes,
                          const QString& location);
    // Deletes the edited entry (a personal one offers undo; a team one is asked for first by
    // the view); emits `finished` with 0 once done.
    Q_INVOKABLE void remove();

    // The entries a save would write, after the checks; none with `errorText` set on failure.
    std::optional<QList<ScheduleBlock>> buildEntries(const QString& title, const QString& description,
                                                     const QString& notes, const QString& location);

signals:
    void changed();
    void finished(int written);
    void message(const QString& text);

private:
    QCoro::Task<void> runTeamWrite(QCoro::Task<void> write, int written);
    bool jobAttachable(const QString& id, bool current) const;
    void refuse(const QString& sentence);

    QPointer<PellivaneState> state_;
    std::optional<ScheduleBlock> editing_;
    std::optional<TeamSpace> team_;
    bool readOnly_ = false;
    QString title_, location_, description_, notes_;
    QList<JobItem> attachableJobs_;
    QString jobId_;
    RecordTime date_;
    int startMinutes_ = 540;
    int duration_ = 60;
    QString type_ = QStringLiteral("Planning");
    QString visibility_ = QStringLiteral("private");
    QString audience_ = QStringLiteral("none");
    QStringList participants_;
    QString repeatRule_ = QStringLiteral("none");
    RecordTime until_;
    QString errorText_;
    bool busy_ = false;
};
