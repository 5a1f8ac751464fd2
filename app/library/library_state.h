#pragma once

// The Library's part of the central state: its items and the folder last opened.

#include "records/library_records.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

class LibraryState : public StateGroup {
public:
    using StateGroup::StateGroup;

    const QList<LibraryItem>& libraryItems() const { return libraryItems_; }
    // The id of the Library folder last opened (kept under its own preference key).
    const std::optional<QString>& libraryFolder() const { return libraryFolder_; }
    // Replace the values; the caller writes and announces the change.
    void setLibraryItems(QList<LibraryItem> items) { libraryItems_ = std::move(items); }
    void setLibraryFolder(std::optional<QString> folder) { libraryFolder_ = std::move(folder); }
    // What the storage safety group changes the Library with (a deletion into the recovery
    // vault, a restore from it); the caller writes and announces the change.
    void removeLibraryItems(const QSet<QString>& ids);
    void addLibraryItems(const QList<LibraryItem>& items) { libraryItems_ += items; }
    // The items as they were before a change that failed.
    void replaceLibraryItems(QList<LibraryItem> items) { libraryItems_ = std::move(items); }
    // The folder last opened is gone.
    void forgetLibraryFolder() { libraryFolder_.reset(); }

    // ---- Operations ------------------------------------------------------------------------
    // Each failure is an error whose message is the sentence for the user. Import, new
    // folder, rename and move run through the storage gate; share, export and remembering the
    // folder do not.

    // Copies a regular file into the Library folder (through a temporary file, never over a
    // managed file) and appends its record. `name` is the record's name as given.
    QCoro::Task<LibraryItem> importLibraryFile(QString sourcePath, QString name,
                                               std::optional<QString> parentId = std::nullopt);
    // A folder record; a blank name does nothing.
    QCoro::Task<void> createLibraryFolder(QString name, std::optional<QString> parentId);
    // Changes only the record (the managed copy keeps its file name); undo restores the name.
    QCoro::Task<void> renameLibraryItem(QString id, QString name);
    // Moves the items into an existing folder of My library, or to the top level.
    QCoro::Task<void> moveLibraryItems(QSet<QString> ids, std::optional<QString> targetId);
    // Records the names on the items; nothing leaves the device.
    QCoro::Task<void> shareLibraryItems(QStringList ids, QStringList recipients);
    // Writes a copy of a managed file outside the Library folder; returns the written path.
    QCoro::Task<QString> exportLibraryFile(LibraryItem item, QString destination);
    // The folder opened last, kept under its own preference key.
    QCoro::Task<void> rememberLibraryFolder(std::optional<QString> folderId);

    // The item of an id, or none.
    const LibraryItem* item(const QString& id) const;
    // The managed file of a file item, when it is a regular file reached without a link
    // inside the Library folder; none otherwise. Only such a file is read, opened or copied.
    std::optional<QString> managedFile(const LibraryItem& item) const;

    void registerKeys(SnapshotKeys& keys) override;
    void clearLocalData() override {
        libraryItems_.clear();
        libraryFolder_.reset();
    }

private:
    QList<LibraryItem> libraryItems_;
    std::optional<QString> libraryFolder_;
};
