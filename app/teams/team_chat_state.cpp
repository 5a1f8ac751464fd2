/*
 * Holds what the chat view of one team shows and turns the user's actions into calls on the team
 * services. The team is looked up by id on each use; the two rebuild methods turn it into
 * conversation rows and message rows, and the values of a message row are made when the model asks
 * for them. Drafts, scroll positions and the last conversation outlive a switch because they sit
 * in maps keyed by team or by chat, so the old chat must be remembered before the team or channel
 * id changes. Sending, attaching, saving and deleting are coroutines, which check after a wait
 * that this object still exists.
 */
#include "teams/team_chat_state.h"

#include "records/account_key.h"
#include "platform/clipboard.h"
#include "records/errors.h"
#include "records/record_ids.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/team_document_state.h"
#include "teams/team_file_picker.h"
#include "teams/team_job_rules.h"
#include "teams/team_mirror.h"
#include "teams/team_tasks.h"
#include "teams/teams_state.h"
#include "teams/teams_workbench_state.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace {

const QString kTeamGone = QStringLiteral("This team is no longer available.");
const QString kConversationGone = QStringLiteral("This conversation is no longer available.");

// " design" gives "D"; a name that is blank after trimming gives "#", so the badge is not empty.
QString badgeOf(const TeamChannel& channel) {
    const QString name = channel.name.trimmed();
    return name.isEmpty() ? QStringLiteral("#") : name.left(1).toUpper();
}

// Only the part after the last dot counts: "archive.tar.gz" gives "GZ file", and "README", having
// no suffix, gives "File".
QString documentType(const QString& name) {
    const QString suffix = QFileInfo(name).suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" file");
}

// The sentence of a failure as the chat shows it.
QString cleanError(const std::exception& error) { return team_tasks::sentenceOf(error); }

// The e-mail address stands in for a blank name, and the initials come from whichever of the two
// was chosen, so the label and the circle agree.
QVariantMap memberEntry(const TeamMember& member, const QString& label) {
    const QString name = member.name.trimmed().isEmpty() ? member.email : member.name;
    return {{"name", name},
            {"initials", initialsOf(name)},
            {"email", member.email},
            {"avatarData", member.avatarData},
            {"label", label}};
}

}  // namespace

// The order of the role names is a contract: rebuildConversations and makeMessageRow fill their
// value lists by position, so a role added, removed or moved here needs the same change there.
TeamChatState::TeamChatState(QObject* parent)
    : StateFollower(Change::Teams | Change::Account, parent),
      conversationRows_({"name", "isPrivate", "badge", "time", "preview", "selected"}, this),
      messageRows_({"sender", "avatar", "time", "separator", "quote", "text", "files", "jobs"}, this) {
    // Message rows are handed to the model without values. For each cell it calls back here, and
    // the role less FirstRole is the position in the row's list; an unknown id has an empty list
    // and so yields an invalid value.
    messageRows_.setValueSource(
        [this](const QString& id, int role) { return messageRow(id).value(role - RowModel::FirstRole); });
}

// Null until a state is attached and a team chosen, and also when the team has gone. The pointer
// leads into the teams state, which can change during a wait, so the coroutines look the team up
// again instead of using it after a co_await.
const TeamSpace* TeamChatState::team() const {
    if (!state() || teamId_.isEmpty()) return nullptr;
    return state()->teamsState().findTeam(teamId_);
}

QString TeamChatState::userEmail() const { return state() ? state()->profile().email : QString(); }

// Without a team the list still holds General, so the view has a conversation to show.
QList<TeamChannel> TeamChatState::visible() const {
    const TeamSpace* t = team();
    if (!t) return {team_chat::generalChannel()};
    return team_chat::visibleChannels(*t, userEmail());
}

// Doubles as the access check: an id that exists but is closed to the user gives none, just like
// an unknown one. It returns a copy because the list it searches is a temporary.
std::optional<TeamChannel> TeamChatState::visibleChannel(const QString& id) const {
    for (const TeamChannel& channel : visible())
        if (channel.id == id) return channel;
    return std::nullopt;
}

QString TeamChatState::teamName() const {
    const TeamSpace* t = team();
    return t ? t->name : QString();
}

// The order matters: the old chat is stored while both ids still name it, then the new team id is
// set, and only then can the channel be checked and its draft fetched.
void TeamChatState::setTeamId(const QString& id) {
    if (id == teamId_) return;
    rememberChatState();
    teamId_ = id;
    // The remembered conversation may have been deleted or closed to the user since the last
    // visit, so it is checked against the new team and General is used if it fails.
    const QString last = lastChannelByTeam_.value(id, team_chat::kGeneralId);
    activeChannelId_ = visibleChannel(last) ? last : team_chat::kGeneralId;
    messageQuery_.clear();
    replyToMessageId_.reset();
    composerError_.reset();
    restoreDraft(activeChannelId_);
    rebuildConversations();
    rebuildMessages();
    emit teamIdChanged();
    emit changed();
    // Comes after the rebuild so that restoredPosition can find the remembered row in the new
    // thread.
    emit restorePositionRequested();
}

// Must run before teamId_ or activeChannelId_ changes, since the draft is filed under the key of
// the chat that is open at this moment.
void TeamChatState::rememberChatState() {
    if (teamId_.isEmpty()) return;
    lastChannelByTeam_.insert(teamId_, activeChannelId_);
    chatDrafts_.insert(chatKey(), composerText_);
}

// A chat with no stored draft yields an empty text, which clears what the previous chat left in
// the composer.
void TeamChatState::restoreDraft(const QString& channelId) {
    loadComposer(chatDrafts_.value(chatKeyOf(channelId)));
}

// Unlike setComposerText, this does not write to chatDrafts_. It shows a stored draft, or empties
// the composer after a send without putting an empty draft back in the map.
void TeamChatState::loadComposer(const QString& text) {
    if (composerText_ == text) return;
    composerText_ = text;
    emit composerTextChanged();
}

// Each edit goes to the draft map at once, so sendNow can later tell from the map whether the text
// changed while the message was on its way.
void TeamChatState::setComposerText(const QString& text) {
    if (composerText_ == text) return;
    composerText_ = text;
    if (!teamId_.isEmpty()) chatDrafts_.insert(chatKey(), text);
    emit composerTextChanged();
}

// An id the user may not see is ignored, and so is the open one; the latter keeps the query, reply
// target and composer as they are.
void TeamChatState::switchChannel(const QString& id) {
    if (!visibleChannel(id) || id == activeChannelId_) return;
    rememberChatState();
    activeChannelId_ = id;
    // Overwrites the entry rememberChatState has just made for the conversation being left, so a
    // return to this team opens the new one.
    if (!teamId_.isEmpty()) lastChannelByTeam_.insert(teamId_, id);
    messageQuery_.clear();
    composerError_.reset();
    replyToMessageId_.reset();
    restoreDraft(id);
    rebuildConversations();
    rebuildMessages();
    emit changed();
    emit restorePositionRequested();
}

// Two forms of the position are kept: the plain offset, and the top row's id with the distance
// into it. The second can still be found when rows above it have come or gone. An empty row id
// removes the older entry, which would otherwise be paired with a newer offset.
void TeamChatState::rememberOffset(double offset, const QString& topRowId, double intoTopRow) {
    if (teamId_.isEmpty()) return;
    chatOffsets_.insert(chatKey(), offset);
    if (topRowId.isEmpty())
        chatTopRows_.remove(chatKey());
    else
        chatTopRows_.insert(chatKey(), {topRowId, intoTopRow});
}

// -1 means that no position was ever stored for this chat, as opposed to 0, the very top.
double TeamChatState::restoredOffset() const { return chatOffsets_.value(chatKey(), -1); }

// The index refers to the rows as they are now. If the remembered row is no longer in the thread,
// the index is negative and "into" is 0, leaving the caller with the offset alone.
QVariantMap TeamChatState::restoredPosition() const {
    const auto top = chatTopRows_.constFind(chatKey());
    const int index = top == chatTopRows_.cend() ? -1 : messageRows_.indexOf(top->first);
    return {{"offset", restoredOffset()}, {"index", index}, {"into", index >= 0 ? top->second : 0.0}};
}

// The team comes from the caller, not from teamId_, so a position can be stored for a team other
// than the open one.
void TeamChatState::rememberListOffset(const QString& teamId, double offset) {
    if (!teamId.isEmpty()) listOffsets_.insert(teamId, offset);
}

// This query survives a change of team or conversation, whereas the message query is cleared by
// both.
void TeamChatState::setConversationQuery(const QString& query) {
    if (conversationQuery_ == query) return;
    conversationQuery_ = query;
    rebuildConversations();
    emit changed();
}

void TeamChatState::setMessageQuery(const QString& query) {
    if (messageQuery_ == query) return;
    messageQuery_ = query;
    rebuildMessages();
    emit changed();
}

// Runs when teams or the account change, and saveConversationNow calls it directly. The open
// conversation is checked first, because both rebuilds depend on activeChannelId_.
void TeamChatState::recompute(Change::Areas) {
    if (!visibleChannel(activeChannelId_)) {
        // The open conversation was deleted or closed to the user: back to General.
        rememberChatState();
        activeChannelId_ = team_chat::kGeneralId;
        replyToMessageId_.reset();
        restoreDraft(activeChannelId_);
        emit restorePositionRequested();
    }
    rebuildConversations();
    rebuildMessages();
    emit changed();
}

// The latest message of each conversation is found once for the whole team, not once per row. The
// query is matched against conversation names only, so the open conversation can be filtered out
// of the list while its thread stays open.
void TeamChatState::rebuildConversations() {
    const TeamSpace* t = team();
    QList<RowModel::Row> rows;
    const QString query = conversationQuery_.trimmed().toLower();
    const auto latest = t ? team_chat::latestMessages(*t) : QHash<QString, qsizetype>();
    const RecordTime now = RecordTime::now();
    for (const TeamChannel& channel : visible()) {
        if (!query.isEmpty() && !channel.name.toLower().contains(query)) continue;
        QString time;
        QString preview = QStringLiteral("No messages yet");
        // The map holds positions in this team's message list, so it may only be used with the
        // same t it was made from.
        if (const auto found = latest.constFind(channel.id); t && found != latest.cend()) {
            const TeamMessage& message = t->messages[*found];
            // A message from today shows its time, an older one its date.
            time = sameDay(message.sentAt, now) ? timeLabel(message.sentAt.toQDateTime())
                                                : dateLabel(message.sentAt.toQDateTime());
            preview = team_chat::previewLine(message);
        }
        rows.append({channel.id,
                     {channel.name, channel.isPrivate, badgeOf(channel), time, preview,
                      channel.id == activeChannelId_}});
    }
    conversationRows_.setRows(std::move(rows));
}

// Compares buffers, not contents. Qt lists share one buffer until one of them is written to, and
// the stored copy keeps its buffer alive, so the same size and address mean the same unchanged
// data. The cost does not grow with the number of messages; equal lists in different buffers
// merely count as changed.
bool TeamChatState::MessageSources::sameAs(const MessageSources& other) const {
    const auto same = [](const auto& a, const auto& b) {
        return a.size() == b.size() && a.constData() == b.constData();
    };
    return teamId == other.teamId && channelId == other.channelId && query == other.query &&
           same(messages, other.messages) && same(members, other.members) && same(files, other.files) &&
           same(jobs, other.jobs);
}

void TeamChatState::rebuildMessages() {
    const TeamSpace* t = team();
    // Takes the finished rows out and leaves madeRows_ empty, so messageRow below makes fresh
    // values instead of returning the old ones.
    QHash<QString, QVariantList> made = std::exchange(madeRows_, {});
    if (!t) {
        // The lookup tables hold pointers into the lists dropped here. With thread_ and threadAt_
        // emptied too, messageRow finds no row and those pointers are not followed.
        builtFrom_.reset();
        thread_.clear();
        threadAt_.clear();
        messageRows_.setRows({});
        return;
    }
    MessageSources sources{teamId_,    activeChannelId_, messageQuery_, t->messages,
                           t->members, t->files,         t->jobs};
    // Nothing the rows are made from has changed, so the finished rows are put back and the model
    // is left alone.
    if (builtFrom_ && builtFrom_->sameAs(sources)) {
        madeRows_ = std::move(made);
        return;
    }
    // From here on the lookup tables point into builtFrom_, not into the teams state. They must
    // therefore be emptied whenever builtFrom_ is replaced. Members are indexed at once; answered
    // messages, files and jobs wait until a row needs them.
    builtFrom_ = std::move(sources);
    members_.clear();
    for (const TeamMember& member : builtFrom_->members) members_.insert(accountKey(member.email), &member);
    senders_.clear();
    answered_.reset();
    files_.reset();
    jobs_.reset();
    thread_ = team_chat::threadMessages(*t, activeChannelId_, messageQuery_);
    threadAt_.clear();
    threadAt_.reserve(thread_.size());
    QList<RowModel::Row> rows;
    rows.reserve(thread_.size());
    for (qsizetype i = 0; i < thread_.size(); ++i) {
        // If two messages share an id, the first keeps the position, so a lookup by id leads to
        // the earlier row.
        if (!threadAt_.contains(thread_[i].id)) threadAt_.insert(thread_[i].id, i);
        rows.append({thread_[i].id, {}});
    }
    messageRows_.setRows(std::move(rows));
    // The rows a view was given are made again; the views hear of the values that changed.
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        // Rows that have left the thread, such as those a new query hides, are skipped and not
        // made again.
        const int row = messageRows_.indexOf(it.key());
        if (row < 0) continue;
        const QVariantList& fresh = messageRow(it.key());
        QList<int> roles;
        // The longer of the two lists sets the range, so a value present on one side only is
        // compared with an invalid one. If just a member's photo changed, position 1 differs and
        // only FirstRole + 1 is reported.
        for (qsizetype r = 0; r < std::max(fresh.size(), it.value().size()); ++r)
            if (fresh.value(r) != it.value().value(r)) roles << RowModel::FirstRole + int(r);
        if (!roles.isEmpty()) messageRows_.valuesChanged(row, roles);
    }
}

// Makes a row on first request and keeps it until the next rebuild with new sources. The reference
// leads into madeRows_, so use it up before another row is made, as an insertion may move the
// entries.
const QVariantList& TeamChatState::messageRow(const QString& id) {
    static const QVariantList none;
    if (const auto made = madeRows_.constFind(id); made != madeRows_.cend()) return *made;
    const auto at = threadAt_.constFind(id);
    if (at == threadAt_.cend()) return none;
    return *madeRows_.insert(id, makeMessageRow(*at));
}

QVariantList TeamChatState::makeMessageRow(qsizetype at) {
    const TeamMessage& message = thread_[at];
    // The name is part of the key because the message's own sender name is the fallback when no
    // member matches; two names under one address must not share an entry. The line break
    // separates the two parts.
    const QString senderKey = accountKey(message.senderEmail) + u'\n' + message.sender;
    auto sender = senders_.find(senderKey);
    if (sender == senders_.end()) {
        // A member's present name wins over the one stored in the message, so renaming a member
        // also renames the sender of old messages. With no matching member the pointer is null and
        // the avatar has initials only.
        const TeamMember* member = members_.value(accountKey(message.senderEmail));
        const QString name = member && !member->name.trimmed().isEmpty() ? member->name : message.sender;
        // One avatar value per sender, shared by all of their rows.
        sender =
            senders_.insert(senderKey, {name, QVariantMap{{"initials", initialsOf(name)},
                                                          {"data", member ? member->avatarData : QString()},
                                                          {"name", name}}});
    }
    const RecordTime::Fields when = message.sentAt.fields();
    QString separator;
    // The day is compared with the row above in the shown thread, which a query may have thinned
    // out. Messages at 23:50 and 00:10 put a date above the second; the first row of a thread has
    // none.
    if (at > 0) {
        const RecordTime::Fields previous = thread_[at - 1].sentAt.fields();
        if (when.year != previous.year || when.month != previous.month || when.day != previous.day)
            separator = dateLabel(message.sentAt.toQDateTime());
    }
    // Both parts are padded to two digits: 9 hours and 5 minutes give "09:05".
    const QString time = QStringLiteral("%1:%2")
                             .arg(when.hour, 2, 10, QLatin1Char('0'))
                             .arg(when.minute, 2, 10, QLatin1Char('0'));
    QString quote;
    if (!message.replyTo.isEmpty()) {
        // Built for the first reply that is shown, and from all messages of the conversation, not
        // from thread_, so a quote still appears when the query hides the message it answers.
        if (!answered_) {
            answered_.emplace();
            for (const TeamMessage& m : builtFrom_->messages)
                if (m.channelId == activeChannelId_) answered_->insert(m.id, &m);
        }
        // An answered message that is no longer in the conversation leaves the quote empty.
        if (const TeamMessage* target = answered_->value(message.replyTo))
            quote = QStringLiteral("↳ ") + target->sender + QStringLiteral(": ") + target->body;
    }
    const team_chat::References refs = team_chat::readReferences(message.body);
    QVariantList fileChips;
    // The file table is built for the first message that refers to a file. The loop below relies
    // on this: it has ids to go through only if files_ has been filled.
    if (!refs.fileIds.isEmpty() && !files_) {
        files_.emplace();
        for (const TeamFile& file : builtFrom_->files) files_->insert(file.id, &file);
    }
    for (const QString& id : refs.fileIds) {
        // A reference whose file is gone still gets a chip, with the id and a sentence in place of
        // title and size, so the reader sees that something was attached.
        if (const TeamFile* file = files_->value(id))
            fileChips.append(QVariantMap{
                {"id", id},
                {"title", file->name},
                {"subtitle", documentType(file->name) + QStringLiteral(" · ") + fileSize(file->size)},
                {"icon", fileIconName(fileIcon(file->name))}});
        else
            fileChips.append(QVariantMap{
                {"id", id}, {"missing", QStringLiteral("This shared file is no longer available.")}});
    }
    QVariantList jobChips;
    // Jobs follow the same pattern as files: one table on first need, and a chip with a sentence
    // for a job that no longer exists.
    if (!refs.jobIds.isEmpty() && !jobs_) {
        jobs_.emplace();
        for (const JobItem& job : builtFrom_->jobs) jobs_->insert(job.id, &job);
    }
    for (const QString& id : refs.jobIds) {
        if (const JobItem* job = jobs_->value(id))
            jobChips.append(
                QVariantMap{{"id", id},
                            {"title", job->title},
                            {"subtitle", QStringLiteral("Job · ") + team_jobs::jobStatusLabel(*job)},
                            {"icon", QStringLiteral("document")}});
        else
            jobChips.append(QVariantMap{
                {"id", id}, {"missing", QStringLiteral("This linked job is no longer available.")}});
    }
    // The positions must match the role names given to messageRows_ in the constructor.
    return {sender->first, sender->second, time, separator, quote, team_chat::shownText(message.body),
            fileChips,     jobChips};
}

TeamChannel TeamChatState::activeTeamChannel() const {
    return visibleChannel(activeChannelId_).value_or(team_chat::generalChannel());
}

QString TeamChatState::activeChannelBadge() const { return badgeOf(activeTeamChannel()); }

QString TeamChatState::activeMemberCountLabel() const {
    const TeamSpace* t = team();
    const qsizetype members = t ? team_chat::conversationMembers(*t, activeTeamChannel()).size() : 0;
    return countLabel(members, QStringLiteral("member"));
}

// Counts in the same order as channelOptions, since both walk visible(). The fallback 0 is
// General, which visibleChannels puts first.
int TeamChatState::activeChannelIndex() const {
    const QList<TeamChannel> channels = visible();
    for (qsizetype i = 0; i < channels.size(); ++i)
        if (channels[i].id == activeChannelId_) return static_cast<int>(i);
    return 0;
}

QVariantList TeamChatState::channelOptions() const {
    QVariantList options;
    for (const TeamChannel& channel : visible())
        options.append(QVariantMap{{"id", channel.id}, {"name", channel.name}});
    return options;
}

// When the answered message can't be found in the open conversation, the banner loses the name but
// stays, because the reply target is still set and will be sent.
QString TeamChatState::replyBanner() const {
    if (!replyToMessageId_) return {};
    if (const TeamSpace* t = team())
        for (const TeamMessage& message : t->messages)
            if (message.id == *replyToMessageId_ && message.channelId == activeChannelId_)
                return QStringLiteral("Replying to ") + message.sender;
    return QStringLiteral("Replying to message");
}

QString TeamChatState::composerErrorLine() const {
    if (!composerError_) return {};
    return QStringLiteral("Message not sent. ") + *composerError_ +
           QStringLiteral(" Your draft is still here.");
}

bool TeamChatState::writable() const {
    const TeamSpace* t = team();
    return t && !state()->teamsState().access().teamActionUnavailableReason(*t);
}

// The same check as writable(), but giving the reason: an empty text means that the team can be
// written to, or that there is no team.
QString TeamChatState::connectionNotice() const {
    const TeamSpace* t = team();
    if (!t) return {};
    return state()->teamsState().access().teamActionUnavailableReason(*t).value_or(QString());
}

bool TeamChatState::canSend() const {
    return !sending_ && !uploading_ && writable() && !composerText_.trimmed().isEmpty();
}

bool TeamChatState::canAttachFile() const {
    const TeamSpace* t = team();
    return t && state()->teamDocuments().canUploadTeamDocuments(*t);
}

QString TeamChatState::attachFileLabel() const {
    const TeamSpace* t = team();
    return t && TeamAccessState::isLocalTeam(*t) ? QStringLiteral("Attach file (saved on this device)")
                                                 : QStringLiteral("Attach file (shared with the whole team)");
}

QVariantList TeamChatState::jobChoices() const {
    QVariantList choices;
    if (const TeamSpace* t = team())
        for (const JobItem& job : t->jobs)
            choices.append(QVariantMap{{"value", job.id}, {"label", job.title}});
    return choices;
}

QVariantList TeamChatState::mentionChoices() const {
    QVariantList choices;
    if (const TeamSpace* t = team())
        for (const TeamMember& member : t->members)
            if (member.status.toLower() != u"invited")
                choices.append(QVariantMap{{"value", member.name}, {"label", member.name}});
    return choices;
}

// Addresses are given in accountKey form, so different spellings of one address compare equal.
// Invited people are left out, as eligibleParticipants leaves them out too.
QVariantList TeamChatState::participantChoices() const {
    QVariantList choices;
    if (const TeamSpace* t = team())
        for (const TeamMember& member : t->members)
            if (member.status.toLower() != u"invited")
                choices.append(QVariantMap{
                    {"email", accountKey(member.email)}, {"name", member.name}, {"role", member.role}});
    return choices;
}

// An empty or unknown id leaves the channel unset, which stands for a new conversation.
QStringList TeamChatState::initialParticipants(const QString& editingId) const {
    const TeamSpace* t = team();
    if (!t) return {};
    std::optional<TeamChannel> channel;
    for (const TeamChannel& c : t->channels)
        if (c.id == editingId) channel = c;
    return team_chat::initialParticipants(*t, channel, userEmail());
}

bool TeamChatState::canManageConversation(const QString& id) const {
    const TeamSpace* t = team();
    const auto channel = visibleChannel(id);
    return t && channel && team_chat::canManageConversation(*t, *channel, userEmail());
}

// The owner is labelled "Owner" whatever role their member record carries; the others show their
// role.
QVariantList TeamChatState::conversationMembers(const QString& id) const {
    QVariantList list;
    const TeamSpace* t = team();
    const auto channel = visibleChannel(id);
    if (!t || !channel) return list;
    const QString owner = accountKey(t->ownerEmail);
    for (const TeamMember& member : team_chat::conversationMembers(*t, *channel))
        list.append(
            memberEntry(member, accountKey(member.email) == owner ? QStringLiteral("Owner") : member.role));
    return list;
}

// "available" separates a conversation the user can't see from one that simply has no files.
QVariantMap TeamChatState::sharedFiles(const QString& id) const {
    const TeamSpace* t = team();
    if (!t || !visibleChannel(id)) return {{"available", false}, {"files", QVariantList()}};
    // A set, so a file mentioned in several messages is listed once. The result follows the order
    // of the team's files, and ids without a file drop out.
    QSet<QString> referenced;
    for (const TeamMessage& message : t->messages)
        if (message.channelId == id)
            for (const QString& fileId : team_chat::readReferences(message.body).fileIds)
                referenced.insert(fileId);
    QVariantList files;
    for (const TeamFile& file : t->files)
        if (!file.isFolder() && referenced.contains(file.id))
            files.append(QVariantMap{{"id", file.id},
                                     {"name", file.name},
                                     {"size", fileSize(file.size)},
                                     {"icon", fileIconName(fileIcon(file.name))}});
    return {{"available", true}, {"files", files}};
}

QVariantMap TeamChatState::inspector() const {
    const TeamSpace* t = team();
    if (!t) return {};
    const TeamChannel channel = visibleChannel(activeChannelId_).value_or(team_chat::generalChannel());
    const bool general = channel.id == team_chat::kGeneralId;
    const QList<TeamMember> members = team_chat::conversationMembers(*t, channel);
    QVariantList shownMembers;
    // At most five members are listed, and "moreMembers" counts the rest: with 7 members the view
    // gets five entries and "+2". Files are cut at 8 in the same way, with only a flag for more.
    for (qsizetype i = 0; i < members.size() && i < 5; ++i) shownMembers.append(memberEntry(members[i], {}));
    QSet<QString> jobIds;
    for (const TeamMessage& message : t->messages)
        if (message.channelId == channel.id)
            for (const QString& jobId : team_chat::readReferences(message.body).jobIds) jobIds.insert(jobId);
    QVariantList linkedJobs;
    for (const JobItem& job : t->jobs)
        if (jobIds.contains(job.id)) linkedJobs.append(QVariantMap{{"id", job.id}, {"title", job.title}});
    const QVariantList files = sharedFiles(channel.id).value("files").toList();
    const bool mayManage = team_chat::canManageConversation(*t, channel, userEmail());
    return {
        {"name", channel.name},
        {"isPrivate", channel.isPrivate},
        {"kind", channel.isPrivate ? QStringLiteral("Private team conversation")
                                   : QStringLiteral("Team-wide conversation")},
        {"description", QStringLiteral("Updates and coordination for ") + t->name + u'.'},
        {"members", shownMembers},
        {"moreMembers",
         members.size() > 5 ? QStringLiteral("+") + QString::number(members.size() - 5) : QString()},
        {"memberCountLabel", countLabel(members.size(), QStringLiteral("member"))},
        {"linkedJobs", linkedJobs},
        {"sharedFiles", files.mid(0, 8)},
        {"moreFiles", files.size() > 8},
        {"manageEnabled", mayManage && writable()},
        {"manageTooltip",
         mayManage ? QStringLiteral("Edit the conversation name and participants")
         : general
             ? QStringLiteral("General is the built-in team-wide conversation.")
             : QStringLiteral("Only the conversation creator or team owner can manage this conversation.")},
        {"leaveTooltip",
         general
             ? QStringLiteral("General includes the whole team. It cannot be left independently.")
             : QStringLiteral("The current service has no leave-conversation operation. Ask the creator to "
                              "change participants.")}};
}

void TeamChatState::startReply(const QString& messageId) {
    replyToMessageId_ = messageId;
    emit changed();
}

void TeamChatState::cancelReply() {
    replyToMessageId_.reset();
    emit changed();
}

void TeamChatState::dismissComposerError() {
    composerError_.reset();
    emit changed();
}

void TeamChatState::dismissErrorNotice() {
    errorNotice_.reset();
    emit changed();
}

// Copies the body as stored, including references such as "[file:ID]" that the shown text leaves
// out.
void TeamChatState::copyMessage(const QString& messageId) {
    if (const TeamSpace* t = team())
        for (const TeamMessage& message : t->messages)
            if (message.id == messageId) {
                Clipboard::platform().setText(message.body);
                return;
            }
}

// The key starts with the team id, up to the first "/": "t1/general" leads to team "t1". It lets a
// finished upload add its reference to the chat where it began, even if another one is open by
// now.
void TeamChatState::appendToDraft(const QString& key, const QString& text) {
    if (text.isEmpty() || !state()) return;
    // Only while the user still belongs to the team the draft is for.
    const TeamSpace* owner = state()->teamsState().findTeam(key.section(u'/', 0, 0));
    if (!owner || !state()->teamsState().workbench().isTeamMember(*owner)) return;
    // The open chat goes through setComposerText, which updates both composer and draft. For any
    // other chat only the map is changed, leaving the composer alone.
    if (key == chatKey()) {
        setComposerText(composerText_ + text);
        if (composerError_) {
            composerError_.reset();
            emit changed();
        }
    } else {
        chatDrafts_.insert(key, chatDrafts_.value(key) + text);
    }
}

void TeamChatState::markRead() {
    if (const TeamSpace* t = team()) state()->teamsState().mirror().markTeamMessagesRead(*t);
}

// The continuation is empty because sendNow reports its outcome through the composer error, the
// notice and its signals.
void TeamChatState::send() {
    QCoro::connect(sendNow(), this, [] {});
}

// Sends the trimmed composer text. A refusal known beforehand becomes the composer error without a
// call to the service; after the call, success clears only what still belongs to the sent message,
// and failure leaves the draft in place.
QCoro::Task<void> TeamChatState::sendNow() {
    const QString text = composerText_.trimmed();
    if (sending_ || uploading_ || text.isEmpty()) co_return;
    const TeamSpace* t = team();
    std::optional<QString> refusal;
    if (!t)
        refusal = kTeamGone;
    else if (auto reason = state()->teamsState().access().teamActionUnavailableReason(*t))
        refusal = reason;
    else if (!visibleChannel(activeChannelId_))
        refusal = kConversationGone;
    if (refusal) {
        composerError_ = refusal;
        emit changed();
        co_return;
    }
    // The chat, reply target and text are copied before the wait, since the user may switch chats
    // or go on typing meanwhile. The result is judged against these copies.
    const QString key = chatKey();
    const QString teamId = teamId_;
    const QString channelId = activeChannelId_;
    const std::optional<QString> reply = replyToMessageId_;
    // A failed send keeps its id. If "Hi" fails, a second try with "Hi " is trimmed to the same
    // key and reuses the id, while "Hi!" counts as a new message and gets another.
    const QString messageId = pending_.idFor(team_chat::sendKey(teamId, channelId, reply, text));
    // Set before the first wait, so a second send or an upload started meanwhile returns at once.
    sending_ = true;
    composerError_.reset();
    emit changed();
    emit composerTextChanged();
    QPointer<TeamChatState> self(this);
    std::optional<QString> failure;
    try {
        auto sending = state()->teamsState().workbench().sendTeamChannelMessage(
            teamId, channelId, text, messageId, reply.value_or(QString()));
        co_await sending;
    } catch (const std::exception& error) {
        failure = cleanError(error);
    }
    // The object may have been destroyed during the wait. Up to this point only local variables
    // have been touched.
    if (!self) co_return;
    if (!failure) {
        pending_.clear();
        // The draft is dropped only if it is still the text that was sent; words added during the
        // wait stay, both here and in the composer below.
        if (chatDrafts_.value(key).trimmed() == text) chatDrafts_.remove(key);
        if (chatKey() == key) {
            if (composerText_.trimmed() == text) loadComposer(QString());
            if (replyToMessageId_ == reply) replyToMessageId_.reset();
            emit scrollToEndRequested();
        }
    } else if (chatKey() == key) {
        composerError_ = failure;
    } else {
        // The composer error belongs to the open chat, so a failure in a chat the user has left
        // goes to the general notice instead.
        errorNotice_ =
            QStringLiteral("A message to the previous conversation was not sent. Its draft has been kept. ") +
            *failure;
    }
    sending_ = false;
    emit changed();
    emit composerTextChanged();
}

void TeamChatState::attachFile() {
    QCoro::connect(attachFileNow(), this, [] {});
}

// Picks a file, imports it into the team and adds a reference to the draft of the chat where this
// began; the message itself is not sent. Errors from every step end in the outer handler as a
// notice.
QCoro::Task<void> TeamChatState::attachFileNow() {
    const TeamSpace* t = team();
    if (sending_ || uploading_ || !t) co_return;
    // The account, team and chat at the start; the steps after each wait are compared with these.
    const QString email = accountKey(userEmail());
    const QString teamId = teamId_;
    const QString key = chatKey();
    QPointer<TeamChatState> self(this);
    try {
        if (!state()->teamDocuments().canUploadTeamDocuments(*t))
            throw StateError(QStringLiteral("You do not have permission to upload documents."));
        if (auto reason = state()->teamsState().access().teamActionUnavailableReason(*t))
            throw StateError(*reason);
        // Set after the two checks, which can throw, so a refusal needs no reset. While it is set,
        // neither a send nor another upload starts.
        uploading_ = true;
        emit changed();
        std::optional<QString> reference;
        try {
            auto picking = TeamFilePicker::pick(false);
            const QList<TeamPickedFile> picked = co_await picking;
            // The picker may stay open for long. If the account or team changed meanwhile, or
            // nothing was picked, nothing is imported and the method ends without a notice.
            if (self && !picked.isEmpty() && accountKey(userEmail()) == email && teamId_ == teamId) {
                auto importing = state()->teamDocuments().importTeamDocument(teamId, picked.first().name,
                                                                             picked.first().path);
                const TeamFile file = co_await importing;
                reference = team_chat::fileReference(file.id);
            }
        } catch (...) {
            // Clears the upload flag before passing the error on; otherwise the chat would stay
            // blocked for sending and attaching.
            if (self) {
                uploading_ = false;
                emit changed();
            }
            throw;
        }
        if (!self) co_return;
        uploading_ = false;
        emit changed();
        // The account is checked again after the import, so a reference is not written into
        // another user's draft. A change of team does not matter here, as the key still names the
        // original chat.
        if (!reference || accountKey(userEmail()) != email) co_return;
        const TeamSpace* still = state()->teamsState().findTeam(teamId);
        if (!still || !state()->teamsState().workbench().isTeamMember(*still)) co_return;
        appendToDraft(key, *reference);
    } catch (const std::exception& error) {
        if (!self) co_return;
        errorNotice_ = cleanError(error);
        emit changed();
    }
}

void TeamChatState::saveConversation(const QString& editingId, const QString& name, bool isPrivate,
                                     const QStringList& participants) {
    QPointer<TeamChatState> self(this);
    // An empty sentence means success. By then saveConversationNow has tried to open the saved
    // conversation, so the signal carries the id that is open now.
    QCoro::connect(saveConversationNow(editingId, name, isPrivate, participants), this,
                   [self](const QString& sentence) {
                       if (!self) return;
                       if (sentence.isEmpty())
                           emit self->conversationSaved(self->activeChannelId());
                       else
                           emit self->conversationSaveFailed(sentence);
                   });
}

// The parameters are taken by value because the coroutine goes on after the caller's arguments may
// be gone. The result is empty on success, otherwise the sentence to show.
QCoro::Task<QString> TeamChatState::saveConversationNow(QString editingId, QString name, bool isPrivate,
                                                        QStringList participants) {
    if (const auto error = team_chat::conversationInputError(name, isPrivate, participants)) co_return *error;
    const TeamSpace* t = team();
    if (!t) co_return kTeamGone;
    TeamChannel channel;
    const bool editing = !editingId.isEmpty();
    std::optional<TeamChannel> stored;
    for (const TeamChannel& c : t->channels)
        if (c.id == editingId) stored = c;
    channel.id = editing ? editingId : makeId(u"channel");
    channel.name = name.trimmed();
    // An edit keeps the stored creator, on whom canManageConversation depends; a new conversation
    // gets the current user.
    channel.createdByEmail = stored ? stored->createdByEmail : userEmail();
    // A team-wide conversation stores no list, so participants chosen before switching from
    // private are dropped.
    channel.memberEmails = isPrivate ? participants : QStringList();
    channel.isPrivate = isPrivate;
    // The team may have changed while the editor was open, so the selection is compared with its
    // present members before anything is sent.
    if (isPrivate && !team_chat::participantsEligible(*t, participants))
        co_return QStringLiteral(
            "One or more participants are no longer active team members. Review the participant list and try "
            "again.");
    QPointer<TeamChatState> self(this);
    try {
        auto saving = state()->teamsState().workbench().createTeamChannel(teamId_, channel, editing);
        co_await saving;
    } catch (const std::exception& error) {
        co_return cleanError(error);
    }
    if (self) {
        // The saved conversation is open at once; a change of the open one keeps it open.
        recompute(Change::Teams);
        // Does nothing when the edited conversation is already open; the recompute above has then
        // refreshed its rows and name.
        switchChannel(channel.id);
    }
    co_return QString();
}

void TeamChatState::deleteConversation(const QString& id) {
    QCoro::connect(deleteConversationNow(id), this, [] {});
}

QCoro::Task<void> TeamChatState::deleteConversationNow(QString id) {
    const QString teamId = teamId_;
    QPointer<TeamChatState> self(this);
    try {
        // The permission is checked when the deletion starts, whatever the view offered; without
        // it, nothing happens and no notice appears.
        if (!canManageConversation(id)) co_return;
        auto deleting = state()->teamsState().workbench().deleteTeamChannel(teamId, id);
        co_await deleting;
        // The team is compared because the user may have moved on during the wait; a late deletion
        // must not change the conversation open in another team.
        if (self && teamId_ == teamId) switchChannel(team_chat::kGeneralId);
    } catch (const std::exception& error) {
        if (!self) co_return;
        errorNotice_ = cleanError(error);
        emit changed();
    }
}
