#pragma once

// The Library's part of the central state: its items and the folder last opened.

#include "records/library_records.h"
#include "state/state_core.h"

#include <QList>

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

    void registerKeys(SnapshotKeys& keys) override;
    void clearLocalData() override {
        libraryItems_.clear();
        libraryFolder_.reset();
    }

private:
    QList<LibraryItem> libraryItems_;
    std::optional<QString> libraryFolder_;
};
