/*
 * Decides which picked files may be attached to a message, and lays out reviews, past
 * conversations and finished changes as rows of text. The functions keep no state: they build a
 * new value from their arguments, with the file reader handed to prepareAttachments and the
 * current time to conversationDirectory. Attachments are recognised by file extension through one
 * table, which also feeds the file chooser. reviewCard and completedActivity read loosely typed
 * JSON through jsonText, so an absent key and a null both arrive as empty text.
 */
#include "assistant/assistant_page_rules.h"

#include "platform/open_file_dialog.h"
#include "records/schedule_records.h"
#include "shell/kit/label_helpers.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <boost/json/serialize.hpp>

#include <algorithm>

namespace json = boost::json;

namespace assistant_page {

// Units step at 1,024 and 1,048,576 bytes. Kilobytes are rounded to whole numbers and megabytes
// keep one decimal: 1,536 gives "2 KB" and 1,572,864 gives "1.5 MB".
QString attachmentSizeLabel(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(qRound64(static_cast<double>(bytes) / 1024.0)) + QStringLiteral(" KB");
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

// Takes what follows the last dot, in lower case: "Report.PDF" gives "pdf". A name without a dot
// is returned whole, and a name ending in a dot gives an empty text, which matches no row of the
// table.
QString fileExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}

namespace {

// Extensions must be written in lower case, since they are compared exactly with the lowered
// result of fileExtension. The image flag splits the rows into the two groups that
// pickableExtensions can return.
struct MimeRow {
    const char* extension;
    const char* mimeType;
    bool image;
};
// The chooser offers the rows in this order.
constexpr MimeRow kMimeTypes[] = {
    {"png", "image/png", true},
    {"jpg", "image/jpeg", true},
    {"jpeg", "image/jpeg", true},
    {"webp", "image/webp", true},
    {"gif", "image/gif", true},
    {"pdf", "application/pdf", false},
    {"doc", "application/msword", false},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", false},
    {"rtf", "application/rtf", false},
    {"odt", "application/vnd.oasis.opendocument.text", false},
    {"ppt", "application/vnd.ms-powerpoint", false},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation", false},
    {"xls", "application/vnd.ms-excel", false},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", false},
    {"csv", "text/csv", false},
    {"tsv", "text/tsv", false},
    {"txt", "text/plain", false},
    {"md", "text/markdown", false},
    {"json", "application/json", false},
    {"html", "text/html", false},
    {"xml", "text/xml", false},
};

}  // namespace

// An empty result means that the type is not supported; prepareAttachments relies on this.
QString mimeTypeForExtension(const QString& extension) {
    for (const MimeRow& row : kMimeTypes)
        if (extension == QLatin1String(row.extension)) return QString::fromLatin1(row.mimeType);
    return {};
}

QStringList pickableExtensions(bool images) {
    QStringList out;
    for (const MimeRow& row : kMimeTypes)
        if (row.image == images) out << QString::fromLatin1(row.extension);
    return out;
}

std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Larger files are refused by size anyway; reading one more byte than the limit is enough
    // to know, and keeps a huge pick from filling memory.
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    // A read that fails can still return some bytes, so the error is checked before they are used;
    // otherwise part of a file could pass for the whole. An empty file is no error and gives an
    // empty array.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

// The result starts from the pending list, so the count, duplicate and total checks include files
// attached earlier. An unsupported, unreadable or oversized file is skipped and the next one is
// tried, while a full list or an exceeded total ends the loop. What was accepted until then is
// kept.
PreparedAttachments prepareAttachments(const QList<PellivaneAiAttachment>& pending,
                                       const QStringList& pickedPaths, const FileReader& read) {
    PreparedAttachments out;
    out.attachments = pending;
    // Each sentence is reported once, however many files lead to it.
    const auto problem = [&out](const QString& text) {
        if (!out.problems.contains(text)) out.problems << text;
    };
    for (const QString& path : pickedPaths) {
        if (out.attachments.size() >= kMaxAttachments) {
            problem(QStringLiteral("Only the first 5 files were added."));
            break;
        }
        const QString name = path.isEmpty() ? QString() : pickedFileName(path);
        const QString mimeType = mimeTypeForExtension(fileExtension(name));
        if (path.isEmpty() || mimeType.isEmpty()) {
            problem(name + QStringLiteral(" is not a supported file type."));
            continue;
        }
        // Compared by path and before the read, so picking a file again costs no disk access; it
        // is passed over without a message.
        const bool already = std::any_of(out.attachments.cbegin(), out.attachments.cend(),
                                         [&](const PellivaneAiAttachment& a) { return a.path == path; });
        if (already) continue;
        const std::optional<QByteArray> bytes = read(path);
        if (!bytes) {
            problem(name + QStringLiteral(" could not be read."));
            continue;
        }
        const qint64 size = bytes->size();
        if (size > kMaxFileBytes) {
            problem(name + QStringLiteral(" is over the 6 MB file limit."));
            continue;
        }
        // The sum is taken over the raw sizes. With 5 MB attached, a pick of 4 MB makes 9 MB, and
        // the loop stops without trying smaller files further on.
        qint64 total = size;
        for (const PellivaneAiAttachment& a : out.attachments) total += a.sizeBytes;
        if (total > kMaxTotalBytes) {
            problem(QStringLiteral("Attachments can total up to 8 MB per message."));
            break;
        }
        PellivaneAiAttachment attachment;
        attachment.name = name;
        attachment.path = path;
        attachment.mimeType = mimeType;
        // Base64 turns every 3 bytes into 4 characters, so sizeBytes keeps the size of the file
        // itself for the limits and not the length of this text.
        attachment.data = QString::fromLatin1(bytes->toBase64());
        attachment.sizeBytes = size;
        out.attachments << attachment;
    }
    return out;
}

namespace {
// Times stored in UTC and the clock's local time are compared on the person's own calendar.
bool sameLocalDay(const RecordTime& a, const RecordTime& b) { return sameDay(a.toLocal(), b.toLocal()); }
}  // namespace

// Today's times use a 12-hour clock without a day-half mark: 13:05 gives "1:05", and 0:07 gives
// "12:07" because hour 0 is shown as 12. Other days give the day and the short English month, such
// as "3 Mar".
QString assistantHistoryTime(const RecordTime& time, const RecordTime& now) {
    const RecordTime::Fields local = time.toLocal().fields();
    if (sameLocalDay(time, now)) {
        const int hour = local.hour % 12 == 0 ? 12 : local.hour % 12;
        return QStringLiteral("%1:%2").arg(hour).arg(local.minute, 2, 10, QLatin1Char('0'));
    }
    return QString::number(local.day) + u' ' + QLocale::c().monthName(local.month, QLocale::ShortFormat);
}

// Puts a space before each capital and turns underscores into spaces, then raises the first
// letter: "dueDate" gives "Due Date" and "team_id" gives "Team id". Trimming removes the space
// that a leading capital produces.
QString assistantReviewLabel(const QString& key) {
    QString spaced;
    for (const QChar c : key) {
        if (c.isUpper()) spaced += u' ';
        spaced += c == u'_' ? QChar(u' ') : c;
    }
    spaced = spaced.trimmed();
    if (!spaced.isEmpty()) spaced[0] = spaced.at(0).toUpper();
    return spaced;
}

// Rewrites a date or timestamp as "4 March 2025" and returns other text untouched, outer spaces
// included. The pattern only tests the beginning; the parsing below decides, so "2025-02-30" comes
// back as it was.
QString assistantReviewValue(const QString& text) {
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    const QString trimmed = text.trimmed();
    if (!isoDate.match(trimmed).hasMatch()) return text;
    QDate date;
    if (trimmed.size() == 10) {
        date = QDate::fromString(trimmed, Qt::ISODate);
    } else {
        // The date is taken as written in the timestamp, without conversion to local time:
        // "2025-03-04T23:30:00Z" stays 4 March.
        const QDateTime at = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        if (at.isValid()) date = at.date();
    }
    if (!date.isValid()) return text;
    return QStringLiteral("%1 %2 %3")
        .arg(date.day())
        .arg(QLocale::c().monthName(date.month(), QLocale::LongFormat))
        .arg(date.year());
}

QString assistantRecordIcon(const QString& kind) {
    if (kind == u"job") return QStringLiteral("assignment_turned_in");
    if (kind == u"schedule") return QStringLiteral("calendar");
    if (kind == u"template") return QStringLiteral("description");
    return QStringLiteral("groups");
}

// Accepts the null pointer that if_contains gives for an absent key. Arrays are flattened by
// recursion and blank parts are dropped, so ["Ann", null, ["Bo"]] gives "Ann, Bo". An object comes
// back as its JSON text.
QString jsonText(const json::value* value) {
    if (!value || value->is_null()) return {};
    if (value->is_string()) return QString::fromUtf8(value->as_string().data(), value->as_string().size());
    if (value->is_bool()) return value->as_bool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value->is_int64()) return QString::number(value->as_int64());
    if (value->is_uint64()) return QString::number(value->as_uint64());
    if (value->is_double()) return QString::number(value->as_double());
    if (value->is_array()) {
        QStringList parts;
        for (const json::value& item : value->as_array()) {
            const QString part = jsonText(&item);
            if (!part.trimmed().isEmpty()) parts << part;
        }
        return parts.join(QStringLiteral(", "));
    }
    return QString::fromStdString(json::serialize(*value));
}

ReviewCard reviewCard(const json::object& reviewData) {
    ReviewCard card;
    const QString kind = jsonText(reviewData.if_contains("kind"));
    // The default applies only when the key is absent; a kind that is present but null stays
    // empty. The title below follows the same rule.
    card.kind = reviewData.contains("kind") ? kind : QStringLiteral("item");
    card.icon = assistantRecordIcon(card.kind);
    card.title = reviewData.contains("title") ? jsonText(reviewData.if_contains("title"))
                                              : QStringLiteral("Brelt item");
    static const QStringList ranked = {QStringLiteral("assignee"), QStringLiteral("deadline"),
                                       QStringLiteral("template"), QStringLiteral("team"),
                                       QStringLiteral("status")};
    struct Entry {
        qsizetype rank;
        ReviewField field;
    };
    QList<Entry> entries;
    for (const auto& item : reviewData) {
        const QString key = QString::fromUtf8(item.key().data(), item.key().size());
        if (key == u"kind" || key == u"id" || key == u"title") continue;
        const QString text = jsonText(&item.value());
        if (text.trimmed().isEmpty()) continue;
        // Keys outside the ranked list share the rank 5, behind the named ones, and the stable
        // sort keeps their order in the object. So status, price, assignee come out as assignee
        // (0), status (4), price (5).
        const qsizetype at = ranked.indexOf(key);
        entries.append(
            {at < 0 ? ranked.size() : at, {assistantReviewLabel(key), assistantReviewValue(text)}});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
    for (const Entry& e : entries) card.fields << e.field;
    return card;
}

Directory conversationDirectory(const QList<AssistantConversation>& conversations, const QString& search,
                                const QString& filter, bool showAllPrevious, const RecordTime& now) {
    const QString query = search.trimmed().toLower();
    // Holds pointers into the caller's list, which is not modified while they are in use; the
    // lines returned carry their own ids and titles.
    QList<const AssistantConversation*> kept;
    for (const AssistantConversation& c : conversations) {
        if (!query.isEmpty() && !c.title.toLower().contains(query)) continue;
        if (filter == u"today" && !sameLocalDay(c.updatedAt, now)) continue;
        kept << &c;
    }
    // Newest first, with equal times left in the caller's order. The split into today and previous
    // below keeps this order within each group.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const AssistantConversation* a, const AssistantConversation* b) {
                         return a->updatedAt > b->updatedAt;
                     });
    QList<const AssistantConversation*> today;
    QList<const AssistantConversation*> previous;
    for (const AssistantConversation* c : kept) (sameLocalDay(c->updatedAt, now) ? today : previous) << c;

    Directory out;
    // Describes the result after search and filter, so it is also true when conversations exist
    // but none of them match.
    out.empty = kept.isEmpty();
    const auto row = [&](const AssistantConversation* c) {
        out.lines.append(
            {QStringLiteral("conversation"), c->id, c->title, assistantHistoryTime(c->updatedAt, now)});
    };
    if (!today.isEmpty()) {
        out.lines.append({QStringLiteral("label"), QStringLiteral("Today"), QStringLiteral("Today"), {}});
        for (const AssistantConversation* c : today) row(c);
    }
    if (!previous.isEmpty()) {
        out.lines.append(
            {QStringLiteral("label"), QStringLiteral("Previous"), QStringLiteral("Previous"), {}});
        // Only the previous group is shortened. With 7 entries it shows 5 and "Show more", or all
        // 7 and "Show less"; with exactly 5 there is no such line.
        const qsizetype shown = showAllPrevious ? previous.size() : std::min<qsizetype>(5, previous.size());
        for (qsizetype i = 0; i < shown; ++i) row(previous.at(i));
        if (previous.size() > 5)
            out.lines.append({QStringLiteral("more"),
                              QStringLiteral("more"),
                              showAllPrevious ? QStringLiteral("Show less") : QStringLiteral("Show more"),
                              {}});
    }
    return out;
}

// Walks the messages from the last to the first, so the latest comes out on top, and passes over
// those with neither a confirmation title nor activity records. Rows come from the activity
// records if there are some, otherwise from review data that has an id; failing both, the item
// shows the confirmation detail instead.
QList<CompletedItem> completedActivity(const QList<AssistantChatMessage>& messages) {
    QList<CompletedItem> out;
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        const AssistantChatMessage& m = *it;
        if (m.confirmationTitle.isEmpty() && m.activityRecords.isEmpty()) continue;
        CompletedItem item;
        item.messageId = m.id;
        item.title =
            m.confirmationTitle.isEmpty() ? QStringLiteral("Workspace updated") : m.confirmationTitle;
        const RecordTime::Fields sent = m.sentAt.toLocal().fields();
        // The clock time is handed over as minutes since local midnight: 14:05 becomes 14 * 60 + 5
        // = 845.
        item.when = dateLabel(m.sentAt.toLocal().toQDateTime()) + QStringLiteral(" · ") +
                    formatMinutes(sent.hour * 60 + sent.minute);
        const bool reviewHasId = m.reviewData.contains("id");
        if (m.activityRecords.isEmpty() && !reviewHasId) item.detail = m.confirmationDetail;
        const auto addRecord = [&item](const json::object& record) {
            ActivityRecordRow row;
            row.kind = jsonText(record.if_contains("kind"));
            row.id = jsonText(record.if_contains("id"));
            const QString title = jsonText(record.if_contains("title"));
            row.title = title.isEmpty() ? QStringLiteral("Record") : title;
            const QString change = jsonText(record.if_contains("change"));
            // Only the exact text "Deleted" marks the row as deleted; other spellings still appear
            // in the subtitle but leave this false.
            row.deleted = change == u"Deleted";
            // A record with the change "Created" and the kind "job" reads "Created · job"; one
            // with neither reads "Updated · record".
            row.subtitle = (change.isEmpty() ? QStringLiteral("Updated") : change) + QStringLiteral(" · ") +
                           (row.kind.isEmpty() ? QStringLiteral("record") : row.kind);
            item.records << row;
        };
        if (!m.activityRecords.isEmpty()) {
            for (const json::object& record : m.activityRecords) addRecord(record);
        } else if (reviewHasId) {
            addRecord(m.reviewData);
        }
        out << item;
    }
    return out;
}

}  // namespace assistant_page
