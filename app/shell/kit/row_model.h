#pragma once

// The one list model behind every list a view shows. Its rows are keyed by record id; a
// model hands it the whole new list whenever one of its sources changed, and it compares the
// new rows with the ones it holds and tells the views only what happened: rows removed,
// inserted or moved, and `dataChanged` for the roles whose values changed. A view therefore
// keeps its delegates, its scroll position and its selection across every refresh, and a
// refresh that changed nothing tells it nothing.
//
// A model declares its roles once, by name, in the order of its row values:
//
//     class DashboardJobRows : public RowModel {
//         enum Role { Title = FirstRole, Due };
//         DashboardJobRows() : RowModel({"title", "due"}) {}
//     };
//     rows << Row{job.id, {job.title, dueLabel}};
//     setRows(std::move(rows));
//
// Delegates read the roles as typed required properties (`required property string
// title`); the record id is the role "recordId".
//
// A list of many thousands of rows can hand over ids alone and make a row's values when a view
// asks for them (`setValueSource`): only the rows near the screen are asked. Such rows are
// compared by id only, and the model tells the views of their changed values
// (`valuesChanged`).

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

class RowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The role of the record id; the declared roles follow it.
    static constexpr int IdRole = Qt::UserRole;
    static constexpr int FirstRole = Qt::UserRole + 1;

    // One row: its record id and one value per declared role, in declaration order.
    struct Row {
        QString id;
        QVariantList values;
    };

    explicit RowModel(QList<QByteArray> roles, QObject* parent = nullptr);

    int count() const { return static_cast<int>(rows_.size()); }
    const QList<Row>& rows() const { return rows_; }
    // The row of a record id, or -1.
    int indexOf(const QString& id) const;
    // The value of a declared role (FirstRole, FirstRole + 1 ...) in a row.
    QVariant value(int row, int role) const;

    // Replaces the rows, telling the views only the differences; returns whether it told
    // them anything. Of rows that share an id only the first is kept.
    bool setRows(QList<Row> rows);
    // Lays the views out afresh with `rows`, whose ids are all different: for a list whose
    // rows nearly all come or go, one reset costs the views less than a row-by-row account,
    // and nothing is compared. A long list it held is let go on a worker thread.
    void replaceRows(QList<Row> rows);
    // Gives one row new values in its place, telling the views of the roles that changed;
    // returns whether it told them anything.
    bool setRowValues(int row, QVariantList values);
    // Where the values of rows given without any are read: a row's id and a declared role.
    void setValueSource(std::function<QVariant(const QString& id, int role)> source) {
        source_ = std::move(source);
    }
    // Tells the views that the roles `roles` of a row without values read differently now.
    void valuesChanged(int row, const QList<int>& roles);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    bool removeMissing(const QHash<QString, int>& next);
    bool moveIntoOrder(const QHash<QString, int>& next);
    bool insertNew(const QList<Row>& next);

    QVariant valueOf(const Row& row, int role) const;

    QList<QByteArray> roles_;
    QList<Row> rows_;
    std::function<QVariant(const QString& id, int role)> source_;
};
