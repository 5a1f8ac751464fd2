/*
 * Runs both halves of making a contact: one account registers a two-person workspace and exports
 * its member token as a text code, and the other decodes that code and joins with the token.
 * Checks come first, then the service calls, then the in-memory list, the write and the change
 * notice, so a refused request leaves the local lists as they were. A request to another person
 * travels the same way back: accepting it creates or finds an owner-side contact and sends its
 * code as the answer. The methods are coroutines over shared state, so each one watches the
 * context object across its waits.
 */
#include "contacts/contact_invitations.h"

#include "records/account_key.h"
#include "contacts/contact_protocol.h"
#include "contacts/contact_request_message.h"
#include "contacts/contact_sync.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "service/collaboration_protocol.h"
#include "service/personal_identity.h"
#include "state/app_state.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <boost/json/serialize.hpp>

namespace {

// contact_protocol.cpp strips this prefix from its own copy of the text; changing one without the
// other makes new codes undecodable.
const QString kInvitationPrefix = QStringLiteral("QDC1-");
const QString kContactDescription = QStringLiteral("Private Brelt contact channel");
const QString kNotValid = QStringLiteral("That contact invitation is not valid.");

// Folds an absent field into an empty string, so callers need a single isEmpty() test for both
// cases.
QString textOf(const boost::json::object& object, std::string_view key) {
    return jsonTextField(object, key).value_or(QString());
}

}  // namespace

PellivaneState& ContactInvitations::state() { return core_.state(); }
const PellivaneState& ContactInvitations::state() const { return core_.state(); }

// Copies the list, extends it and sets it back whole. It neither looks for duplicates nor writes
// to storage: callers check first, then persist and notify.
void ContactInvitations::appendContact(const ContactChannel& contact) {
    QList<ContactChannel> contacts = state().contactsState().contacts();
    contacts.append(contact);
    state().contactsState().setContacts(std::move(contacts));
}

// Builds the contact in memory, registers it with two requests and stores it once both have
// succeeded. An exception from either request therefore leaves no local contact behind.
QCoro::Task<ContactChannel> ContactInvitations::createContactInvitation(QString email, QString name) {
    name = name.trimmed();
    email = accountKey(email);
    if (name.isEmpty() || !email.contains(u'@'))
        throw FormatError(QStringLiteral("Enter a name and valid email address."));
    // Role and status are not looked at, so an invitation still pending blocks a second one to the
    // same address.
    for (const ContactChannel& contact : state().contactsState().contacts())
        if (contact.peerEmail.toLower() == email)
            throw FormatError(QStringLiteral("That person is already in Contacts."));

    // Taken by value because it is read again after the first wait, when a reference could show a
    // changed profile.
    const AccountProfile profile = state().profile();
    ContactChannel contact;
    contact.id = makeId(u"contact");
    // Two separate secrets: `token` is the owner's own key to the workspace, while `memberToken`
    // is the one that leaves this device inside the invitation code.
    contact.token = PersonalIdentity::collaborationToken();
    contact.memberToken = PersonalIdentity::collaborationToken();
    contact.role = QStringLiteral("owner");
    contact.peerName = name;
    contact.peerEmail = email;
    contact.status = QStringLiteral("pending");
    contact.invitedEmail = email;

    boost::json::object workspace;
    workspace["id"] = json_write::text(contact.id);
    workspace["ownerToken"] = json_write::text(contact.token);
    workspace["memberToken"] = json_write::text(*contact.memberToken);
    workspace["name"] = json_write::text(QStringLiteral("Direct · ") + name);
    workspace["description"] = json_write::text(kContactDescription);
    workspace["ownerName"] = json_write::text(profile.displayLabel());
    workspace["ownerEmail"] = json_write::text(profile.email);
    workspace["memberEmail"] = json_write::text(email);
    QPointer<QObject> self(core_.context());
    auto creating = state().serviceClient().collaborationRequest(QStringLiteral("/api/team-workspaces"),
                                                                 QStringLiteral("POST"),
                                                                 boost::json::value(std::move(workspace)));
    co_await creating;

    // The owner joins the workspace just created, under the same id and with the token that was
    // posted as `ownerToken`. The workspace request has to finish first, since this one refers to
    // it.
    boost::json::object owner;
    owner["workspaceId"] = json_write::text(contact.id);
    owner["token"] = json_write::text(contact.token);
    owner["name"] = json_write::text(profile.displayLabel());
    owner["email"] = json_write::text(profile.email);
    owner["profile"] = state().contactsState().sync().publicContactProfile();
    auto joining = state().serviceClient().collaborationRequest(
        QStringLiteral("/api/team-members"), QStringLiteral("POST"), boost::json::value(std::move(owner)));
    co_await joining;
    // The context object may be gone after the waits, and the contact list with it. Throwing,
    // rather than returning the contact, keeps the caller from treating an unstored contact as
    // made.
    if (!self) throw StateError(QStringLiteral("Discarded response because the active workspace changed."));

    // The list must hold the contact before persist() runs, or the write would miss it.
    appendContact(contact);
    auto written = core_.persist();
    co_await written;
    if (self) core_.notifyChanged(Change::Contacts);
    co_return contact;
}

// Packs the workspace id, the member token and both people's names into JSON, then into a
// URL-friendly string. The owner's own token is left out, so whoever holds the code joins as the
// member.
QString ContactInvitations::contactInvitationCode(const ContactChannel& contact) const {
    if (!contact.memberToken) return {};
    const AccountProfile& profile = state().profile();
    boost::json::object code;
    code["v"] = 1;
    code["id"] = json_write::text(contact.id);
    code["token"] = json_write::text(*contact.memberToken);
    code["name"] = json_write::text(QStringLiteral("Direct · ") + contact.peerName);
    code["description"] = json_write::text(kContactDescription);
    code["role"] = "member";
    code["kind"] = "contact";
    code["ownerName"] = json_write::text(profile.displayLabel());
    code["ownerEmail"] = json_write::text(profile.email);
    // The peer is seen from the reader's side: for the person who joins, the peer is this account.
    // joinContact() reads these two fields before the `ownerName` and `ownerEmail` ones.
    code["peerName"] = json_write::text(profile.displayLabel());
    code["peerEmail"] = json_write::text(profile.email);
    code["invitedName"] = json_write::text(contact.peerName);
    // joinContact() compares this address with the joining account, so it falls back to the peer's
    // address rather than being left out.
    code["invitedEmail"] = json_write::text(contact.invitedEmail.value_or(contact.peerEmail));
    // The URL alphabet avoids `+` and `/`, and the padding is dropped: the 7 bytes of {"v":1}
    // would give 10 characters instead of 12. decodeContactInvitation() restores both.
    const QByteArray json = QByteArray::fromStdString(boost::json::serialize(code));
    return kInvitationPrefix +
           QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The code sits in the URL fragment, which browsers do not send to the server. A contact without a
// member token gives a link that ends at `contact=`.
QString ContactInvitations::contactInvitationLink(const ContactChannel& contact) const {
    return state().serviceBaseUrl() + QStringLiteral("/app#contact=") +
           QString::fromLatin1(QUrl::toPercentEncoding(contactInvitationCode(contact)));
}

// Validates the code completely before any request goes out, posts this account as the member,
// then stores the contact and starts a sync. Bad input throws a FormatError with a sentence fit
// for the user.
QCoro::Task<void> ContactInvitations::joinContact(QString text) {
    const auto invitation = decodeContactInvitation(text);
    if (!invitation) throw FormatError(kNotValid);
    // The same kind of payload can describe a team, so a code that decodes well is still refused
    // unless its kind is exactly "contact".
    const auto* kind = invitation->if_contains("kind");
    if (!kind || !kind->is_string() || kind->as_string() != "contact")
        throw FormatError(QStringLiteral("That is a team code, not a contact code."));
    const QString account = state().profile().email.toLower();
    std::optional<QString> invitedEmail;
    if (const auto* invited = invitation->if_contains("invitedEmail"); invited && !invited->is_null()) {
        invitedEmail = jsonValueText(*invited).toLower();
        if (!invitedEmail->isEmpty() && *invitedEmail != account)
            throw FormatError(QStringLiteral("This invitation was sent to ") + *invitedEmail + u'.');
    }
    const QString id = textOf(*invitation, "id");
    const QString token = textOf(*invitation, "token");
    if (id.isEmpty() || token.isEmpty()) throw FormatError(QStringLiteral("That invitation is incomplete."));
    // Searches the current list at each call, so the same test serves before the request and again
    // after the wait. Capturing `id` by reference is fine because it lives in the coroutine frame
    // as long as the lambda.
    const auto joined = [this, &id] {
        for (const ContactChannel& contact : state().contactsState().contacts())
            if (contact.id == id) return true;
        return false;
    };
    if (joined()) co_return;

    const AccountProfile profile = state().profile();
    boost::json::object member;
    member["workspaceId"] = json_write::text(id);
    member["token"] = json_write::text(token);
    member["name"] = json_write::text(profile.displayLabel());
    member["email"] = json_write::text(profile.email);
    member["profile"] = state().contactsState().sync().publicContactProfile();
    QPointer<QObject> self(core_.context());
    auto joining = state().serviceClient().collaborationRequest(
        QStringLiteral("/api/team-members"), QStringLiteral("POST"), boost::json::value(std::move(member)));
    co_await joining;
    if (!self) co_return;
    // Another join of the same code may have finished while this one waited.
    if (joined()) co_return;

    // No member token is set on this side, so contactInvitationCode() returns an empty string for
    // a contact that was joined.
    ContactChannel contact;
    contact.id = id;
    contact.token = token;
    contact.role = QStringLiteral("member");
    // Takes the first key whose text is not empty: with "peerName" empty and "ownerName" set to
    // "Lee", the result is "Lee".
    const auto firstText = [&](std::initializer_list<std::string_view> keys) -> std::optional<QString> {
        for (std::string_view key : keys)
            if (auto value = jsonTextField(*invitation, key); value && !value->isEmpty()) return value;
        return std::nullopt;
    };
    contact.peerName = firstText({"peerName", "ownerName"}).value_or(QStringLiteral("Brelt contact"));
    contact.peerEmail = firstText({"peerEmail", "ownerEmail"}).value_or(QString());
    contact.status = QStringLiteral("connected");
    contact.invitedEmail = invitedEmail;
    appendContact(contact);
    auto written = core_.persist();
    co_await written;
    if (!self) co_return;
    // Announced before the sync, so the contact can appear without waiting for the network, and
    // also when the sync fails.
    core_.notifyChanged(Change::Contacts);
    auto syncing = state().contactsState().syncContacts();
    co_await syncing;
}

// Shared end of both request methods: `target` carries the fields that say who is asked. The
// request enters the outbox after the service has accepted it, so a failed post leaves no trace
// there.
QCoro::Task<QString> ContactInvitations::sendContactRequest(boost::json::object target, QString message) {
    const AccountProfile profile = state().profile();
    const QString senderToken = PersonalIdentity::collaborationToken();
    boost::json::object body;
    body["kind"] = "contact";
    // The sender fields are written after this loop and so win over equal keys in `target`; "kind"
    // is written before it and could be replaced.
    for (const auto& member : target) body[member.key()] = member.value();
    body["senderName"] = json_write::text(profile.displayLabel());
    body["senderEmail"] = json_write::text(profile.email);
    body["senderToken"] = json_write::text(senderToken);
    if (!message.isEmpty()) body["message"] = json_write::text(message);
    QPointer<QObject> self(core_.context());
    auto sending = state().serviceClient().collaborationRequest(
        QStringLiteral("/api/network-requests"), QStringLiteral("POST"), boost::json::value(std::move(body)));
    boost::json::object reply = co_await sending;
    if (!self) throw StateError(QStringLiteral("Discarded response because the active workspace changed."));

    // The outbox record is the service's reply completed with what this device already knows. The
    // sender token is put in from here, so the record has it whether or not the reply repeats it.
    boost::json::object entry = reply;
    entry["kind"] = "contact";
    entry["senderToken"] = json_write::text(senderToken);
    if (!message.isEmpty()) entry["message"] = json_write::text(message);
    const NetworkRequest request = NetworkRequest::fromJson(entry);
    state().inboxState().putOutboxRequest(request);
    auto written = core_.persist();
    co_await written;
    if (self) core_.notifyChanged(Change::Inbox | Change::Account);
    // Empty when the reply names nobody; both callers then show what was typed.
    co_return jsonTextField(reply, "targetName").value_or(QString());
}

QCoro::Task<QString> ContactInvitations::requestContactByCode(QString code, QString message) {
    message = composeRequestMessage(message, {});
    state().identity().ensurePersonalCode();
    // Normalised before the pattern and the own-code test: " qdu-ab12c " becomes "QDU-AB12C",
    // whose five characters after the prefix just reach the minimum.
    code = code.trimmed().toUpper();
    static const QRegularExpression personalCode(QStringLiteral("^QDU-[A-Z0-9-]{5,32}$"));
    if (!personalCode.match(code).hasMatch())
        throw FormatError(QStringLiteral("Enter a complete personal QDU code."));
    if (code == state().personalCode()) throw FormatError(QStringLiteral("That is your own personal code."));
    boost::json::object target;
    target["targetCode"] = json_write::text(code);
    auto sending = sendContactRequest(std::move(target), message);
    const QString name = co_await sending;
    co_return name.isEmpty() ? code : name;
}

QCoro::Task<QString> ContactInvitations::requestContactByIdentity(QString username, QString email,
                                                                  QString message) {
    message = composeRequestMessage(message, {});
    state().identity().ensurePersonalCode();
    username = username.trimmed();
    email = accountKey(email);
    if (username.size() < 2 || !email.contains(u'@'))
        throw FormatError(QStringLiteral("Enter their full name and email address."));
    const AccountProfile& profile = state().profile();
    // Both parts must match to count as one's own account; the same address with another name is
    // passed on to the service.
    if (email == profile.email.toLower() && username.toLower() == profile.name.toLower())
        throw FormatError(QStringLiteral("That is your own Brelt account."));
    boost::json::object target;
    target["targetUsername"] = json_write::text(username);
    target["targetEmail"] = json_write::text(email);
    auto sending = sendContactRequest(std::move(target), message);
    const QString name = co_await sending;
    co_return name.isEmpty() ? username : name;
}

// Declining sends an empty payload. Accepting first settles which contact stands for the sender,
// then sends its code; the request leaves the inbox after the service has taken the answer, so a
// failure keeps it there to answer again.
QCoro::Task<void> ContactInvitations::answerContactRequest(boost::json::object request, bool accept) {
    QString payload;
    QPointer<QObject> self(core_.context());
    if (accept) {
        const QString senderEmail = textOf(request, "senderEmail").toLower();
        bool connectedAlready = false;
        std::optional<ContactChannel> reused;
        for (const ContactChannel& contact : state().contactsState().contacts()) {
            // An empty sender address must match nothing, or it would pick up contacts stored
            // without an address.
            if (contact.peerEmail.toLower() != senderEmail || senderEmail.isEmpty()) continue;
            // They joined an invitation of theirs earlier: connected already, nothing to send.
            if (contact.role != u"owner") connectedAlready = true;
            // The first owner-side contact that can still produce a code is used again, whether it
            // is pending or connected.
            if (!reused && contact.role == u"owner" && contact.memberToken) reused = contact;
        }
        if (!reused && !connectedAlready) {
            QString name = textOf(request, "senderName");
            if (name.trimmed().isEmpty()) name = QStringLiteral("Brelt contact");
            // This stores the new contact before the answer goes out. If the answer then fails,
            // accepting again finds that contact in the loop above and sends the same code instead
            // of creating a second workspace.
            auto creating = createContactInvitation(senderEmail, name);
            reused = co_await creating;
            if (!self) co_return;
        }
        if (reused) payload = contactInvitationCode(*reused);
    }
    const QString requestId = textOf(request, "id");
    boost::json::object body;
    body["id"] = json_write::text(requestId);
    body["token"] = json_write::text(state().identity().personalCodeToken());
    body["status"] = accept ? "accepted" : "declined";
    body["responsePayload"] = json_write::text(payload);
    auto answering = state().serviceClient().collaborationRequest(QStringLiteral("/api/network-requests"),
                                                                  QStringLiteral("PATCH"),
                                                                  boost::json::value(std::move(body)));
    co_await answering;
    if (!self) co_return;
    state().inboxState().removeIncomingContactRequest(requestId);
    auto written = core_.persist();
    co_await written;
    if (self) core_.notifyChanged(Change::Inbox);
}
