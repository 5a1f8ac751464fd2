/*
 * Both setters and the page's change signal end in refresh, which asks the page for a fresh set of
 * values, compares it with the one held and swaps it in before signalling.
 */
#include "inbox/inbox_detail.h"

InboxDetail::InboxDetail(QObject* parent)
    : QObject(parent), lines_({QByteArrayLiteral("label"), QByteArrayLiteral("value")}) {}

void InboxDetail::setPage(InboxScreenState* page) {
    if (page_ == page) return;
    disconnect(pageConnection_);
    page_ = page;
    if (page_) pageConnection_ = connect(page_, &InboxScreenState::changed, this, &InboxDetail::refresh);
    emit pageChanged();
    refresh();
}

void InboxDetail::setEntryId(const QString& id) {
    if (entryId_ == id) return;
    entryId_ = id;
    emit entryIdChanged();
    refresh();
}

QVariantList InboxDetail::links() const {
    QVariantList links;
    for (const RequestLink& link : v_.links) links << QVariant::fromValue(link);
    return links;
}

void InboxDetail::refresh() {
    InboxDetailValues next = page_ && !entryId_.isEmpty() ? page_->detailFor(entryId_) : InboxDetailValues{};
    if (next == v_) return;
    QList<RowModel::Row> rows;
    rows.reserve(next.lines.size());
    // Lines may share a label, so a line is known by its place.
    for (qsizetype i = 0; i < next.lines.size(); ++i)
        rows << RowModel::Row{QString::number(i), {next.lines[i].label, next.lines[i].value}};
    // The rows are built from `next` before this move empties it, and both v_ and lines_ are new
    // before changed() goes out, so a slot reads one consistent state.
    v_ = std::move(next);
    lines_.setRows(std::move(rows));
    emit changed();
}
