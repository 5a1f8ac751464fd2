#pragma once

// The record that makes a local data reset resumable: written to the preference file
// before anything is deleted, so that a restart finishes the same work for the same
// account and never touches another account's files.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct LocalResetManifest {
    static constexpr int kVersion = 2;

    // The account e-mail, trimmed and lower-cased.
    QString owner;
    // The managed files to delete, each once, in the order found.
    QStringList libraryPaths;

    QByteArray toJsonText() const;
    // Reads a stored manifest; entries of "libraryPaths" that are not texts are ignored and
    // the version is not examined. Fails with a format error when the text is no object.
    static LocalResetManifest fromJsonText(const QByteArray& text);
};

QString storageOwnerKey(const QString& email);

// This account's team documents folder: "TeamDocuments" beside the Library folder, then
// the account key.
QString storageTeamDocumentRoot(const QString& libraryRoot, const QString& email);

// Deletes the manifest's files in order. A path where nothing exists any more is skipped
// (an interrupted run already deleted it); a path that no longer lies in managed storage
// stops the work before that file is touched.
void deleteManagedResetFiles(const QStringList& paths, const std::function<bool(const QString&)>& isManaged);

struct LibraryItem;
struct TeamSpace;

// The managed files of a workspace, each once, in the order found: Library files first,
// then team documents team by team.
QStringList collectResetPaths(const QList<LibraryItem>& libraryItems, const QList<TeamSpace>& teams,
                              const QString& libraryRoot, const QString& teamDocumentRoot);
