#pragma once

// Short texts that screens show for dates, times, byte counts and file names. Dates are
// read through their own calendar fields; nothing converts between time zones.

#include "records/record_time.h"
#include "shell/kit/count_label.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

QString timeLabel(const QDateTime& value);
QString dateLabel(const QDateTime& value);
QString shortDay(const QDateTime& value);
bool sameDay(const QDateTime& a, const QDateTime& b);
// The one calendar-day rule for record times: year, month and day, each read in its own zone.
bool sameDay(const RecordTime& a, const RecordTime& b);
QString monthYearLabel(const QDateTime& value);
QString fileSize(qint64 bytes);

enum class FileIconKind { Pdf, Document, Image, Generic };
FileIconKind fileIcon(const QString& name);
// The icon name the views draw for a file kind ("pdf", "document", "image", "file").
QString fileIconName(FileIconKind kind);

// Upper-cased first characters (as a reader counts them) of the first two words, split at
// runs of white space.
QString initialsOf(const QString& name);
// The first user-perceived character of a text; empty for an empty text.
QString firstCharacter(const QString& text);

// The same helpers for the views.
class Labels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString timeLabel(const QDateTime& value) const { return ::timeLabel(value); }
    Q_INVOKABLE QString dateLabel(const QDateTime& value) const { return ::dateLabel(value); }
    Q_INVOKABLE QString shortDay(const QDateTime& value) const { return ::shortDay(value); }
    Q_INVOKABLE bool sameDay(const QDateTime& a, const QDateTime& b) const { return ::sameDay(a, b); }
    Q_INVOKABLE QString monthYearLabel(const QDateTime& value) const { return ::monthYearLabel(value); }
    Q_INVOKABLE QString fileSize(double bytes) const { return ::fileSize(static_cast<qint64>(bytes)); }
    Q_INVOKABLE QString fileIcon(const QString& name) const { return fileIconName(::fileIcon(name)); }
    Q_INVOKABLE QString initials(const QString& name) const { return initialsOf(name); }
    Q_INVOKABLE QString countLabel(double count, const QString& singular, const QString& plural = {}) const {
        return ::countLabel(static_cast<qint64>(count), singular, plural);
    }
};
