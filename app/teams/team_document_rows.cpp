/*
 * Turns plain team records into what the Documents tab and the inspector show; nothing here
 * changes a record or keeps state between calls. The table gets its rows as indices into the
 * caller's list, so they hold for as long as that list keeps its order and length. Labels and
 * badges both start from documentExtension, while the type filter compares name endings of its
 * own, so a new file kind has to be added in each place. Questions about the tree and about safe
 * names are passed on to the team_documents rules.
 */
#include "teams/team_document_rows.h"

#include "records/errors.h"
#include "shell/kit/label_helpers.h"
#include "teams/team_document_rules.h"
#include "teams/team_schedule_rules.h"

#include <QHash>

#include <algorithm>

namespace team_document_rows {

namespace {

bool endsWithAny(const QString& name, std::initializer_list<const char*> endings) {
    for (const char* ending : endings)
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) return true;
    return false;
}

// The words compared here must match those of typeFilterValues letter for letter. A word that fits
// no branch, kAllFileTypes among them, lets the entry through.
bool passesType(const TeamFile& entry, const QString& type) {
    if (type == u"Folders") return entry.isFolder();
    if (type == u"Documents")
        return !entry.isFolder() && endsWithAny(entry.name, {".doc", ".docx", ".odt", ".rtf", ".txt"});
    if (type == u"PDF files") return entry.name.toLower().endsWith(QLatin1String(".pdf"));
    if (type == u"Spreadsheets") return endsWithAny(entry.name, {".xls", ".xlsx", ".csv", ".ods"});
    if (type == u"Images") return endsWithAny(entry.name, {".png", ".jpg", ".jpeg", ".gif", ".webp"});
    return true;
}

}  // namespace

QStringList typeFilterValues() {
    return {kAllFileTypes,
            QStringLiteral("Folders"),
            QStringLiteral("Documents"),
            QStringLiteral("PDF files"),
            QStringLiteral("Spreadsheets"),
            QStringLiteral("Images")};
}

QList<qsizetype> filteredTeamFiles(const QList<TeamFile>& files, const DocumentFilter& filter) {
    const QString q = filter.query.trimmed().toLower();
    struct Row {
        bool file;
        QString key;
        qsizetype index;
    };
    QList<Row> rows;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const TeamFile& entry = files[i];
        // Without a query, an open folder lists its direct children. At the root, a folder that
        // has a parent fails the comparison and is dropped, while a file inside a folder skips the
        // test and is still listed. A query ignores the open folder and searches the whole team.
        if (q.isEmpty() && (filter.folderId || (entry.isFolder() && entry.parentId))) {
            if (entry.parentId != filter.folderId) continue;
        }
        const QString lower = entry.name.toLower();
        if (!q.isEmpty() && !lower.contains(q)) continue;
        if (!passesType(entry, filter.type)) continue;
        rows.append({!entry.isFolder(), lower, i});
    }
    // Folders sort first because their `file` flag is false. The sort is stable, so "Plan" and
    // "plan", which share a key, stay in the team's order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.file != b.file) return !a.file;
        return a.key < b.key;
    });
    QList<qsizetype> result;
    result.reserve(rows.size());
    for (const Row& row : rows) result.append(row.index);
    return result;
}

QString documentExtension(const QString& name) {
    // "archive.tar.gz" gives "gz", "README" gives "readme" and "notes." gives an empty text.
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}

QString documentType(const TeamFile& entry) {
    if (entry.isFolder()) return QStringLiteral("Folder");
    const QString ext = documentExtension(entry.name);
    if (ext == u"doc" || ext == u"docx") return QStringLiteral("Word document");
    if (ext == u"pdf") return QStringLiteral("PDF document");
    if (ext == u"xls" || ext == u"xlsx") return QStringLiteral("Excel spreadsheet");
    if (ext == u"csv") return QStringLiteral("CSV spreadsheet");
    if (ext == u"png" || ext == u"jpg" || ext == u"jpeg" || ext == u"gif" || ext == u"webp")
        return QStringLiteral("Image");
    if (ext == u"txt") return QStringLiteral("Text document");
    return QStringLiteral("File");
}

DocumentBadge documentBadge(const TeamFile& entry) {
    if (entry.isFolder()) return {};
    const QString ext = documentExtension(entry.name);
    if (ext == u"doc" || ext == u"docx") return {QStringLiteral("W"), QStringLiteral("#265EAA")};
    if (ext == u"pdf") return {QStringLiteral("PDF"), QStringLiteral("#BA302A")};
    // A CSV file shares the spreadsheet badge, although documentType gives it a label of its own.
    if (ext == u"xls" || ext == u"xlsx" || ext == u"csv")
        return {QStringLiteral("X"), QStringLiteral("#237648")};
    return {};
}

QString documentDate(const QDateTime& time, const QDateTime& now) {
    if (sameDay(time, now)) return QStringLiteral("Today, ") + timeLabel(time);
    return dateLabel(time) + u' ' + QString::number(time.date().year());
}

QString documentLocation(const QList<TeamFile>& files, const TeamFile& entry) {
    if (!entry.parentId) return QStringLiteral("Team documents");
    const TeamFile* parent = team_documents::findTeamFile(files, *entry.parentId);
    // A parent id that matches no record in the list still gets a text, so the caller needs no
    // check of its own.
    return parent ? parent->name : QStringLiteral("Folder unavailable");
}

UploadSummary uploadSummary(int saved, const QStringList& failures, bool cancelled, bool connectedTeam) {
    const QString count =
        QString::number(saved) + (saved == 1 ? QStringLiteral(" document") : QStringLiteral(" documents"));
    const QString suffix = cancelled ? QStringLiteral(" Remaining uploads cancelled.") : QString();
    UploadSummary summary;
    // Any failure moves the whole result into the notice, including the count that was saved. With
    // 2 saved and 5 failures it reads "2 documents saved.", then the first three failures, then "2
    // more files failed." With nothing saved, failed or cancelled, both texts stay empty.
    if (!failures.isEmpty()) {
        summary.notice = count + QStringLiteral(" saved.") + suffix + u' ' + failures.mid(0, 3).join(u' ');
        if (failures.size() >= 4)
            summary.notice +=
                u' ' + QString::number(failures.size() - 3) + QStringLiteral(" more files failed.");
    } else if (saved > 0 || cancelled) {
        summary.message =
            count + (connectedTeam ? QStringLiteral(" uploaded") : QStringLiteral(" saved on this device")) +
            u'.' + suffix;
    }
    return summary;
}

QList<qsizetype> linkedJobs(const TeamSpace& team, const QString& fileId,
                            const QSet<QString>& visibleChannels) {
    const QString fileRef = QStringLiteral("[file:") + fileId + u']';
    QSet<QString> ids;
    for (const TeamMessage& message : team.messages) {
        if (!visibleChannels.contains(message.channelId)) continue;
        if (!message.body.contains(fileRef)) continue;
        // One message may name several jobs, so the search goes on behind each tag it finds.
        for (qsizetype at = message.body.indexOf(QLatin1String("[job:")); at >= 0;
             at = message.body.indexOf(QLatin1String("[job:"), at + 1)) {
            // 5 is the length of "[job:". For "[job:j7]" at position 0 the id runs from 5 up to
            // the bracket at 7, which gives "j7".
            const qsizetype start = at + 5;
            const qsizetype end = message.body.indexOf(u']', start);
            // When no bracket closes this tag, none can close a later one either, so the rest of
            // the message is skipped.
            if (end < 0) break;
            // An empty "[job:]" names nothing and is passed over.
            if (end > start) ids.insert(message.body.mid(start, end - start));
        }
    }
    QList<qsizetype> jobs;
    if (ids.isEmpty()) return jobs;
    // Walking the team's jobs instead of the ids gives the team's order, lists a job once however
    // often it was mentioned, and drops ids that match no job.
    for (qsizetype i = 0; i < team.jobs.size(); ++i)
        if (ids.contains(team.jobs[i].id)) jobs.append(i);
    return jobs;
}

// The result points into team.members, so it must not outlive that list or a change to it.
const TeamMember* ownerMember(const TeamSpace& team, const QString& addedBy) {
    const QString wanted = addedBy.toLower();
    for (const TeamMember& member : team.members)
        if (team_schedule::memberDisplayName(member).toLower() == wanted || member.email.toLower() == wanted)
            return &member;
    return nullptr;
}

QList<TeamFile> moveChoices(const QList<TeamFile>& files, const QString& entryId) {
    // The branch includes entryId itself, so one test rules out both the entry and the folders
    // below it.
    const QSet<QString> branch = team_documents::teamDocumentBranch(files, entryId);
    QList<TeamFile> choices;
    for (const TeamFile& entry : files)
        if (entry.isFolder() && !branch.contains(entry.id)) choices.append(entry);
    return choices;
}

QString temporaryCopyName(const QString& name) {
    try {
        return team_documents::teamFileName(name);
    } catch (const FormatError&) {}
    // Empty after cleaning, or longer than the store allows: keep the end with the extension.
    const QString trimmed = name.trimmed();
    // A 200-unit name ending in ".pdf" loses its first 20 units and keeps the extension. The
    // shortened text can still be refused, for instance when it consists of dots, and then the
    // fixed name is used.
    if (trimmed.size() > team_documents::kMaxNameLength) {
        try {
            return team_documents::teamFileName(trimmed.right(team_documents::kMaxNameLength));
        } catch (const FormatError&) {}
    }
    return QStringLiteral("document");
}

}  // namespace team_document_rows
