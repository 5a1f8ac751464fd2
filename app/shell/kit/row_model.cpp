/*
 * Holds rows identified by id and carries a new list into the model with signals precise enough
 * for views to keep their delegates. setRows() removes, moves and inserts rows in that order, then
 * compares values; replaceRows() resets the whole model, and setRowValues() updates a single row.
 * A row's values are stored with it or, when it has none, asked of source_. The updating methods
 * that return a bool tell whether rows or values changed.
 */
#include "shell/kit/row_model.h"

#include "core/background.h"

#include <QLoggingCategory>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A row of the wrong width reaches its delegates as undefined roles, or shows the value of the
// role beside it: the model says so under the app's own category, which fails the tests.
Q_LOGGING_CATEGORY(rowModelLog, "brelt.rows")

// Whether a row has one value per role, or none in a model that reads them from its source.
bool rightWidth(const RowModel::Row& row, qsizetype roles, bool sourced) {
    return row.values.size() == roles || (row.values.isEmpty() && sourced);
}

// Reports the rows of the wrong width among `rows` of `model`, naming the first.
void checkWidths(const RowModel& model, const QList<QByteArray>& roles, bool sourced,
                 const QList<RowModel::Row>& rows) {
    const auto wrong = [&](const RowModel::Row& row) { return !rightWidth(row, roles.size(), sourced); };
    const auto first = std::find_if(rows.cbegin(), rows.cend(), wrong);
    if (first == rows.cend()) return;
    QStringList names;
    for (const QByteArray& role : roles) names << QString::fromUtf8(role);
    qCWarning(rowModelLog).noquote()
        << QStringLiteral(
               "%1: row \"%2\" has %3 values for the %4 roles (%5); %6 row(s) of this update "
               "have the wrong width")
               .arg(QString::fromLatin1(model.metaObject()->className()), first->id)
               .arg(first->values.size())
               .arg(roles.size())
               .arg(names.join(QStringLiteral(", ")))
               .arg(std::count_if(first, rows.cend(), wrong));
}

// The positions of one longest strictly increasing run (not necessarily contiguous) of
// `values`; those rows keep their places and every other one moves.
std::vector<char> longestIncreasing(const QList<int>& values) {
    const qsizetype n = values.size();
    // For {2, 0, 1}: 2 starts a run, 0 replaces it as the better end of length 1, and 1 extends
    // that to length 2, so positions 1 and 2 are kept.
    std::vector<qsizetype> tails;  // position ending the best run of each length
    std::vector<qsizetype> before(static_cast<size_t>(n), -1);
    for (qsizetype i = 0; i < n; ++i) {
        // Finds the shortest run whose end is not below this value; replacing that end with a
        // smaller one leaves more room for later values to extend it.
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&](qsizetype p, int v) { return values[p] < v; });
        if (at != tails.begin()) before[static_cast<size_t>(i)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<char> keep(static_cast<size_t>(n), 0);
    // The best run is read backwards through the links, ending at -1.
    for (qsizetype p = tails.empty() ? -1 : tails.back(); p >= 0; p = before[static_cast<size_t>(p)])
        keep[static_cast<size_t>(p)] = 1;
    return keep;
}

}  // namespace

RowModel::RowModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)) {}

int RowModel::indexOf(const QString& id) const {
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return static_cast<int>(i);
    return -1;
}

QVariant RowModel::value(int row, int role) const {
    if (row < 0 || row >= rows_.size()) return {};
    return valueOf(rows_[row], role);
}

QVariant RowModel::valueOf(const Row& row, int role) const {
    if (row.values.isEmpty() && source_) {
        // The range is checked here so that source_ is asked only about this model's roles.
        if (role < FirstRole || role >= FirstRole + roles_.size()) return {};
        return source_(row.id, role);
    }
    // QList::value() gives an invalid QVariant for a position out of range, so an unknown role or
    // a short row yields no value.
    return row.values.value(role - FirstRole);
}

// For rows read through source_, the model holds no values to compare, so a change has to be
// announced from outside.
void RowModel::valuesChanged(int row, const QList<int>& roles) {
    if (row < 0 || row >= rows_.size() || roles.isEmpty()) return;
    emit dataChanged(index(row), index(row), roles);
}

int RowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    if (role == IdRole) return rows_[index.row()].id;
    return valueOf(rows_[index.row()], role);
}

QHash<int, QByteArray> RowModel::roleNames() const {
    QHash<int, QByteArray> names{{IdRole, QByteArrayLiteral("recordId")}};
    // Position r in a row's values belongs to role FirstRole + r; the comparisons below rely on
    // the same numbering.
    for (qsizetype i = 0; i < roles_.size(); ++i) names.insert(FirstRole + static_cast<int>(i), roles_[i]);
    return names;
}

bool RowModel::setRows(QList<Row> next) {
    checkWidths(*this, roles_, bool(source_), next);
    const qsizetype before = rows_.size();
    bool told = false;

    bool sameOrder = rows_.size() == next.size();
    // With the same ids in the same order, the structural steps are skipped and only values are
    // compared.
    for (qsizetype i = 0; sameOrder && i < next.size(); ++i) sameOrder = rows_[i].id == next[i].id;
    if (!sameOrder) {
        QHash<QString, int> position;
        position.reserve(next.size());
        QList<Row> unique;
        unique.reserve(next.size());
        // The first row with an id wins. Positions count the unique rows only, so they match the
        // final indices.
        for (Row& row : next)
            if (!position.contains(row.id)) {
                position.insert(row.id, static_cast<int>(unique.size()));
                unique.push_back(std::move(row));
            }
        next = std::move(unique);
        // The order matters: moving needs every held row to have a position in the new list, and
        // inserting needs the held rows already in their new order.
        told = removeMissing(position);
        // The call stands left of || so that it runs even when something has already been told.
        told = moveIntoOrder(position) || told;
        told = insertNew(next) || told;
    }

    // Both lists now line up id by id.
    for (qsizetype i = 0; i < next.size(); ++i) {
        Row& held = rows_[i];
        const Row& fresh = next[i];
        // Lists that share their data are equal, as newly inserted rows do with their source, so
        // they need no comparison.
        if (held.values.constData() == fresh.values.constData()) continue;
        QList<int> changed;
        // Going up to the longer list makes a value that was added or dropped count as changed.
        for (qsizetype r = 0; r < std::max(held.values.size(), fresh.values.size()); ++r)
            if (held.values.value(r) != fresh.values.value(r)) changed << FirstRole + static_cast<int>(r);
        // Stored before the signal, because views may read the new values while handling it.
        held.values = fresh.values;
        if (changed.isEmpty()) continue;
        emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)), changed);
        told = true;
    }
    if (rows_.size() != before) emit countChanged();
    return told;
}

void RowModel::replaceRows(QList<Row> rows) {
    checkWidths(*this, roles_, bool(source_), rows);
    const qsizetype before = rows_.size();
    beginResetModel();
    // The old rows are kept aside so that they are not destroyed in the middle of the reset; a
    // large list is handed over for release below.
    QList<Row> old = std::exchange(rows_, std::move(rows));
    endResetModel();
    if (rows_.size() != before) emit countChanged();
    if (old.size() >= 4096) releaseInBackground(std::move(old));
}

bool RowModel::setRowValues(int row, QVariantList values) {
    if (row < 0 || row >= rows_.size()) return false;
    Row& held = rows_[row];
    checkWidths(*this, roles_, bool(source_), {Row{held.id, values}});
    QList<int> changed;
    for (qsizetype r = 0; r < std::max(held.values.size(), values.size()); ++r)
        if (held.values.value(r) != values.value(r)) changed << FirstRole + static_cast<int>(r);
    held.values = std::move(values);
    if (changed.isEmpty()) return false;
    emit dataChanged(index(row), index(row), changed);
    return true;
}

bool RowModel::removeMissing(const QHash<QString, int>& next) {
    bool told = false;
    // Walking from the end keeps the indices still to visit valid. Holding A B C D with A D
    // wanted, B and C go as one range, 1 to 2.
    for (qsizetype last = rows_.size() - 1; last >= 0;) {
        if (next.contains(rows_[last].id)) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !next.contains(rows_[first - 1].id)) --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
        rows_.remove(first, last - first + 1);
        endRemoveRows();
        told = true;
        last = first - 1;
    }
    return told;
}

bool RowModel::moveIntoOrder(const QHash<QString, int>& next) {
    bool told = false;
    QList<int> target;
    target.reserve(rows_.size());
    // Each entry is the row's index in the new list, so sorting these numbers sorts the rows.
    for (const Row& row : std::as_const(rows_)) target << next.value(row.id);
    // Keeping the longest run in place leaves the fewest rows to move.
    const std::vector<char> kept = longestIncreasing(target);
    QList<int> placed;  // 1 for a row in its final order
    QList<int> pending;
    for (qsizetype i = 0; i < target.size(); ++i) {
        placed << kept[static_cast<size_t>(i)];
        if (!kept[static_cast<size_t>(i)]) pending << target[i];
    }
    // In ascending order, each row finds all its held predecessors already placed.
    std::sort(pending.begin(), pending.end());

    // Each row out of place goes right after the placed row that precedes it in the new
    // order (or to the front), so the placed rows stay in order after every move.
    for (const int goal : pending) {
        const qsizetype from = target.indexOf(goal);
        qsizetype after = -1;
        for (qsizetype i = 0; i < target.size(); ++i)
            if (placed[i] && target[i] < goal && (after < 0 || target[i] > target[after])) after = i;
        // The destination is counted after the row is taken out, so a row coming from above
        // `after` shifts that one up by one. For {2, 0, 1}, goal 2 goes from 0 to 2.
        const qsizetype to = after < 0 ? 0 : (from < after ? after : after + 1);
        if (to != from) {
            // Qt counts the destination before the row is taken out, hence one more for a downward
            // move: 0 to 2 is announced as 3.
            beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {},
                          static_cast<int>(from < to ? to + 1 : to));
            rows_.move(from, to);
            // These lists move along with the rows, so an index means the same row in all three.
            target.move(from, to);
            placed.move(from, to);
            endMoveRows();
            told = true;
        }
        placed[to] = 1;
    }
    return told;
}

bool RowModel::insertNew(const QList<Row>& next) {
    bool told = false;
    QSet<QString> held;
    held.reserve(rows_.size());
    for (const Row& row : std::as_const(rows_)) held.insert(row.id);
    // Everything before `first` is already final, so an index in the new list is also the index to
    // insert at. Holding A D with A B C D wanted, B and C arrive as one range, 1 to 2.
    for (qsizetype first = 0; first < next.size();) {
        if (held.contains(next[first].id)) {
            ++first;
            continue;
        }
        qsizetype last = first;
        while (last + 1 < next.size() && !held.contains(next[last + 1].id)) ++last;
        beginInsertRows({}, static_cast<int>(first), static_cast<int>(last));
        // Opening the whole gap at once shifts the later rows a single time; it is filled before
        // the views are told.
        rows_.insert(first, last - first + 1, Row{});
        for (qsizetype i = first; i <= last; ++i) rows_[i] = next[i];
        endInsertRows();
        told = true;
        first = last + 1;
    }
    return told;
}
