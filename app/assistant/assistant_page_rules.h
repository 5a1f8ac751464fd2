#pragma once

// The Assistant page's rules that need no window: size and time labels, the file types an
// online message may carry and the checks a picked file passes, the review card's fields, the
// conversation directory's groups, the completed changes of the Activity tab, and the reply
// text turned into the markup the message view shows. Pure functions.

#include "assistant/assistant_reply_markdown.h"
#include "assistant/remote_ai_gateway.h"
#include "records/assistant_records.h"
#include "records/record_time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <boost/json/object.hpp>

#include <functional>
#include <optional>

namespace assistant_page {

// "1023 B", "1 KB", "1024 KB", "6.0 MB".
QString attachmentSizeLabel(qint64 bytes);

// The text after the last "." of a file name, lower-cased (the whole name when it has none).
QString fileExtension(const QString& name);
// The MIME type of an extension an online message may carry; empty when it may not.
QString mimeTypeForExtension(const QString& extension);
// The extensions the file chooser offers for images or for documents.
QStringList pickableExtensions(bool images);

inline constexpr qsizetype kMaxAttachments = 5;
inline constexpr qint64 kMaxFileBytes = 6 * 1024 * 1024;
inline constexpr qint64 kMaxTotalBytes = 8 * 1024 * 1024;

// What became of a set of picked files: the pending list after them and the sentences for the
// message bar (distinct, in the order they first occurred).
struct PreparedAttachments {
    QList<PellivaneAiAttachment> attachments;
    QStringList problems;
};
// Reads a file whole; none when it cannot be read.
using FileReader = std::function<std::optional<QByteArray>(const QString& path)>;
// Adds the picked paths to a copy of `pending` under the page's limits (five files, 6 MB each,
// 8 MB in all); a file that fails a check is reported and the others still go on, but for the
// two limits that end the loop.
PreparedAttachments prepareAttachments(const QList<PellivaneAiAttachment>& pending,
                                       const QStringList& pickedPaths, const FileReader& read);
// The reader used on the device: the file's bytes, none when it cannot be opened or read.
std::optional<QByteArray> readWholeFile(const QString& path);

// The directory's time of a conversation: "3:45" (12-hour clock, no AM/PM) on the day of
// `now`, else "5 Mar".
QString assistantHistoryTime(const RecordTime& time, const RecordTime& now);

// "dueDate" gives "Due Date", "start_minutes" gives "Start minutes".
QString assistantReviewLabel(const QString& key);
// A review value: an ISO date (or date and time) shows as "5 March 2025"; any other text as it is.
QString assistantReviewValue(const QString& text);
// The icon of a reviewed or touched record's kind.
QString assistantRecordIcon(const QString& kind);
struct ReviewField {
    QString label;
    QString value;
};
struct ReviewCard {
    QString kind;  // "item" when the data has none
    QString icon;
    QString title;
    QList<ReviewField> fields;  // every shown field, in rank order; the card shows the first three
};
ReviewCard reviewCard(const boost::json::object& reviewData);
// A JSON value as the page shows it: text as it is, numbers and booleans written out, null
// and missing as empty.
QString jsonText(const boost::json::value* value);

// The conversation directory as lines: group labels, conversation rows and the "Show more"
// toggle, for a search text and the filter ("all" or "today").
struct DirectoryLine {
    QString kind;  // "label", "conversation", "more"
    QString id;    // the conversation's id; the label's text; "more"
    QString title;
    QString time;
};
struct Directory {
    QList<DirectoryLine> lines;
    bool empty = true;  // no conversation matches
};
Directory conversationDirectory(const QList<AssistantConversation>& conversations, const QString& search,
                                const QString& filter, bool showAllPrevious, const RecordTime& now);

// One completed change of the Activity tab, latest first.
struct ActivityRecordRow {
    QString kind;
    QString id;
    QString title;
    QString subtitle;  // "Created · job"
    bool deleted = false;
};
struct CompletedItem {
    QString messageId;
    QString title;
    QString when;    // "Tue 4 Mar · 2:05 PM"
    QString detail;  // shown only when there are no records
    QList<ActivityRecordRow> records;
};
QList<CompletedItem> completedActivity(const QList<AssistantChatMessage>& messages);

}  // namespace assistant_page
