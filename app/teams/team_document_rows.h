#pragma once

// The team Documents tab's and document inspector's rules over plain records: which entries
// the table lists and in which order, their kind labels, badges, dates and locations, the
// upload's closing sentence, the jobs a file was shared with in chat, the move chooser's
// folders and the name of a temporary copy.

#include "records/team_records.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace team_document_rows {

inline const QString kAllFileTypes = QStringLiteral("All file types");
QStringList typeFilterValues();

struct DocumentFilter {
    std::optional<QString> folderId;
    QString query;
    QString type = kAllFileTypes;
    // The empty state's wording counts the query as typed, spaces included.
    bool inUse() const { return !query.isEmpty() || type != kAllFileTypes; }
};
// Indices into the team's entries: folders first, then files, each by lower-cased name.
QList<qsizetype> filteredTeamFiles(const QList<TeamFile>& files, const DocumentFilter& filter);

// The lower-cased text after the last dot (the whole name without a dot).
QString documentExtension(const QString& name);
// "Folder", "Word document", "PDF document", "Excel spreadsheet", "CSV spreadsheet", "Image",
// "Text document" or "File".
QString documentType(const TeamFile& entry);
struct DocumentBadge {
    QString letters;  // empty: no badge
    QString colour;
};
DocumentBadge documentBadge(const TeamFile& entry);
// "Today, 09:05" or "Tue 3 Mar 2026".
QString documentDate(const QDateTime& time, const QDateTime& now);
// "Team documents", the parent folder's name, or "Folder unavailable".
QString documentLocation(const QList<TeamFile>& files, const TeamFile& entry);

// The closing sentence of an upload: the error notice when anything failed, else the
// transient message, else nothing.
struct UploadSummary {
    QString notice;
    QString message;
};
UploadSummary uploadSummary(int saved, const QStringList& failures, bool cancelled, bool connectedTeam);

// The inspector's linked jobs: the team's jobs (in team order) named by a "[job:…]" reference
// in any visible message that carries "[file:<id>]". One pass over the messages.
QList<qsizetype> linkedJobs(const TeamSpace& team, const QString& fileId,
                            const QSet<QString>& visibleChannels);
// The first member whose display name or e-mail equals addedBy, ignoring case.
const TeamMember* ownerMember(const TeamSpace& team, const QString& addedBy);

// The move chooser's folders: every folder of the team that is not the entry or below it, in
// the team's order.
QList<TeamFile> moveChoices(const QList<TeamFile>& files, const QString& entryId);

// The file name of a temporary copy: the store's safe name (reserved and control characters
// replaced, trailing dots and spaces dropped, a device name such as CON prefixed), "document"
// when nothing is left.
QString temporaryCopyName(const QString& name);

}  // namespace team_document_rows
