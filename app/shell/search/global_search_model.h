#pragma once

// The search view's model. Every search runs on a thread of its own, against shared copies
// of the workspace's lists taken when the workspace last changed, so a keystroke never waits
// on the UI thread, however large the workspace and whether or not it has been prepared.

#include "shell/search/global_search.h"
#include "state/app_state.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQuickItem;
class QThreadPool;
class QTimer;

// The thread that prepares the workspace for searching and runs the searches, one after
// another: a search asked for while a preparation runs waits for it and then uses it.
QThreadPool* globalSearchThread();

class GlobalSearchModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PellivaneState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY resultsChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY resultsChanged)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, GroupRole, IconRole, HeadingRole };

    explicit GlobalSearchModel(QObject* parent = nullptr);
    ~GlobalSearchModel() override;
    PellivaneState* state() const { return state_; }
    void setState(PellivaneState* state);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    QString caption() const { return globalSearchCaption(shownQuery_, items_.size()); }
    int count() const { return static_cast<int>(items_.size()); }

    // Keystrokes and workspace changes rerun the search once they pause for this long.
    static constexpr int kPauseMs = 120;
    // Starts a pending search at once (Enter acts on what was typed last). True when the rows
    // are already those of the query as typed in the workspace as it is; otherwise `settled`
    // follows once they are.
    Q_INVOKABLE bool flush();
    // The rows shown are those of the query as typed, in the workspace as it is.
    bool isSettled() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Opens a row on the main window that `context` belongs to (the search has closed).
    Q_INVOKABLE void open(int row, QQuickItem* context);

signals:
    void stateChanged();
    void resultsChanged();
    void settled();

private:
    // The workspace's lists as a search read them: shared copies, so the state goes on
    // changing while a search runs, and the rows found keep the records they point at.
    struct Lists;
    // What the search thread keeps from one search to the next.
    struct Searcher;
    // One search's rows, as the search thread hands them back.
    struct Found;

    void takeWorkspace();
    void rerun();
    void rerunAfterPause();
    void show(Found found);

    QPointer<PellivaneState> state_;
    QMetaObject::Connection connection_;
    QString query_;
    QString shownQuery_;  // the query the rows were found for
    QTimer* pause_ = nullptr;
    std::shared_ptr<Searcher> searcher_;
    std::shared_ptr<const Lists> lists_;       // the workspace as it is now
    std::shared_ptr<const Lists> shownLists_;  // the workspace the rows were found in
    quint64 generation_ = 0;                   // raised by every change of the workspace
    quint64 round_ = 0;                        // raised by every search asked for
    quint64 shownRound_ = 0;
    quint64 shownGeneration_ = 0;
    mutable QList<GlobalSearchItem> items_;
    mutable QList<bool> described_;
    QHash<QString, int> groupCounts_;
};
