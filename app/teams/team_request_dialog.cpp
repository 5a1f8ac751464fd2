/*
 * Runs the logic of two dialogs, one for joining a team and one for inviting a person to it. In
 * both, start must come before send, because it stores the callback that does the work and notes
 * the signed-in email the callback checks again later. Then send refuses repeats and invalid
 * fields, and sendNow awaits the callback, turns a failure into one sentence and reports success
 * through finished. A failed attempt can be sent again, a successful one cannot.
 */
#include "teams/team_request_dialog.h"

#include "contacts/contact_request_message.h"
#include "contacts/request_link_editor.h"
#include "records/errors.h"
#include "service/http_error.h"
#include "state/app_state.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/team_life_cycle.h"
#include "teams/teams_state.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kRequestAccountChanged =
    QStringLiteral("Your account changed. Close this window and start a new request.");
const QString kInviteAccountChanged =
    QStringLiteral("Your account changed. Close this window and start a new invitation.");
const QString kAlreadyMember = QStringLiteral("That person is already on this team.");

// Emails are compared only in this form, so both sides of a comparison must have passed through
// it.
QString normalEmail(const QString& email) { return TeamAccessPolicy::email(email); }

// Passes only while the same account is signed in as when the dialog opened.
void checkAccount(const QPointer<PellivaneState>& state, const QString& noted, const QString& sentence) {
    // The order matters: a destroyed state stops the test before it is dereferenced. The noted
    // email must already be normalised.
    if (!state || !state->authenticated() || normalEmail(state->profile().email) != noted)
        throw StateError(sentence);
}

// Turns a throwing check into field text: empty means it passed. Only FormatError is caught, so
// any other exception reaches the caller.
QString formatErrorOf(const std::function<void()>& check) {
    try {
        check();
        return {};
    } catch (const FormatError& error) {
        return error.message();
    }
}

}  // namespace

QString requestError(const std::exception_ptr& error) {
    try {
        // Rethrowing recovers the stored exception's type. The pointer must not be null, which is
        // why the callers test for a failure first. The three known types supply their own
        // message, and everything else drops through to the general sentence.
        std::rethrow_exception(error);
    } catch (const FormatError& e) {
        return e.message();
    } catch (const HttpError& e) {
        return e.message();
    } catch (const StateError& e) {
        return e.message();
    } catch (...) {}
    return QStringLiteral("The request could not be sent. Check your connection and try again.");
}

// Spaces around the code and its letter case do not count, so " qd1-abc" is private, while a code
// starting with "QDT1-" is not.
bool isPrivateTeamInvitation(const QString& code) { return code.trimmed().toUpper().startsWith(u"QD1-"); }

QList<TeamInvitePerson> teamInvitePeople(const PellivaneState& state, const QString& teamId) {
    const QString me = normalEmail(state.profile().email);
    QSet<QString> members;
    for (const TeamSpace& team : state.teams())
        if (team.id == teamId)
            for (const TeamMember& member : team.members) members.insert(normalEmail(member.email));
    // The map holds the latest name for an email and the list holds the order of first sight. A
    // contact "Ann" who is also "Ann Lee" in a team therefore stays one entry, in the contact's
    // place but named "Ann Lee".
    QMap<QString, TeamInvitePerson> byEmail;
    QStringList order;
    const auto remember = [&](const QString& name, const QString& email) {
        const QString key = normalEmail(email);
        if (key.isEmpty() || key == me || members.contains(key)) return;
        if (!byEmail.contains(key)) order << key;
        byEmail.insert(key, {name, key});
    };
    for (const ContactChannel& contact : state.contactsState().contacts())
        if (contact.status == u"connected") remember(contact.peerName, contact.peerEmail);
    // This walks the target team as well; its members are dropped by the set filled above.
    for (const TeamSpace& team : state.teams())
        for (const TeamMember& member : team.members) remember(member.name, member.email);
    QList<TeamInvitePerson> people;
    for (const QString& key : order) people << byEmail.value(key);
    // Names that differ only in case count as equal, and the stable sort leaves them in the order
    // they were found.
    std::stable_sort(people.begin(), people.end(), [](const TeamInvitePerson& a, const TeamInvitePerson& b) {
        return a.name.toLower() < b.name.toLower();
    });
    return people;
}

// ---- Join -----------------------------------------------------------------------------------

void TeamJoinRequestDialogState::start(PellivaneState* state) {
    // The callbacks may run after the state is gone, so they hold a guarded pointer that then
    // reads as null.
    QPointer<PellivaneState> guarded(state);
    const QString noted = state ? normalEmail(state->profile().email) : QString();
    joinCallback = [guarded, noted](QString code) -> QCoro::Task<void> {
        checkAccount(guarded, noted, kRequestAccountChanged);
        // A refusal comes back as a sentence, and throwing it as FormatError lets requestError
        // show it unchanged.
        if (const auto sentence = guarded->teamsState().joinTeam(code)) throw FormatError(*sentence);
        co_return;
    };
    requestCallback = [guarded, noted](QString code, QString message) -> QCoro::Task<QString> {
        checkAccount(guarded, noted, kRequestAccountChanged);
        auto requesting = guarded->teamsState().lifeCycle().requestJoinTeam(code, message);
        QString name = co_await requesting;
        co_return name;
    };
}

void TeamJoinRequestDialogState::setCode(const QString& code) {
    if (code == code_) return;
    code_ = code;
    // Editing removes the old errors without checking the new code; that waits for validate.
    errorText_.clear();
    codeError_.clear();
    emit changed();
}

void TeamJoinRequestDialogState::setMessage(const QString& message) {
    if (message == message_) return;
    message_ = message;
    errorText_.clear();
    // The message is checked again only while an error is showing, so typing does not raise one
    // before the first send but does clear it once the text is right.
    if (!messageError_.isEmpty())
        messageError_ =
            formatErrorOf([&] { composeRequestMessage(message_, RequestLinkRules::linksOf(links_)); });
    emit changed();
}

void TeamJoinRequestDialogState::setLinks(const QVariantList& links) {
    links_ = links;
    errorText_.clear();
    if (!messageError_.isEmpty())
        messageError_ =
            formatErrorOf([&] { composeRequestMessage(message_, RequestLinkRules::linksOf(links_)); });
    emit changed();
}

QString TeamJoinRequestDialogState::sendLabel() const {
    return isPrivate() ? QStringLiteral("Join team") : QStringLiteral("Send request");
}

bool TeamJoinRequestDialogState::validate() {
    // At least one character must follow the dash: "qdt1-x" passes and "QD1-" alone fails. Line
    // breaks inside the code are accepted.
    static const QRegularExpression complete(
        QStringLiteral("^(QDT1|QD1)-.+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    codeError_ = complete.match(code_.trimmed()).hasMatch()
                     ? QString()
                     : QStringLiteral("Enter a complete team code or private invitation.");
    // The message block is hidden for a private invitation, so only a request checks it.
    messageError_ = isPrivate() ? QString() : formatErrorOf([&] {
        composeRequestMessage(message_, RequestLinkRules::linksOf(links_));
    });
    // Both fields have been checked by now, so their errors appear together.
    emit changed();
    return codeError_.isEmpty() && messageError_.isEmpty();
}

void TeamJoinRequestDialogState::send() {
    // Once it has succeeded the dialog is closing: a late second press sends nothing.
    if (sending_ || succeeded_ || !validate()) return;
    QCoro::connect(sendNow(), this, [] {});
}

QCoro::Task<void> TeamJoinRequestDialogState::sendNow() {
    QPointer<TeamJoinRequestDialogState> self(this);
    // The route and the code are fixed before the first await, so edits made while the request
    // runs cannot change how its result is reported.
    const bool joinDirectly = isPrivate();
    sending_ = true;
    errorText_.clear();
    emit changed();
    const QString code = code_.trimmed();
    QString name;
    std::exception_ptr failure;
    try {
        if (joinDirectly) {
            auto joining = joinCallback(code);
            co_await joining;
        } else {
            // Composing inside the try block turns a format error into the dialog's error text
            // like any other failure.
            const QString composed = composeRequestMessage(message_, RequestLinkRules::linksOf(links_));
            auto requesting = requestCallback(code, composed);
            name = co_await requesting;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The dialog may have been destroyed during the await, so no member may be touched before this
    // test.
    if (!self) co_return;
    sending_ = false;
    if (failure) {
        errorText_ = requestError(failure);
        emit changed();
        co_return;
    }
    // Set before the signals go out, so a press arriving during them is already refused by send.
    succeeded_ = true;
    emit changed();
    // The team's name is known only for a request; a direct join reports an empty name and true.
    emit finished(joinDirectly ? QString() : name, joinDirectly);
}

// ---- Invite ---------------------------------------------------------------------------------

bool TeamMemberInviteDialogState::start(PellivaneState* state, const QString& teamId) {
    if (!state) return false;
    const TeamSpace* team = state->teamsState().findTeam(teamId);
    // False means nothing was prepared: the team is gone or this account may not invite to it.
    if (!team || !state->teamsState().access().canInviteTeamPeople(*team)) return false;
    teamName_ = team->name;
    canOfferAdmin_ = state->teamsState().access().canEditTeamDetails(*team);
    memberEmails_.clear();
    // A snapshot for checking the field as it is typed; the callback looks at the live member list
    // again when sending.
    for (const TeamMember& member : team->members) memberEmails_.insert(normalEmail(member.email));
    people_ = teamInvitePeople(*state, teamId);

    QPointer<PellivaneState> guarded(state);
    const QString noted = normalEmail(state->profile().email);
    // The captures live in the stored lambda, not in the running coroutine, so replacing
    // inviteCallback during a send would destroy the captured teamId.
    inviteCallback = [guarded, noted, teamId](QString name, QString email, QString role,
                                              QString message) -> QCoro::Task<void> {
        checkAccount(guarded, noted, kInviteAccountChanged);
        // The team is looked up again by id because it may have been removed, or the right to
        // invite lost, since the dialog opened.
        const TeamSpace* current = guarded->teamsState().findTeam(teamId);
        if (!current || !guarded->teamsState().access().canInviteTeamPeople(*current))
            throw StateError(QStringLiteral("This team is no longer available for invitations."));
        // The email argument is compared as it is, so the caller must pass it normalised, as
        // sendNow does.
        for (const TeamMember& member : current->members)
            if (normalEmail(member.email) == email) throw StateError(kAlreadyMember);
        auto inviting = guarded->teamsState().inviteMember(teamId, name, email, role, message);
        co_await inviting;
    };
    emit changed();
    return true;
}

QVariantList TeamMemberInviteDialogState::savedPeople() const {
    QVariantList list;
    // The list keeps the order of people_, so a position in it is the index choosePerson expects.
    for (const TeamInvitePerson& person : people_)
        list << QVariantMap{
            {QStringLiteral("name"), person.name},
            {QStringLiteral("email"), person.email},
            {QStringLiteral("label"), person.name + QStringLiteral(" \u00b7 ") + person.email}};
    return list;
}

QVariantList TeamMemberInviteDialogState::roles() const {
    QVariantList list{QVariantMap{{QStringLiteral("value"), QStringLiteral("Member")},
                                  {QStringLiteral("label"), QStringLiteral("Member")}}};
    // The value is what setRole understands; the label is only for display, and for Admin the two
    // differ.
    if (canOfferAdmin_)
        list << QVariantMap{{QStringLiteral("value"), QStringLiteral("Admin")},
                            {QStringLiteral("label"), QStringLiteral("Administrator")}};
    return list;
}

void TeamMemberInviteDialogState::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    errorText_.clear();
    emit changed();
}

void TeamMemberInviteDialogState::setEmail(const QString& email) {
    if (email == email_) return;
    email_ = email;
    errorText_.clear();
    // Unlike the join dialog's code, the address is checked on every change, so an error can show
    // before the first send.
    emailError_ = checkEmail();
    emit changed();
}

void TeamMemberInviteDialogState::setMessage(const QString& message) {
    if (message == message_) return;
    message_ = message;
    errorText_.clear();
    messageError_ =
        formatErrorOf([&] { composeRequestMessage(message_, RequestLinkRules::linksOf(links_)); });
    emit changed();
}

void TeamMemberInviteDialogState::setLinks(const QVariantList& links) {
    links_ = links;
    errorText_.clear();
    messageError_ =
        formatErrorOf([&] { composeRequestMessage(message_, RequestLinkRules::linksOf(links_)); });
    emit changed();
}

void TeamMemberInviteDialogState::setRole(const QString& role) {
    // Any unknown role becomes Member, and so does "Admin" when this account may not offer it.
    const QString next =
        role == u"Admin" && canOfferAdmin_ ? QStringLiteral("Admin") : QStringLiteral("Member");
    if (next == role_) return;
    role_ = next;
    emit changed();
}

QString TeamMemberInviteDialogState::roleNote() const {
    return role_ == u"Admin"
               ? QStringLiteral(
                     "Administrator \u2014 can manage people, Jobs, documents and schedules. Owner-only "
                     "settings stay protected.")
               : QStringLiteral(
                     "Member \u2014 can claim and complete permitted Jobs, upload files and use team "
                     "chat. Protected settings stay read-only.");
}

void TeamMemberInviteDialogState::choosePerson(int index) {
    // The choice is ignored during a send, and an index outside the list changes nothing.
    if (sending_ || index < 0 || index >= people_.size()) return;
    name_ = people_[index].name;
    email_ = people_[index].email;
    emailError_ = checkEmail();
    errorText_.clear();
    emit changed();
}

QString TeamMemberInviteDialogState::checkEmail() const {
    static const QRegularExpression address(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    const QString email = normalEmail(email_);
    if (!address.match(email).hasMatch()) return QStringLiteral("Enter their Brelt email address.");
    // Membership is tested only once the form is right, so the field shows one error at a time.
    if (memberEmails_.contains(email)) return kAlreadyMember;
    return {};
}

bool TeamMemberInviteDialogState::validate() {
    emailError_ = checkEmail();
    messageError_ =
        formatErrorOf([&] { composeRequestMessage(message_, RequestLinkRules::linksOf(links_)); });
    emit changed();
    return emailError_.isEmpty() && messageError_.isEmpty();
}

void TeamMemberInviteDialogState::send() {
    // The cheap flags come first, so a repeated press neither validates again nor emits changed.
    if (sending_ || succeeded_ || !validate()) return;
    QCoro::connect(sendNow(), this, [] {});
}

QCoro::Task<void> TeamMemberInviteDialogState::sendNow() {
    QPointer<TeamMemberInviteDialogState> self(this);
    sending_ = true;
    errorText_.clear();
    emit changed();
    std::exception_ptr failure;
    try {
        const QString composed = composeRequestMessage(message_, RequestLinkRules::linksOf(links_));
        // These arguments are read from the fields before the await, so later edits do not reach
        // this invitation.
        auto inviting = inviteCallback(name_.trimmed(), normalEmail(email_), role_, composed);
        co_await inviting;
    } catch (...) {
        failure = std::current_exception();
    }
    // As in the join dialog, the object may be gone after the await, and nothing below may run
    // then.
    if (!self) co_return;
    sending_ = false;
    if (failure) errorText_ = requestError(failure);
    // After a failure this stays false and sending_ is already cleared, which lets the user
    // correct the fields and try again.
    succeeded_ = !failure;
    emit changed();
    if (!failure) emit finished();
}
