/*
 * Turns what is typed into the form into one SharedJobs::Offer and delivers it. start() comes
 * first: it sets the recipient, copies the templates and fills `deliver`. The setters then change
 * the fields, and offer() gathers them for the delivery and for the review's template count.
 * send() starts sendNow(), which holds `sending_` while the delivery runs and ends in delivered()
 * or failed(). The single signal changed() makes the views read their properties again.
 */
#include "contacts/send_contact_job.h"

#include "contacts/contacts_state.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

const QStringList kPriorities{QStringLiteral("low"), QStringLiteral("normal"), QStringLiteral("high"),
                              QStringLiteral("urgent")};

QDate today() { return QDate::currentDate(); }

RecordTime localDay(const QDate& day) { return RecordTime::fromLocal(day.year(), day.month(), day.day()); }

}  // namespace

namespace contact_job {

// " 12.50 " gives 12.5 and ".5" gives 0.5, while "1,200" and "1e3" give none.
std::optional<double> parsePrice(const QString& text) {
    // A plain decimal number only: no locale grouping or comma, no exponent, no "inf"/"nan".
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);  // QString::toDouble always reads the C locale
    if (!ok) return std::nullopt;
    return value;
}

QString priorityLine(const QString& priority) {
    const QString p = kPriorities.contains(priority) ? priority : QStringLiteral("normal");
    return p.left(1).toUpper() + p.mid(1) + QStringLiteral(" priority");
}

}  // namespace contact_job

// Without a state the recipient is still set, but the templates and `deliver` stay as they were.
void SendContactJobState::start(PellivaneState* state, const ContactChannel& contact) {
    contact_ = contact;
    if (!state) return;
    allTemplates_ = state->templates();
    QPointer<PellivaneState> guarded(state);
    // This lambda is a coroutine, and its captures live in the closure held by `deliver`, not in
    // the coroutine's frame. `guarded` is therefore read only before the co_await, as the form and
    // its closure may be gone afterwards; the two parameters are kept in the frame.
    deliver = [guarded](ContactChannel to, SharedJobs::Offer offer) -> QCoro::Task<void> {
        if (!guarded) throw StateError(QStringLiteral("The Job could not be delivered."));
        auto sending = guarded->contactsState().sharedJobs().sendContactJob(std::move(to), std::move(offer));
        co_await sending;
    };
}

void SendContactJobState::setTitle(const QString& v) {
    if (v == title_) return;
    title_ = v;
    emit changed();
}
void SendContactJobState::setDescription(const QString& v) {
    if (v == description_) return;
    description_ = v;
    emit changed();
}
void SendContactJobState::setPrice(const QString& v) {
    if (v == price_) return;
    price_ = v;
    emit changed();
}
void SendContactJobState::setDocumentText(const QString& v) {
    if (v == documentText_) return;
    documentText_ = v;
    emit changed();
}
void SendContactJobState::setPriority(const QString& v) {
    if (sending_) return;
    // The fallback comes before the comparison, so an unknown value while the priority is already
    // normal changes nothing and emits nothing.
    const QString p = kPriorities.contains(v) ? v : QStringLiteral("normal");
    if (p == priority_) return;
    priority_ = p;
    emit changed();
}

QString SendContactJobState::dueButtonText() const {
    return dueDate_ ? QStringLiteral("Due ") + dateLabel(QDateTime(*dueDate_, QTime(0, 0)))
                    : QStringLiteral("Choose due date");
}

QDateTime SendContactJobState::pickerFirst() const { return QDateTime(today(), QTime(0, 0)); }
QDateTime SendContactJobState::pickerLast() const { return QDateTime(today().addDays(3650), QTime(0, 0)); }
// With no due date on 1 March the picker opens on 8 March.
QDateTime SendContactJobState::pickerStart() const {
    return QDateTime(dueDate_ ? *dueDate_ : today().addDays(7), QTime(0, 0));
}

void SendContactJobState::pickDueDate(const QDateTime& day) {
    if (sending_ || !day.isValid()) return;
    dueDate_ = day.date();
    emit changed();
}

QVariantList SendContactJobState::templates() const {
    QVariantList rows;
    for (const JobTemplate& t : allTemplates_)
        rows << QVariantMap{{QStringLiteral("id"), t.id},
                            {QStringLiteral("name"), t.name},
                            {QStringLiteral("subtitle"),
                             countLabel(t.sections.size(), QStringLiteral("section")) +
                                 QStringLiteral(" · ") + countLabel(t.fieldCount(), QStringLiteral("field"))},
                            {QStringLiteral("selected"), selected_.contains(t.id)}};
    return rows;
}

void SendContactJobState::toggleTemplate(const QString& id) {
    if (sending_) return;
    // remove() gives false when the id was not selected, and then it is inserted. An id that
    // belongs to no template has no effect, since templates() and offer() walk `allTemplates_`.
    if (!selected_.remove(id)) selected_.insert(id);
    emit changed();
}

// Title and description go in as typed; SharedJobs::sendContactJob trims them.
SharedJobs::Offer SendContactJobState::offer() const {
    SharedJobs::Offer offer;
    offer.title = title_;
    offer.description = description_;
    offer.documentText = documentText_;
    if (dueDate_) offer.dueDate = localDay(*dueDate_);
    offer.price = contact_job::parsePrice(price_);
    offer.priority = priority_;
    // Walking the templates rather than the unordered set gives a stable order and keeps ids and
    // snapshots matched by index: with A, B, C in the list, selecting C and then A yields A, C in
    // both.
    for (const JobTemplate& t : allTemplates_)
        if (selected_.contains(t.id)) {
            offer.templateIds << t.id;
            offer.templateSnapshots << t;
        }
    return offer;
}

QStringList SendContactJobState::reviewLines() const {
    QStringList lines;
    lines << QStringLiteral("To ") + contact_.peerName + QStringLiteral(" · ") + contact_.peerEmail;
    QString priority = contact_job::priorityLine(priority_);
    if (dueDate_) priority += QStringLiteral(" · due ") + dateLabel(QDateTime(*dueDate_, QTime(0, 0)));
    lines << priority;
    const SharedJobs::Offer o = offer();
    if (!o.templateIds.isEmpty())
        lines << QString::number(o.templateIds.size()) +
                     (o.templateIds.size() == 1 ? QStringLiteral(" template")
                                                : QStringLiteral(" templates")) +
                     QStringLiteral(" attached");
    if (!documentText_.trimmed().isEmpty()) lines << QStringLiteral("Starting document included");
    if (!price_.trimmed().isEmpty()) lines << QStringLiteral("Quoted price · £") + price_.trimmed();
    return lines;
}

void SendContactJobState::send() {
    // canSend() covers a blank title and a running delivery; `sent_` stops a second delivery after
    // one that succeeded.
    if (!canSend() || sent_) return;
    QCoro::connect(sendNow(), this, [] {});
}

QCoro::Task<void> SendContactJobState::sendNow() {
    // The form may be destroyed while the delivery is suspended, so members are touched after the
    // co_await only once this pointer has been checked.
    QPointer<SendContactJobState> self(this);
    sending_ = true;
    emit changed();
    bool ok = true;
    try {
        // The offer is built before the delivery suspends, so text edited meanwhile does not alter
        // what is sent. An empty `deliver` throws here too and ends as a failed delivery.
        auto delivering = deliver(contact_, offer());
        co_await delivering;
    } catch (...) {
        // Only a local flag is set here, so that the check of `self` comes before any member
        // access on the failure path as well.
        ok = false;
    }
    if (!self) co_return;
    // Cleared before any signal goes out, so a slot of failed() finds the form ready to send
    // again.
    sending_ = false;
    if (!ok) {
        emit changed();
        emit failed(QStringLiteral("The Job could not be delivered."));
        co_return;
    }
    sent_ = true;
    emit changed();
    emit delivered();
}
