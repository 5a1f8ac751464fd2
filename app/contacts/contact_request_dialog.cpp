/*
 * Drives one contact request from typed fields to a sent request or a joined contact. start() ties
 * three callbacks to the account signed in at that moment, so it must run before a submit unless
 * the callbacks are set some other way. Setters store a value and recheck the fields already
 * touched; submit() checks the visible ones and starts a coroutine that picks one callback. The
 * busy flag locks input while it runs, and the outcome arrives as an error sentence or the
 * finished signal.
 */
#include "contacts/contact_request_dialog.h"

#include "contacts/contact_invitations.h"
#include "contacts/contact_request_message.h"
#include "contacts/contacts_state.h"
#include "contacts/request_link_editor.h"
#include "records/errors.h"
#include "service/http_error.h"
#include "state/app_state.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

const QString kAccountChanged =
    QStringLiteral("Your account changed. Close this window and start a new request.");

// Used both to note the account and to check it later, so the two compare in the same form.
QString accountKey(const PellivaneState& state) { return accountKey(state.profile().email); }

// Throws before the caller dereferences the pointer, which turns null when the state is destroyed.
// Signing out, or into another account, fails the same way.
void checkAccount(const QPointer<PellivaneState>& state, const QString& noted) {
    if (!state || !state->authenticated() || accountKey(*state) != noted) throw StateError(kAccountChanged);
}

// The sentence the dialog shows for a failed operation.
QString failureSentence(const std::exception_ptr& error) {
    // Stays empty for an exception of another kind, which then gets the general sentence, as does
    // a known one whose message is blank.
    QString sentence;
    try {
        std::rethrow_exception(error);
    } catch (const FormatError& e) {
        sentence = e.message();
    } catch (const HttpError& e) {
        sentence = e.message();
    } catch (const StateError& e) {
        sentence = e.message();
    } catch (...) {}
    if (sentence.trimmed().isEmpty())
        sentence = QStringLiteral("The contact request could not be sent. Please try again.");
    return sentence;
}

}  // namespace

namespace contact_request {

bool looksLikePrivateInvitation(const QString& text) {
    static const QRegularExpression link(QStringLiteral("(?:#|\\?)contact="),
                                         QRegularExpression::CaseInsensitiveOption);
    // Only the outer shape is tested: the bare prefix already counts, without looking at what
    // follows.
    const QString trimmed = text.trimmed();
    return trimmed.toUpper().startsWith(u"QDC1-") || link.match(trimmed).hasMatch();
}

QString codeError(const QString& code) {
    // Comes first because an invitation would fail the personal code pattern below. That one needs
    // 5 to 32 characters after the prefix: "qdu-ab12c" passes once uppercased, "QDU-AB1" does not.
    if (looksLikePrivateInvitation(code)) return {};
    static const QRegularExpression personal(QStringLiteral("^QDU-[A-Z0-9-]{5,32}$"));
    return personal.match(code.trimmed().toUpper()).hasMatch()
               ? QString()
               : QStringLiteral("Enter a complete QDU personal code or a private invitation.");
}

QString usernameError(const QString& username) {
    // Counted after trimming, so one letter among spaces is refused.
    return username.trimmed().size() >= 2 ? QString()
                                          : QStringLiteral("Enter their full name as it shows in Brelt.");
}

QString emailError(const QString& email) {
    static const QRegularExpression address(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    return address.match(email.trimmed()).hasMatch() ? QString()
                                                     : QStringLiteral("Enter their Brelt email address.");
}

QString ownIdentityLine(const QString& name, const QString& personalCode) {
    // With a name and a code the line reads: Others add you with your full name, “Ann”, and your
    // email address, or with your personal code QDU-AB12C.
    const QString shown = name.trimmed();
    QString line = QStringLiteral("Others add you with your full name, ") +
                   (shown.isEmpty() ? QStringLiteral("as you signed up") : u'“' + shown + u'”') +
                   QStringLiteral(", and your email address");
    if (!personalCode.trimmed().isEmpty())
        line += QStringLiteral(", or with your personal code ") + personalCode.trimmed();
    return line + u'.';
}

QString messageError(const QString& message, const QVariantList& links) {
    // The message is measured alone first, so an overlong one is reported as such. A message that
    // fits but goes over the limit with its links is caught by the composing below.
    if (requestCharacterCount(message) > request_message::kMessageLimit)
        return QStringLiteral("Keep your message to 1,000 characters or fewer.");
    try {
        // The composed text is discarded; the call is made for the FormatError it throws, whose
        // sentence becomes the field's error.
        composeRequestMessage(message, RequestLinkRules::linksOf(links));
    } catch (const FormatError& error) {
        return error.message();
    }
    return {};
}

}  // namespace contact_request

void ContactRequestDialogState::start(PellivaneState* state) {
    // The callbacks may run long after this, so they hold a guarded pointer and the account key
    // noted now, and compare them at each call. With a null state they are still set, and refuse.
    QPointer<PellivaneState> guarded(state);
    const QString noted = state ? accountKey(*state) : QString();
    ownIdentity_ =
        state ? contact_request::ownIdentityLine(state->profile().name, state->personalCode()) : QString();
    emit changed();
    identityCallback = [guarded, noted](QString username, QString email,
                                        QString message) -> QCoro::Task<QString> {
        // The check must precede every use of the pointer. The captures belong to the stored
        // callback, not to the coroutine, so nothing captured should be read after the co_await.
        checkAccount(guarded, noted);
        auto requesting =
            guarded->contactsState().invitations().requestContactByIdentity(username, email, message);
        QString name = co_await requesting;
        co_return name;
    };
    codeCallback = [guarded, noted](QString code, QString message) -> QCoro::Task<QString> {
        checkAccount(guarded, noted);
        auto requesting = guarded->contactsState().invitations().requestContactByCode(code, message);
        QString name = co_await requesting;
        co_return name;
    };
    joinCallback = [guarded, noted](QString text) -> QCoro::Task<void> {
        checkAccount(guarded, noted);
        auto joining = guarded->contactsState().invitations().joinContact(text);
        co_await joining;
    };
}

void ContactRequestDialogState::edited() {
    // An edit makes the last send's failure outdated. Fields not yet touched stay without an
    // error, so an empty form doesn't open full of complaints.
    errorText_.clear();
    if (touchedUsername_) usernameError_ = contact_request::usernameError(username_);
    if (touchedEmail_) emailError_ = contact_request::emailError(email_);
    if (touchedCode_) codeError_ = contact_request::codeError(code_);
    if (touchedMessage_) messageError_ = contact_request::messageError(message_, links_);
    emit changed();
}

void ContactRequestDialogState::setUsername(const QString& value) {
    // Input is frozen during a send. Writing back the same value is ignored too, so it doesn't
    // mark the field as touched.
    if (busy_ || value == username_) return;
    username_ = value;
    touchedUsername_ = true;
    edited();
}

void ContactRequestDialogState::setEmail(const QString& value) {
    if (busy_ || value == email_) return;
    email_ = value;
    touchedEmail_ = true;
    edited();
}

void ContactRequestDialogState::setCode(const QString& value) {
    if (busy_ || value == code_) return;
    code_ = value;
    touchedCode_ = true;
    edited();
}

void ContactRequestDialogState::setMessage(const QString& value) {
    if (busy_ || value == message_) return;
    message_ = value;
    touchedMessage_ = true;
    edited();
}

void ContactRequestDialogState::setLinks(const QVariantList& links) {
    if (busy_) return;
    // Unlike the text setters, this doesn't mark the message as touched: a problem with the links
    // shows once the message has been edited or a submit tried.
    links_ = links;
    edited();
}

QString ContactRequestDialogState::sendLabel() const {
    // Uses the same test as submitNow(), so the label matches what a press will do.
    if (privateInvitation()) return busy_ ? QStringLiteral("Connecting…") : QStringLiteral("Join contact");
    return busy_ ? QStringLiteral("Sending…") : QStringLiteral("Send request");
}

void ContactRequestDialogState::switchMethod() {
    if (busy_) return;
    byCode_ = !byCode_;
    errorText_.clear();
    emit changed();
}

bool ContactRequestDialogState::validate() {
    // Only the fields on show are checked: the hidden method's input is kept, not judged.
    usernameError_.clear();
    emailError_.clear();
    codeError_.clear();
    messageError_.clear();
    if (byCode_) {
        // Marking the fields here lets edited() update their errors while the person corrects
        // them.
        touchedCode_ = true;
        codeError_ = contact_request::codeError(code_);
    } else {
        touchedUsername_ = touchedEmail_ = true;
        usernameError_ = contact_request::usernameError(username_);
        emailError_ = contact_request::emailError(email_);
    }
    // Joining sends no message, so a draft that is too long doesn't block it.
    if (!privateInvitation()) {
        touchedMessage_ = true;
        messageError_ = contact_request::messageError(message_, links_);
    }
    emit changed();
    return usernameError_.isEmpty() && emailError_.isEmpty() && codeError_.isEmpty() &&
           messageError_.isEmpty();
}

void ContactRequestDialogState::submit() {
    // Once it has succeeded the dialog is closing: a late second press sends nothing.
    if (busy_ || succeeded_ || !validate()) return;
    QCoro::connect(submitNow(), this, [] {});
}

QCoro::Task<void> ContactRequestDialogState::submitNow() {
    // The dialog can be destroyed while the request is under way; this pointer tells the code
    // after the wait whether its members still exist.
    QPointer<ContactRequestDialogState> self(this);
    const bool joining = privateInvitation();
    const bool viaCode = byCode_;
    QString name;
    std::exception_ptr failure;
    try {
        // Composed inside the try, so a refused message or link ends as the dialog's error
        // sentence like any failed send.
        const QString composed =
            joining ? QString() : composeRequestMessage(message_, RequestLinkRules::linksOf(links_));
        // Set before the callback is called, so a second submit is turned away from then on.
        busy_ = true;
        errorText_.clear();
        emit changed();
        if (joining) {
            auto join = joinCallback(code_.trimmed());
            co_await join;
        } else if (viaCode) {
            auto request = codeCallback(code_.trimmed(), composed);
            name = co_await request;
        } else {
            auto request = identityCallback(username_.trimmed(), email_.trimmed(), composed);
            name = co_await request;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Must stay ahead of every member access below, on success and failure alike.
    if (!self) co_return;
    busy_ = false;
    if (failure) {
        errorText_ = failureSentence(failure);
        emit changed();
        co_return;
    }
    // Set only on success, so a failed send can be tried again. It precedes the signals, so a
    // handler that submits again is refused.
    succeeded_ = true;
    emit changed();
    emit finished(joining ? QString() : name, joining);
}
