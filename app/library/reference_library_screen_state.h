#pragma once

// The changing state and the logic of the Library screen: the open folder, the search, the
// type tab, the sort and the selection; the rows of the table and of the folder directory;
// the labels of the heading, the details and the dialogs; and the actions, which call the
// Library operations of the central state and report the outcome as a notice.

#include "library/library_listing.h"
#include "shell/kit/row_model.h"
#include "shell/kit/state_follower.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One item as the details panel, the viewer and the thumbnail read it.
QVariantMap libraryItemFacts(const PellivaneState& state, const LibraryItem& item);

// Opens a Library file by id from anywhere: the search's file results.
class LibraryFiles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // The item's facts, or an empty map when no Library file has that id.
    Q_INVOKABLE QVariant item(PellivaneState* state, const QString& id) const;
};

class ReferenceLibraryScreenState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RowModel* items READ items CONSTANT)
    Q_PROPERTY(RowModel* rootFolders READ rootFolderRows CONSTANT)
    Q_PROPERTY(RowModel* sharedFolders READ sharedFolderRows CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY viewChanged)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY viewChanged)
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY viewChanged)
    Q_PROPERTY(bool sortDescending READ sortDescending NOTIFY viewChanged)
    Q_PROPERTY(QString folderId READ effectiveFolder NOTIFY viewChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY viewChanged)
    Q_PROPERTY(bool canEditCurrent READ canEditCurrent NOTIFY viewChanged)
    Q_PROPERTY(QString heading READ headingText NOTIFY viewChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    Q_PROPERTY(QString countLine READ countLineText NOTIFY viewChanged)
    Q_PROPERTY(QVariantList breadcrumbs READ breadcrumbList NOTIFY viewChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY viewChanged)
    Q_PROPERTY(QVariant empty READ emptyValue NOTIFY viewChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool allVisibleSelected READ allVisibleSelected NOTIFY selectionChanged)
    Q_PROPERTY(QVariant selectedItem READ selectedItemValue NOTIFY selectionChanged)
    Q_PROPERTY(QVariant selection READ selectionValue NOTIFY selectionChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY addingChanged)

public:
    explicit ReferenceLibraryScreenState(QObject* parent = nullptr);
    ~ReferenceLibraryScreenState() override;

    RowModel* items() { return &items_; }
    RowModel* rootFolderRows() { return &rootFolders_; }
    RowModel* sharedFolderRows() { return &sharedFolders_; }

    QString query() const { return query_; }
    void setQuery(const QString& text);
    QString tab() const { return tab_; }
    Q_INVOKABLE void setTab(const QString& value);
    QString sortKey() const { return sortKey_; }
    bool sortDescending() const { return sortDescending_; }
    QString effectiveFolder() const { return folder().value_or(QString()); }
    bool searching() const { return !query_.trimmed().isEmpty(); }
    bool canEditCurrent() const;
    QString headingText() const;
    QString subtitle() const;
    QString countLineText() const;
    QVariantList breadcrumbList() const;
    QString footer() const;
    QVariantMap emptyMap() const;
    // Views read these maps by key; as plain values the linter leaves their keys alone.
    QVariant emptyValue() const { return emptyMap(); }
    QVariant selectedItemValue() const { return selectedItem(); }
    QVariant selectionValue() const { return selectionFacts(); }
    QStringList selectedIds() const { return selectedIds_; }
    int selectedCount() const;
    bool allVisibleSelected() const;
    QVariantMap selectedItem() const;
    QVariantMap selectionFacts() const;
    bool adding() const { return adding_; }

    // ---- Listing and selection -----------------------------------------------------------
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void navigateFolder(const QString& id);
    Q_INVOKABLE void sortBy(const QString& key);
    Q_INVOKABLE void selectOnly(const QString& id);
    Q_INVOKABLE void setSelected(const QString& id, bool selected);
    Q_INVOKABLE void setAllVisibleSelected(bool selected);
    Q_INVOKABLE void clearSelection();

    // ---- What menus and dialogs show -----------------------------------------------------
    // One item as the details panel and dialogs read it.
    QVariantMap itemFacts(const QString& id) const;
    Q_INVOKABLE QVariant item(const QString& id) const { return itemFacts(id); }
    // [{label, value, divider}]
    Q_INVOKABLE QVariantList itemMenu(const QString& id) const;
    // Every folder, for "Browse folders": [{id, name, location, current}]
    Q_INVOKABLE QVariantList allFolders() const;
    // [{id, name}] and the id preselected ("" for the top level).
    Q_INVOKABLE QVariantList moveDestinations(const QStringList& ids) const;
    // "All files" (the top level, id "") and then the destinations.
    Q_INVOKABLE QVariant moveChoices(const QStringList& ids) const;
    Q_INVOKABLE QString preselectedDestination(const QStringList& ids) const;
    Q_INVOKABLE QStringList shareRecipients() const;
    Q_INVOKABLE QString deleteQuestion(const QStringList& ids) const;
    Q_INVOKABLE QString copyName(const QString& id) const;

    // ---- Actions -------------------------------------------------------------------------
    // A folder opens in the screen; a file in its default application. A file that would
    // run as a program is opened only after `confirmed` (the screen asks first); the
    // question is `openQuestion`.
    Q_INVOKABLE void open(const QString& id, bool confirmed = false);
    Q_INVOKABLE QString openQuestion(const QString& id) const;
    Q_INVOKABLE void createFolder(const QString& name);
    Q_INVOKABLE void rename(const QString& id, const QString& name);
    Q_INVOKABLE void move(const QStringList& ids, const QString& destination);
    Q_INVOKABLE void share(const QStringList& ids, const QStringList& names);
    Q_INVOKABLE void remove(const QStringList& ids);
    // Asks for a place with the save dialog, then writes the copy.
    Q_INVOKABLE void saveCopy(const QString& id, QQuickItem* context);
    // Picks files with the open dialog and imports them.
    Q_INVOKABLE void upload(QQuickItem* context);
    // Imports files into the open folder, one after the other. Ignored while `blocked` (a
    // dialog, menu or sheet lies above the screen) or while an import runs.
    Q_INVOKABLE void importPaths(const QStringList& paths, bool blocked = false);

    // Dropped files go to `importPaths` while this is set; the screen clears it while a
    // dialog is open.
    Q_INVOKABLE void setDropBlocked(bool blocked) { dropBlocked_ = blocked; }

signals:
    void viewChanged();
    void selectionChanged();
    void addingChanged();
    // A transient message for the screen's message bar.
    void notice(const QString& text);
    // A folder was opened or the search, tab or selection reset: views scroll to the top.
    void folderOpened();

protected:
    void recompute(Change::Areas changed) override;

private:
    QCoro::Task<void> runImport(QStringList paths);
    QCoro::Task<void> runSaveCopy(QString id, QPointer<QQuickItem> context);
    QCoro::Task<void> runUpload(QPointer<QQuickItem> context);
    const QList<LibraryItem>& all() const;
    std::optional<QString> folder() const;
    const LibraryItem* currentFolder() const;
    QString ownerName(const LibraryItem& item) const;
    void relist();
    void changeSelection(QStringList ids);

    RowModel items_;
    RowModel rootFolders_;
    RowModel sharedFolders_;
    QList<int> visible_;
    std::optional<QString> folderId_;
    bool folderTaken_ = false;
    QString query_;
    QString tab_ = QStringLiteral("all");
    QString sortKey_ = QStringLiteral("name");
    bool sortDescending_ = false;
    QStringList selectedIds_;
    bool adding_ = false;
    bool dropBlocked_ = false;
    QMetaObject::Connection dropConnection_;
};
