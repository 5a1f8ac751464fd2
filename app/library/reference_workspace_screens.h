#pragma once

// Labels and small rules that the Library and Settings screens share: dates, sizes and
// types of files, a file's icon and colour, a folder's subtitle, initials and the sentence
// shown for a failed operation. They follow the Library's own rules, which differ from the
// UI kit's (gif and webp are pictures, spreadsheets get their own icon, a blank name still
// gets an initial).

#include "records/library_records.h"
#include "records/record_time.h"

#include <QColor>
#include <QString>

#include <exception>

namespace workspacescreens {

// "Just now", "5 minutes ago", "3 hours ago", "1 day ago", "12 days ago".
QString relativeDate(const RecordTime& date, const RecordTime& now);
QString relativeDate(const RecordTime& date);
// "5 Mar 2025, 09:07", from the date's own calendar fields.
QString dateTimeLabel(const RecordTime& date);
// "1023 B", "1.5 KB", "5.0 MB".
QString fileSize(qint64 bytes);
// "Folder", "PDF document", "Word document", "Spreadsheet", "PNG image", "ZIP file"...
QString typeLabel(const LibraryItem& item);
// The icon name a file row draws: "pdf", "image", "table", "document" or "file".
QString fileIcon(const QString& name);
// PDFs are drawn in red, every other file in the theme's primary colour.
QColor fileColour(const QString& name, const QColor& primary);
QString folderDescription(const QString& name);
// The sentence of a failed operation, without any error-kind word before it.
QString friendlyError(const std::exception& error);
QString friendlyError(std::exception_ptr error);
// The first letters of the first two words, upper-cased; "B" for a blank name.
QString initials(const QString& name);

}  // namespace workspacescreens
