// The account session: sign-in, account creation, e-mail verification, a new code,
// sign-out, the stored session confirmed at start-up, and resuming sync after a reset.

#include "service/account_session.h"

#include "platform/preference_file.h"
#include "records/account_key.h"
#include "service/personal_identity.h"
#include "service/service_client.h"
#include "state/app_state.h"
#include "state/snapshot_keys.h"

#include "records/errors.h"
#include "service/collaboration_protocol.h"
#include "service/service_connection.h"
#include "state/workspace_preferences.h"

#include <QPointer>
#include <QRegularExpression>

namespace json = boost::json;

namespace {

const QString kUnreachable =
    QStringLiteral("Brelt could not reach the account service. Check your connection and try again.");
const QString kTooSlow = QStringLiteral("The account service took too long to respond. Please try again.");
const QString kNoBetaAccess = QStringLiteral("This account has not been given beta access yet.");
const QString kSignInFailed = QStringLiteral("We could not sign you in. Please try again.");

// An absent or null account becomes an empty object, which admitted() then turns down, while any
// other non-object throws. restoreRemoteSession() relies on the difference: a 200 without an
// account ends the stored session, but a malformed one lands in its catch and leaves the session
// stored.
json::object accountOf(const json::object& reply) {
    const auto it = reply.find("account");
    if (it == reply.end() || it->value().is_null()) return {};
    // Anything but an object is an unusable reply.
    if (!it->value().is_object()) throw FormatError(QStringLiteral("Unexpected response shape"));
    return it->value().get_object();
}

// Access needs a JSON true. A missing field, null, the number 1 or the text "true" all count as no
// access, so an unexpected reply cannot let an account in.
bool admitted(const json::object& account) {
    const auto it = account.find("betaAccess");
    return it != account.end() && it->value().is_bool() && it->value().get_bool();
}

std::string utf8(const QString& text) { return text.toStdString(); }

// The sentence for a failed account request: the connection sentences of sign-in and
// account creation, a refused base address as it stands, else the operation's own.
QString accountFailure(std::exception_ptr failure, const QString& fallback, bool connectionSentences) {
    // Rethrowing is how a stored exception is sorted by its type. The catch-all swallows whatever
    // is not a transport error, and a transport error of another kind simply leaves its handler,
    // so both end at the fallback sentence.
    try {
        std::rethrow_exception(failure);
    } catch (const ServiceTransportError& error) {
        if (error.kind() == ServiceTransportError::Kind::Address) return error.message();
        if (connectionSentences && error.kind() == ServiceTransportError::Kind::Socket) return kUnreachable;
        if (connectionSentences && error.kind() == ServiceTransportError::Kind::Timeout) return kTooSlow;
    } catch (...) {}
    return fallback;
}

}  // namespace

QCoro::Task<std::optional<QString>> AccountSession::signIn(QString email, QString password) {
    // This form of the address is what the service receives, and it also stands in when the reply
    // carries no e-mail or name.
    const QString key = accountKey(email);
    // The state can be destroyed while the coroutine is suspended. The pointer then turns null,
    // and it is tested before members are used again.
    QPointer<QObject> self(core_.context());
    std::exception_ptr failure;
    try {
        auto sent = core_.state().serviceClient().authRequest(
            QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
            json::value(json::object{{"email", utf8(key)}, {"password", utf8(password)}}));
        const auto [status, reply] = co_await sent;
        if (status >= 400)
            co_return jsonTextField(reply, "error")
                .value_or(QStringLiteral("That email or password is incorrect."));
        const QString token = jsonTextField(reply, "token").value_or(QString());
        const json::object account = accountOf(reply);
        // Up to here the session is untouched, so a refusal leaves the earlier profile and token
        // as they were. A reply without a token gets the same sentence as an account without
        // access.
        if (token.isEmpty() || !admitted(account)) co_return kNoBetaAccess;

        const QString name = jsonTextField(account, "name").value_or(displayNameFromEmail(key));
        // The address reported by the service is preferred over the typed one, because it is both
        // the input of the identity derivation and the address kept in the profile.
        const QString accountEmail = jsonTextField(account, "email").value_or(key);
        // The slow derivation runs before anything changes, so the sign-in lands at once.
        auto derivation = PersonalIdentity::derivePersonalIdentityToken(accountEmail, password);
        const QString derivedToken = co_await derivation;
        // The derivation is a second suspension, so the owner is tested again before the first
        // member is written.
        if (!self) co_return kSignInFailed;

        // From here to the store write there is no suspension, so other code on this thread sees
        // the token, profile, identity and flag change together. Putting a co_await between them
        // would expose a half-finished sign-in.
        sessionToken_ = token;
        profile_ = profileForSignIn(profile_, name, accountEmail);
        core_.state().identity().applyStablePersonalIdentity(derivedToken);
        core_.state().serviceClient().forgetNetworkProfile();
        authenticated_ = true;
        if (PreferenceStore* store = core_.store()) {
            // The token is sealed before it is handed over, so the store receives protected bytes
            // rather than the token text. Token and flag go in one set() call because they
            // describe one session. With no store, this step is skipped and the sign-in still
            // holds in memory.
            const QByteArray sealed = workspaceDataProtection(*store).protect(token.toUtf8());
            auto stored =
                store->set({{PreferenceKeys::accountSession, sealed}, {PreferenceKeys::authenticated, true}});
            co_await stored;
        }
        auto written = core_.persist();
        co_await written;
        // Listeners are told after both writes have finished, and the empty result that follows is
        // the caller's sign of success.
        if (self) core_.notifyChanged(Change::Account);
        co_return std::nullopt;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return accountFailure(failure, kSignInFailed, true);
}

// Creates the account at the service but changes no session state: no token is kept and
// authenticated_ stays as it was, so the person still has to go through signIn(). The returned
// sentence is the whole result.
QCoro::Task<QString> AccountSession::createAccount(QString email, QString name, QString password) {
    const QString fallback = QStringLiteral("We could not create your account. Please try again.");
    // The three checks answer before a request is made. The name is measured after trimming, so "
    // A " counts as one character and is refused; the password is measured and sent as typed,
    // spaces included.
    if (name.trimmed().size() < 2) co_return QStringLiteral("Enter your name.");
    if (!email.contains(QLatin1Char('@'))) co_return QStringLiteral("Enter a valid email address.");
    if (password.size() < 8) co_return QStringLiteral("Use at least eight characters for your password.");
    std::exception_ptr failure;
    try {
        // The address is sent as entered apart from outer spaces, whereas the other operations
        // send its accountKey() form.
        auto sent = core_.state().serviceClient().authRequest(
            QStringLiteral("POST"), QStringLiteral("/api/auth/signup"),
            json::value(json::object{{"name", utf8(name.trimmed())},
                                     {"email", utf8(email.trimmed())},
                                     {"password", utf8(password)}}));
        const auto [status, reply] = co_await sent;
        if (status >= 400) co_return jsonTextField(reply, "error").value_or(fallback);
        co_return jsonTextField(reply, "message")
            .value_or(QStringLiteral("Account created. Sign in once beta access has been approved."));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return accountFailure(failure, fallback, true);
}

// Confirms an address without signing anybody in. The code is trimmed so that spaces picked up
// when pasting do not spoil it.
QCoro::Task<QString> AccountSession::verifyEmail(QString email, QString code) {
    std::exception_ptr failure;
    try {
        auto sent = core_.state().serviceClient().authRequest(
            QStringLiteral("POST"), QStringLiteral("/api/auth/verify-email"),
            json::value(json::object{{"email", utf8(accountKey(email))}, {"code", utf8(code.trimmed())}}));
        const auto [status, reply] = co_await sent;
        if (status >= 400)
            co_return jsonTextField(reply, "error")
                .value_or(QStringLiteral("That verification code could not be used."));
        co_return jsonTextField(reply, "message").value_or(QStringLiteral("Email verified."));
    } catch (...) {
        failure = std::current_exception();
    }
    // With false, socket and time-out failures use this sentence, which already mentions the
    // connection. A refused base address still shows its own message.
    co_return accountFailure(
        failure, QStringLiteral("We could not verify your email. Check your connection and try again."),
        false);
}

QCoro::Task<QString> AccountSession::resendVerificationCode(QString email) {
    std::exception_ptr failure;
    try {
        // The address takes the same accountKey() form as in verifyEmail(), so both requests name
        // the account alike.
        auto sent = core_.state().serviceClient().authRequest(
            QStringLiteral("POST"), QStringLiteral("/api/auth/resend-code"),
            json::value(json::object{{"email", utf8(accountKey(email))}}));
        const auto [status, reply] = co_await sent;
        co_return jsonTextField(reply, "message")
            .value_or(jsonTextField(reply, "error").value_or(QStringLiteral("A new code has been sent.")));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return accountFailure(
        failure, QStringLiteral("We could not send a new code. Check your connection and try again."), false);
}

// Changes the store and not the members, so callers clear sessionToken_ themselves first. Without
// a store there is nothing to do. A BreltError from the write is absorbed, which lets signing out
// finish even when the disk write fails.
QCoro::Task<void> AccountSession::writeSignedOutSession() {
    PreferenceStore* store = core_.store();
    if (!store) co_return;
    try {
        auto written = store->set(
            {{PreferenceKeys::accountSession, std::monostate()}, {PreferenceKeys::authenticated, false}});
        co_await written;
    } catch (const BreltError&) {
        // The store keeps the change and writes it with its next rewrite.
    }
}

QCoro::Task<void> AccountSession::signOut() {
    core_.state().assistantState().forgetPageState();
    // Cleared before the logout is sent, so checkCollaborationGuards() refuses new workspace
    // requests while the service is still answering. The token has to stay for now, because
    // authRequest() attaches it to the logout.
    authenticated_ = false;
    core_.state().contactsState().clearOpenConversations();
    QPointer<QObject> self(core_.context());
    // Without a token there is no session to end at the service, so the request is left out and
    // just the local clean-up runs.
    if (!sessionToken_.isEmpty()) {
        try {
            auto sent = core_.state().serviceClient().authRequest(QStringLiteral("POST"),
                                                                  QStringLiteral("/api/auth/logout"));
            co_await sent;
        } catch (...) {
            // The session ends on this device whatever the service says.
        }
        // Reached after a failed logout as well as a successful one, since the handler above falls
        // through. Either way the state may have gone during the wait.
        if (!self) co_return;
        // A sign-in that completed while the logout was on its way keeps its new session.
        if (authenticated_) co_return;
    }
    // The token may go now that the logout has been answered or has failed. It is cleared in
    // memory before the stored copy is.
    sessionToken_.clear();
    auto written = writeSignedOutSession();
    co_await written;
    if (self) core_.notifyChanged(Change::Account | Change::Assistant | Change::Contacts);
}

QCoro::Task<void> AccountSession::restoreRemoteSession() {
    // A stored token proves nothing by itself, so the session counts as unconfirmed until the
    // reply below says otherwise.
    authenticated_ = false;
    QPointer<QObject> self(core_.context());
    // Both live outside the try so that the decision can be made after it, where an exception can
    // no longer be mistaken for a network failure.
    int status = 0;
    json::object account;
    try {
        auto sent =
            core_.state().serviceClient().authRequest(QStringLiteral("GET"), QStringLiteral("/api/auth/me"));
        const auto [replyStatus, reply] = co_await sent;
        status = replyStatus;
        // The shape is checked whatever the status, so even a 401 whose account is, say, a list
        // counts as unreadable and keeps the stored session.
        account = accountOf(reply);
    } catch (...) {
        // No network, a time-out or an unreadable reply says nothing about the session:
        // it stays stored and the next start tries it again.
        co_return;
    }
    if (!self) co_return;
    if (status == 200 && admitted(account)) {
        authenticated_ = true;
        // A name or e-mail missing from the reply leaves the stored one in place. Nothing is
        // announced or persisted here.
        if (const auto name = jsonTextField(account, "name")) profile_.name = *name;
        if (const auto email = jsonTextField(account, "email")) profile_.email = *email;
        co_return;
    }
    // Only an explicit answer about the session ends it; a failing service does not.
    if (status != 200 && status != 401 && status != 403) co_return;
    // Reached by a 401, a 403, or a 200 whose account is missing or lacks access. A 500 has
    // already returned above with its token still stored, for the next start to try.
    sessionToken_.clear();
    auto written = writeSignedOutSession();
    co_await written;
}

QCoro::Task<void> AccountSession::resumeWorkspaceSync() {
    if (core_.resetBlocksWrites())
        throw StateError(QStringLiteral("Finish the local workspace reset before resuming sync."));
    // The flag changes before persist() because registerKeys() offers it as a snapshot value, and
    // the saved state has to show sync as resumed.
    workspaceSyncPaused_ = false;
    QPointer<QObject> self(core_.context());
    auto written = core_.persist();
    co_await written;
    if (self) core_.notifyChanged(Change::Account);
}

// The .invalid ending is reserved and never resolves, so this address cannot belong to a real
// mailbox. localProfile() copies both constants, and a global AccountSession in another source
// file could be built before they are initialised.
const QString AccountSession::kLocalProfileEmail = QStringLiteral("local-workspace@brelt.invalid");
const QString AccountSession::kLocalProfileName = QStringLiteral("Local Workspace");

AccountProfile AccountSession::localProfile() {
    AccountProfile profile;
    profile.name = kLocalProfileName;
    profile.email = kLocalProfileEmail;
    return profile;
}

void AccountSession::registerKeys(SnapshotKeys& keys) {
    // Both functions capture this, so the session must outlive its use by the keys. On loading, a
    // missing or non-boolean value reads as false, meaning sync is not paused.
    keys.add(
        "workspaceSyncPaused", [this] { return boost::json::value(workspaceSyncPaused_); },
        [this](const boost::json::object& s) {
            const boost::json::value* paused = s.if_contains("workspaceSyncPaused");
            workspaceSyncPaused_ = paused && paused->is_bool() && paused->get_bool();
        });
}

AccountProfile AccountSession::profileForSignIn(const AccountProfile& stored, const QString& name,
                                                const QString& email) {
    // Signing in again to the account the profile belongs to keeps what the person entered
    // (and what their contacts were shown); only another account starts afresh.
    if (accountKey(stored.email) == accountKey(email)) {
        AccountProfile kept = stored;
        kept.name = name;
        kept.email = email;
        return kept;
    }
    // Fields other than these two keep their defaults, so details entered for the previous account
    // do not pass to the new one.
    AccountProfile fresh;
    fresh.name = name;
    fresh.email = email;
    return fresh;
}

// The part before the @ is split at runs of dots, underscores and hyphens, and each piece is
// recased: "sales.TEAM__two" gives "Sales Team Two". Text without an @ is used whole.
QString AccountSession::displayNameFromEmail(const QString& email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    const QString local = at < 0 ? email : email.left(at);
    static const QRegularExpression separators(QStringLiteral("[._-]+"));
    QStringList words;
    for (const QString& piece : local.split(separators, Qt::SkipEmptyParts))
        words.append(piece.left(1).toUpper() + piece.mid(1).toLower());
    // No words remain when the local part is empty or made of separators alone, such as "._-", and
    // the name must not be blank.
    return words.isEmpty() ? QStringLiteral("Local Workspace") : words.join(QLatin1Char(' '));
}
