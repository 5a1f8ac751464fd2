/*
 * Asks the desktop host to show its file chooser and turns the reply into paths with names. pick()
 * holds an application-wide flag while it waits, so a second call fails at once. A reply other
 * than success, or one of an unexpected type, ends in an exception, whereas a reply without a
 * value gives an empty list.
 */
#include "teams/team_file_picker.h"

#include <QScopeGuard>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

#include "records/errors.h"
#include "shell/desktop_channel_call.h"

bool TeamFilePicker::chooserOpen = false;

namespace {

QString lastSegment(const QString& path) {
    // Either separator may come last. In C:\docs/a.pdf they stand at 2 and 7, so the name starts
    // at 8: "a.pdf". With neither, both searches give -1 and the whole text is kept.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

}  // namespace

QCoro::Task<QList<TeamPickedFile>> TeamFilePicker::pick(bool allowMultiple) {
    if (chooserOpen) throw StateError(QString::fromUtf8("A file chooser is already open. Finish it first."));
    // No co_await lies between the check and this line, so two calls on one thread can't both get
    // through.
    chooserOpen = true;
    // Cleared however this ends, also when the waiting task is dropped.
    const auto closeChooser = qScopeGuard([] { chooserOpen = false; });

    // No time limit: the user may take as long as needed.
    QVariantMap request;
    request.insert(QString::fromUtf8("allowMultiple"), allowMultiple);
    const auto answer = co_await callDesktopHost(QString::fromUtf8("pickTeamFiles"), request);
    switch (answer->kind) {
        case DesktopMethodResult::Kind::NotImplemented:
            throw StateError(QString::fromUtf8(
                "Choosing team files needs the updated Brelt host program. Rebuild the whole Windows "
                "application, not only its application library, and try again."));
        case DesktopMethodResult::Kind::Error:
            throw StateError(answer->errorMessage.isEmpty()
                                 ? QString::fromUtf8("The file chooser could not open. Please try again.")
                                 : answer->errorMessage);
        case DesktopMethodResult::Kind::Success:
            break;
    }

    QStringList paths;
    const QVariant& value = answer->value;
    // The list may arrive typed or as generic variants; in the second form a single element that
    // isn't a string rejects the whole answer.
    if (value.metaType().id() == QMetaType::QStringList) {
        paths = value.toStringList();
    } else if (value.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& element : value.toList()) {
            if (element.metaType().id() != QMetaType::QString) {
                throw FormatError(QString::fromUtf8("The file chooser returned an unreadable answer."));
            }
            paths << element.toString();
        }
    } else if (value.isValid()) {
        throw FormatError(QString::fromUtf8("The file chooser returned an unreadable answer."));
    }

    QList<TeamPickedFile> files;
    for (const QString& path : paths) {
        // Trimming serves only this test; the stored path keeps its spaces.
        if (path.trimmed().isEmpty()) continue;
        files.append({path, lastSegment(path)});
    }
    co_return files;
}
