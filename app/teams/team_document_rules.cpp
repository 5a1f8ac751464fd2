/*
 * Holds the rules for a team's document tree, the reading of a file object from the service, and
 * the layout of the local vault. The tree is a flat list in which a record points upwards through
 * parentId, so the upward walks look parents up by id and remember the ids they have visited,
 * which makes them end even on a cycle. Failures the user should read leave as FormatError, while
 * questions about the tree or a path are answered with a plain value. The vault paths nest: the
 * account's root comes first and the team's key is joined to it.
 */
#include "teams/team_document_rules.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_time.h"
#include "state/storage_files.h"
#include "state/storage_repository.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace team_documents {

namespace {

bool reservedCharacter(QChar c) {
    static const QString reserved = QStringLiteral("<>:\"/\\|?*");
    return c.unicode() < 32 || reserved.contains(c);
}

// A missing key and a JSON null both count as none, so the defaults chosen by the caller cover the
// two cases alike.
std::optional<QString> textOf(const boost::json::object& object, std::string_view key) {
    const auto* value = object.if_contains(key);
    if (!value || value->is_null()) return std::nullopt;
    return json_read::textFormOf(*value);
}

}  // namespace

QString teamFileName(const QString& name) {
    QString cleaned = name.trimmed();
    for (QChar& c : cleaned)
        if (reservedCharacter(c)) c = u'_';
    // Dots and spaces are stripped together because they may alternate: "a:b. ." has become "a_b.
    // ." by now and ends as "a_b".
    qsizetype end = cleaned.size();
    while (end > 0 && (cleaned[end - 1] == u'.' || cleaned[end - 1] == u' ')) --end;
    cleaned.truncate(end);
    if (cleaned.isEmpty()) throw FormatError(QStringLiteral("Enter a file or folder name."));
    // The device word must be the whole name or stand before the first dot: "con.txt" becomes
    // "_con.txt", while "console" is left as it is.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\.|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(cleaned).hasMatch()) cleaned.prepend(u'_');
    // The length is tested last so that the added "_" counts: a 180-unit name starting with "CON."
    // grows to 181 and is refused.
    if (cleaned.size() > kMaxNameLength)
        throw FormatError(QStringLiteral("Use a name of 180 characters or fewer."));
    return cleaned;
}

// The result points into the caller's list and is null when the id is unknown. With duplicate ids
// the first record wins.
const TeamFile* findTeamFile(const QList<TeamFile>& files, const QString& id) {
    for (const TeamFile& file : files)
        if (file.id == id) return &file;
    return nullptr;
}

bool teamFileIsProtected(const QList<TeamFile>& files, const TeamFile& file) {
    QSet<QString> visited;
    const TeamFile* current = &file;
    // The walk starts at the record itself, so its own lock counts. A parent id without a record
    // makes `current` null and ends the walk as not protected.
    while (current) {
        if (visited.contains(current->id)) return false;
        visited.insert(current->id);
        if (current->locked) return true;
        if (!current->parentId) return false;
        current = findTeamFile(files, *current->parentId);
    }
    return false;
}

QSet<QString> teamDocumentBranch(const QList<TeamFile>& files, const QString& id) {
    QSet<QString> branch{id};
    // A child may stand before its parent in the list, so passes repeat until one adds nothing.
    // With c (under b) listed before b (under a), the branch of a gains b in the first pass and c
    // in the second. Every further pass needs a new id, so a cycle cannot keep the loop going.
    for (bool grew = true; grew;) {
        grew = false;
        for (const TeamFile& file : files) {
            if (file.parentId && branch.contains(*file.parentId) && !branch.contains(file.id)) {
                branch.insert(file.id);
                grew = true;
            }
        }
    }
    return branch;
}

bool movesIntoItself(const QList<TeamFile>& files, const QString& fileId,
                     const std::optional<QString>& destination) {
    QSet<QString> visited;
    std::optional<QString> current = destination;
    // The walk climbs from the destination. If a holds b, moving a into b goes from b to a and is
    // refused. A destination without a record ends the walk with false, so its existence has to be
    // checked separately.
    while (current) {
        if (*current == fileId || visited.contains(*current)) return true;
        visited.insert(*current);
        const TeamFile* record = findTeamFile(files, *current);
        current = record ? record->parentId : std::nullopt;
    }
    return false;
}

TeamFile remoteTeamFile(const boost::json::value& json) {
    static const boost::json::object empty;
    // Anything that is not an object is read as an empty one and so fails below for its missing
    // ID.
    const boost::json::object& object = json.is_object() ? json.as_object() : empty;
    TeamFile file;
    const auto id = textOf(object, "id");
    if (!id || id->isEmpty()) throw FormatError(QStringLiteral("The server returned a file without an ID."));
    file.id = *id;
    file.name = textOf(object, "name").value_or(QStringLiteral("Untitled"));
    // Fractions are cut off, so 12.9 becomes 12, and an unsigned value too large for qint64 is
    // capped at its maximum. A missing or null size leaves the record's default.
    if (const auto* size = object.if_contains("size"); size && !size->is_null()) {
        if (size->is_int64())
            file.size = size->as_int64();
        else if (size->is_uint64())
            file.size = static_cast<qint64>(std::min<std::uint64_t>(size->as_uint64(), INT64_MAX));
        else if (size->is_double())
            file.size = static_cast<qint64>(std::trunc(size->as_double()));
        else
            throw FormatError(QStringLiteral("The server returned a file with an unreadable size."));
    }
    auto addedBy = textOf(object, "uploadedByName");
    // The second key is read just when the first is missing or null.
    if (!addedBy) addedBy = textOf(object, "addedBy");
    file.addedBy = addedBy.value_or(QString());
    // Nothing but a JSON true counts; the text "true" or the number 1 reads as false.
    const auto isTrue = [&](std::string_view key) {
        const auto* value = object.if_contains(key);
        return value && value->is_bool() && value->as_bool();
    };
    file.locked = isTrue("ownerLocked") || isTrue("locked");
    file.kind = textOf(object, "kind").value_or(QStringLiteral("file"));
    file.parentId = textOf(object, "parentId");
    file.contentType = textOf(object, "contentType").value_or(QString());
    if (const auto* updated = object.if_contains("updatedAt"); updated && !updated->is_null()) {
        if (updated->is_number()) {
            // The service's number is in milliseconds and the record wants microseconds. The cast
            // drops a fraction first, so 1500.7 becomes 1500 and then 1500000.
            const double millis = updated->to_number<double>();
            file.updatedAt =
                RecordTime::fromMicrosecondsSinceEpoch(static_cast<std::int64_t>(millis) * 1000, false);
        } else {
            file.updatedAt = RecordTime::parseIso(json_read::textFormOf(*updated));
        }
    }
    return file;
}

QString teamDocumentsOwnerRoot(const QString& libraryRoot, const QString& email) {
    return storage_files::join(
        storage_files::join(storage_files::parentOf(libraryRoot), QStringLiteral("TeamDocuments")),
        StorageRecoveryRepository::accountKey(email));
}

// Hashing gives a folder name of fixed length made of hex digits, whatever characters the id
// holds. Changing the length or the encoding would point existing teams at other folders.
QString teamKey(const QString& teamId) {
    return QString::fromLatin1(
        QCryptographicHash::hash(teamId.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

QString teamDocumentsRoot(const QString& ownerRoot, const QString& teamId) {
    return storage_files::join(ownerRoot, teamKey(teamId));
}

bool isManagedTeamDocumentPathUnder(const std::optional<QString>& path, const QString& ownerRoot) {
    if (!path || path->isEmpty()) return false;
    try {
        // A file system error is answered with false, so callers can use this as a plain question;
        // other exceptions still pass through.
        return storage_files::isManagedPath(*path, ownerRoot);
    } catch (const FileSystemError&) {
        return false;
    }
}

}  // namespace team_documents
