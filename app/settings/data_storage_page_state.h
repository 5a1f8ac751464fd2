#pragma once

// The changing state of the Data & Storage page: the latest storage inventory (scanned off
// the UI thread, the latest scan winning), the file list's search, source filter, paging
// and selection, the recovery entries, the device-data counts, and the page's actions, run
// one at a time. Every action is an operation of the central state.

#include "shell/kit/row_model.h"
#include "shell/page_models.h"
#include "state/storage_inventory.h"

#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class DataStorageSettingsPageState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    // "storage", "management" or "recovery"
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY pageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY pageChanged)
    Q_PROPERTY(bool hasInventory READ hasInventory NOTIFY pageChanged)
    Q_PROPERTY(QString refreshError READ refreshError NOTIFY pageChanged)
    Q_PROPERTY(QStringList notices READ notices NOTIFY pageChanged)
    Q_PROPERTY(QString managedBytes READ managedBytesLabel NOTIFY pageChanged)
    Q_PROPERTY(QString recoveryBytes READ recoveryBytesLabel NOTIFY pageChanged)
    Q_PROPERTY(QString workspaceBytes READ workspaceBytesLabel NOTIFY pageChanged)
    Q_PROPERTY(QString libraryPath READ libraryPath NOTIFY pageChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY pageChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY pageChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY pageChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY pageChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY pageChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY pageChanged)
    Q_PROPERTY(QString showMoreLabel READ showMoreLabel NOTIFY pageChanged)
    Q_PROPERTY(bool canSelectClearable READ canSelectClearable NOTIFY pageChanged)
    Q_PROPERTY(bool canClearSelected READ canClearSelected NOTIFY pageChanged)
    Q_PROPERTY(RowModel* files READ files CONSTANT)
    Q_PROPERTY(RowModel* recovery READ recovery CONSTANT)
    Q_PROPERTY(RowModel* dataRows READ dataRows CONSTANT)
    Q_PROPERTY(QString recoveryHeading READ recoveryHeading NOTIFY pageChanged)
    Q_PROPERTY(bool syncPaused READ syncPaused NOTIFY pageChanged)
    Q_PROPERTY(bool resetBlocked READ resetBlocked NOTIFY pageChanged)
    Q_PROPERTY(int scansStarted READ scansStarted NOTIFY pageChanged)

public:
    explicit DataStorageSettingsPageState(QObject* parent = nullptr);
    ~DataStorageSettingsPageState() override;

    static constexpr int kPageSize = 75;
    static constexpr int kNoticeDelayMs = 250;
    static constexpr int kPeriodMs = 60000;

    QString section() const { return section_; }
    void setSection(const QString& section);
    bool loading() const { return loading_; }
    bool busy() const;
    bool hasInventory() const { return inventory_.has_value(); }
    QString refreshError() const { return refreshError_; }
    QStringList notices() const { return inventory_ ? inventory_->notices : QStringList{}; }
    QString managedBytesLabel() const;
    QString recoveryBytesLabel() const;
    QString workspaceBytesLabel() const;
    QString libraryPath() const;
    QString search() const { return search_; }
    void setSearch(const QString& text);
    QString filter() const { return filter_; }
    void setFilter(const QString& source);
    int shownCount() const { return shownCount_; }
    int visibleCount() const { return int(visible_.size()); }
    int selectedCount() const { return int(selected_.size()); }
    QString countLine() const;
    QString showMoreLabel() const;
    bool canSelectClearable() const;
    bool canClearSelected() const { return !busy() && !selected_.isEmpty(); }
    RowModel* files() { return &files_; }
    RowModel* recovery() { return &recovery_; }
    RowModel* dataRows() { return &dataRows_; }
    QString recoveryHeading() const;
    bool syncPaused() const;
    // The reset is not offered while the assistant answers or an action runs.
    bool resetBlocked() const;
    int scansStarted() const { return scansStarted_; }
    // Scans not finished yet, overtaken ones included.
    int scansRunning() const { return scansRunning_; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void showMore();
    Q_INVOKABLE void setSelected(const QString& key, bool selected);
    Q_INVOKABLE void selectClearable();
    // The confirmation text for clearing the selected files, or "" when nothing there can
    // be cleared (no dialog then).
    Q_INVOKABLE QString clearQuestion() const;
    Q_INVOKABLE void clearSelected();
    // {title, text} of a file's details dialog.
    Q_INVOKABLE QVariantMap fileDetails(const QString& key) const;
    Q_INVOKABLE void exportData(QQuickItem* context);
    Q_INVOKABLE void resetWorkspace();
    Q_INVOKABLE void resumeSync();
    Q_INVOKABLE void backupLibrary();
    Q_INVOKABLE QString emptyQuestion() const;
    Q_INVOKABLE void emptyRecovery();
    Q_INVOKABLE QString restoreQuestion(const QString& id) const;
    Q_INVOKABLE void restore(const QString& id);
    Q_INVOKABLE QString deleteQuestion(const QString& id) const;
    Q_INVOKABLE void deleteRecovery(const QString& id);
    Q_INVOKABLE QString sourceLabel(const QString& source) const;

    // The inventory read; tests put a reader of their own in its place.
    using InventoryReader = std::function<QCoro::Task<StorageInventory>()>;
    void setInventoryReader(InventoryReader reader) { reader_ = std::move(reader); }

signals:
    void sectionChanged();
    void pageChanged();
    // A transient message for the page's message bar.
    void notice(const QString& text);

protected:
    void recompute(Change::Areas changed) override;

private:
    // What the search and the source filter read of one file, kept beside the inventory so a
    // keystroke compares texts already lower-cased.
    struct FileKey {
        QString text;          // name and path, lower-cased
        unsigned sources = 0;  // one bit per StorageSource
    };
    struct Index {
        QList<FileKey> keys;
        qint64 managedBytes = 0;
        qint64 recoveryBytes = 0;
    };
    static Index indexOf(const StorageInventory& inventory);

    QList<const StoredFileInfo*> visibleFiles() const;
    // The files the search and filter show, worked out once per change of either or of the
    // inventory, never by a getter.
    void refilter();
    void rebuildFiles();
    void rebuildRecovery();
    void rebuildDataRows();
    bool resetRunning() const;
    QCoro::Task<void> runRefresh();
    // Runs one action; its result sentence (or its error) becomes a notice, then a refresh.
    void perform(std::function<QCoro::Task<QString>()> action);
    QCoro::Task<void> runPerform(std::function<QCoro::Task<QString>()> action);
    QCoro::Task<void> runExport(QPointer<QQuickItem> context);

    QString section_ = QStringLiteral("storage");
    std::optional<StorageInventory> inventory_;
    Index index_;
    QList<int> visible_;  // positions in inventory_->files
    // What `visible_` was filtered by, so a search that only grows (a key typed at its end)
    // looks again only at the files the shorter one kept.
    struct Filtered {
        bool valid = false;
        QString needle;
        unsigned wanted = 0;
    };
    Filtered filtered_;
    bool visibleClearable_ = false;
    QString refreshError_;
    bool loading_ = false;
    bool acting_ = false;
    QString search_;
    QString filter_;
    int shownCount_ = kPageSize;
    QSet<QString> selected_;
    QTimer noticeTimer_;
    QTimer periodTimer_;
    int refreshCounter_ = 0;
    int scansStarted_ = 0;
    int scansRunning_ = 0;
    bool started_ = false;
    InventoryReader reader_;
    RowModel files_;
    RowModel recovery_;
    RowModel dataRows_;
};
