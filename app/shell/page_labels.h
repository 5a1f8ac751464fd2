#pragma once

// Short texts that the dashboard, the search, the notification centre and the Reports page
// show for dates, times, sizes and files, read from record times.

#include "records/models.h"

#include <QString>

namespace pagelabels {

QString timeLabel(const RecordTime& time);  // "09:05"
QString dateLabel(const RecordTime& time);  // "Tue 3 Mar"
bool sameDay(const RecordTime& a, const RecordTime& b);
RecordTime startOfDay(const RecordTime& time);  // local 00:00 of the time's calendar day
QString fileSize(qint64 bytes);                 // "1.5 KB"
QString fileIcon(const QString& name);          // "pdf", "document", "image" or "file"

}  // namespace pagelabels
