// Start-up: the load of the preference file, the decode and migration of the stored
// workspace.

#include "state/app_state.h"

#include "platform/atomic_file.h"
#include "records/json_read.h"
#include "records/stored_json.h"
#include "core/background.h"
#include "state/conversation_store.h"
#include "state/freed_memory.h"
#include "state/workspace_preferences.h"

#include <QFile>
#include <QFileInfo>

#include <QPointer>

#include <boost/json.hpp>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace json = boost::json;

namespace {

const QString kInterruptedResetNotice =
    QStringLiteral("An interrupted local reset needs to finish. Close apps using Brelt files and retry.");

// The address and thread keys of the demo data that earlier versions shipped with.
const QString kLegacyDemoEmail = QStringLiteral("demo.planner@brelt.invalid");
const QString kLegacyDemoName = QStringLiteral("Demo Planner");
const QStringList kLegacyDemoThreads = {QStringLiteral("demo-thread-amira"),
                                        QStringLiteral("demo-thread-tomas")};

}  // namespace

// What start-up reads on a worker thread: the preference file, and the stored workspace
// opened and parsed (or why it could not be).
struct PellivaneState::StoredWorkspaceText {
    // The parsed snapshot without the keys already decoded.
    std::optional<json::value> parsed;
    DecodedSnapshotKeys decoded;
    bool unreadable = false;
    // The stamp of the snapshot's write, and what became of the conversation store over it.
    std::string stamp;
    conversation_store::Found conversations = conversation_store::Found::None;
};

void PellivaneState::decodeStoredWorkspace(StoredWorkspaceText& stored, std::string_view plain,
                                           const SnapshotDecoders& decoders) {
    stored.parsed = stored_json::parse(plain);
    if (stored.parsed->is_object()) stored.decoded = decoders.decode(stored.parsed->get_object());
}

void PellivaneState::adoptStoredWorkspace(StoredWorkspaceText& stored) {
    if (stored.unreadable || !stored.parsed)
        throw FormatError(QStringLiteral("The saved workspace cannot be read."));
    // What is left of the parsed text is dropped as soon as the groups hold their records.
    const json::value parsed = std::move(*stored.parsed);
    stored.parsed.reset();
    if (!parsed.is_object()) throw FormatError(QStringLiteral("The saved workspace is not a map."));
    snapshotKeys_.apply(std::move(stored.decoded), parsed.get_object());
}

void PellivaneState::readStoredWorkspaceNow(std::string_view plain) {
    StoredWorkspaceText stored;
    decodeStoredWorkspace(stored, plain, snapshotKeys_.decoders());
    adoptStoredWorkspace(stored);
}

QCoro::Task<void> PellivaneState::initialise() {
    PreferenceStore store = createWorkspacePreferences(applicationData());
    if (store_ || loading_) throw StateError(QStringLiteral("The workspace has already been loaded."));
    // The file is read, opened and parsed off the UI thread, so the first frame (the loading
    // screen) never waits for a large workspace. Nothing on the UI thread uses the store until
    // this step is done: no write can run before `store_` is set.
    loading_ = true;
    // Handed over by pointer: the parsed tree is large and never copied. The record lists are
    // turned into records on the worker threads too, so the UI thread only takes them over.
    auto read = runInBackground(
        [store, decoders = snapshotKeys_.decoders()]() {
            auto stored = std::make_shared<StoredWorkspaceText>();
            if (!store.utf8Size(PreferenceKeys::state)) return stored;
            try {
                // Read, opened and parsed piece by piece: neither the stored text nor the
                // plain one is ever held whole.
                const auto text = [&store](const DataProtection::Piece& piece) {
                    if (!store.readUtf8(PreferenceKeys::state, piece))
                        throw FormatError(QStringLiteral("The saved workspace cannot be read."));
                };
                // The record lists are read entry by entry while the text is parsed.
                SnapshotDecoders::Streamed streamed;
                stored_json::PieceParser parser([&](std::string_view key) -> stored_json::PieceParser::Sink {
                    auto list = decoders.streamFor(key);
                    if (!list) return {};
                    StreamedRecordList* reader = list.get();
                    streamed[std::string(key)] = std::move(list);
                    stored_json::PieceParser::Sink sink(
                        [reader](json::value&& entry) { reader->add(std::move(entry)); });
                    sink.storage = [reader] { return reader->storage(); };
                    return sink;
                });
                workspaceDataProtection(store).unprotectPieces(text, [&parser](QByteArrayView plain) {
                    parser.write(std::string_view(plain.data(), std::size_t(plain.size())));
                });
                stored->parsed = parser.finish();
                if (stored->parsed->is_object()) {
                    json::object& snapshot = stored->parsed->get_object();
                    if (const json::value* stamp = snapshot.if_contains(kSnapshotStampKey);
                        stamp && stamp->is_string())
                        stored->stamp = stamp->get_string();
                    stored->conversations = conversation_store::adoptInto(
                        snapshot, conversation_store::pathBeside(store.filePath()),
                        workspaceDataProtection(store));
                    stored->decoded = decoders.decode(snapshot, streamed);
                }
            } catch (const std::exception&) {
                stored->unreadable = true;
            }
            return stored;
        },
        workspaceThread());
    QPointer<PellivaneState> self(this);
    const std::shared_ptr<StoredWorkspaceText> stored = co_await read;
    // The state may have been closed, or deleted with its window, while the read ran.
    if (!self) co_return;
    loading_ = false;
    if (disposed_) co_return;
    store_ = store;

    storage_->setLocalResetPending(store_->getBool(PreferenceKeys::localResetPending).value_or(false));
    const std::optional<QString> folder = store_->getString(PreferenceKeys::libraryFolder);
    library_->setLibraryFolder(folder && !folder->isEmpty() ? folder : std::nullopt);

    // A stored value that is there but is not text (an object, a number, a flag, null) is as
    // unreadable as damaged text and is kept aside the same way: read as none, the next write
    // would replace it unseen.
    const std::optional<QByteArray> profileText = store_->getUtf8(PreferenceKeys::profile);
    const bool snapshotStored = store_->contains(PreferenceKeys::state);
    (void)store_->getBool(PreferenceKeys::authenticated);
    const DataProtection protection = workspaceDataProtection(*store_);
    QString sessionToken;
    if (const auto stored = store_->getUtf8(PreferenceKeys::accountSession)) {
        try {
            sessionToken = QString::fromUtf8(protection.unprotect(*stored));
        } catch (const BreltError&) {
            // A token that cannot be opened is as good as none: the user signs in again.
        }
    }
    account_->setStoredSession(sessionToken);

    using Step = VimraStorageState::StartupStep;
    notePreferenceFileCopy();

    if (profileText) {
        // A profile that cannot be read leaves the local profile in place; the stored text
        // is kept aside before the first write replaces it.
        try {
            const json::value parsed = stored_json::parse(
                std::string_view(profileText->constData(), std::size_t(profileText->size())));
            if (!parsed.is_object()) throw FormatError(QStringLiteral("The saved profile is not a map."));
            account_->setProfile(AccountProfile::fromJson(parsed));
        } catch (const std::exception&) {
            unkeptTexts_.append({Step::Profile, *profileText});
        }
    } else if (const std::optional<QByteArray> other = store_->nonTextJson(PreferenceKeys::profile)) {
        unkeptTexts_.append({Step::Profile, *other});
    }

    bool adopted = false;
    if (!snapshotStored) {
        prepareFreshWorkspace();
    } else {
        try {
            adoptStoredWorkspace(*stored);
            adopted = true;
        } catch (const std::exception&) {
            // Read whole only now, to be kept aside.
            std::optional<QByteArray> text = store_->getUtf8(PreferenceKeys::state);
            if (!text) text = store_->nonTextJson(PreferenceKeys::state);
            unkeptTexts_.append({Step::Snapshot, text.value_or(QByteArray())});
            prepareFreshWorkspace();
        }
    }
    keepUnreadableTexts();
    if (snapshotStored) returnFreedMemory();

    if (adopted && stored->conversations == conversation_store::Found::Unreadable)
        keepUnreadableConversations();

    const bool migrated = migrateLegacyDemoIdentity();
    jobs_->completeLoad();
    assistant_->completeLoad();

    // The workspace as the file holds it: its texts, made ahead below for a large one and by
    // the first write for a smaller one, stand for the file, so a first question that changes
    // no record writes only the conversation store.
    LoadedWorkspace loaded;
    if (adopted && !stored->stamp.empty() && unkeptTexts_.isEmpty()) {
        auto written = std::make_shared<WrittenWorkspace>(WrittenWorkspace{
            json::serialize(profile().toJson()), nullptr, store_->filePath(), workspaceGeneration_});
        const QFileInfo file(written->filePath);
        written->fileSize = file.exists() ? file.size() : -1;
        written->fileChanged = file.lastModified().toMSecsSinceEpoch();
        written->stamp = stored->stamp;
        loaded = {std::make_shared<SnapshotCapture>(snapshotKeys_.capture()), std::move(written),
                  persistQueue_.runsStarted()};
    }

    const bool codeMissing = personalCode().isEmpty() || personalCodeToken().isEmpty();
    identity_->ensurePersonalCode();
    if (migrated || codeMissing || settings_->accentMigrated()) {
        try {
            auto written = persist();
            co_await written;
        } catch (const BreltError& error) {
            if (self) storage_->setStartupNotice(Step::FirstWrite, error.message());
        }
        if (!self) co_return;
    }

    storage_->setLocalResetPending(store_->getBool(PreferenceKeys::localResetPending).value_or(false));
    if (!localResetPending() && store_->contains(PreferenceKeys::localResetManifest)) {
        // A list of files without its pending flag was left by a reset that stopped before
        // it deleted anything (older versions wrote the two apart): the workspace is whole,
        // and the next reset, of whichever account, makes its own list.
        try {
            auto dropped = store_->remove(PreferenceKeys::localResetManifest);
            co_await dropped;
        } catch (const BreltError&) {
            // The copy already holds the removal; the next rewrite stores it.
        }
        if (!self) co_return;
    }
    if (localResetPending()) {
        try {
            auto reset = storage_->resetLocalAccountData();
            co_await reset;
        } catch (const std::exception&) {
            if (self) storage_->setStorageNotice(kInterruptedResetNotice);
        }
        if (!self) co_return;
    }

    if (!account_->sessionToken().isEmpty()) {
        auto restore = account_->restoreRemoteSession();
        co_await restore;
        if (!self) co_return;
    }

    auto storage = storage_->initialiseStorage();
    co_await storage;
    if (!self) co_return;

    initialised_ = true;
    notifyChanged(Change::All);

    // The workspace as the file holds it, encoded beside the shell's first frames from the
    // record texts made during the read, so that a first question that changes no record
    // writes only the conversation store. The capture is let go as soon as it is encoded: held
    // until the first write, it would make the first edit copy every record of its list.
    if (!loaded.capture || lastWritten_) co_return;
    auto preparing = runInBackground(
        [capture = std::move(loaded.capture)]() mutable -> std::shared_ptr<const SnapshotPieces> {
            std::shared_ptr<const SnapshotPieces> pieces;
            try {
                pieces = std::make_shared<const SnapshotPieces>(SnapshotKeys::encodePieces(*capture));
            } catch (const std::exception&) {
                // A record that cannot be encoded fails the write that needs it, with its own
                // sentence.
            }
            capture.reset();
            return pieces;
        },
        workspaceThread());
    std::shared_ptr<const SnapshotPieces> pieces = co_await preparing;
    if (!self) co_return;
    // Only while no write has started since the load is the file still what was read.
    if (pieces && !lastWritten_ && !persistQueue_.busy() && persistQueue_.runsStarted() == loaded.runs) {
        loaded.written->pieces = std::move(pieces);
        lastWritten_ = std::move(loaded.written);
    }
}

void PellivaneState::keepUnreadableConversations() {
    using Step = VimraStorageState::StartupStep;
    const QString path = conversation_store::pathBeside(store_->filePath());
    const QString copy = timestampedPathBeside(store_->filePath(), QStringLiteral("unreadable-conversations"),
                                               QStringLiteral(".txt"));
    // Set aside before the next question replaces it: it may hold the newest conversations.
    if (QFile::rename(path, copy))
        storage_->setStartupNotice(
            Step::Conversations,
            QStringLiteral("Brelt could not read your latest assistant conversations, so it opened them as "
                           "last saved with your workspace; a copy of the saved file was kept in %1.")
                .arg(copy));
    else
        storage_->setStartupNotice(
            Step::Conversations,
            QStringLiteral("Brelt could not read your latest assistant conversations, so it opened them as "
                           "last saved with your workspace."));
}

void PellivaneState::notePreferenceFileCopy() {
    using Step = VimraStorageState::StartupStep;
    if (store_->unreadableBackupFailed())
        storage_->setStartupNotice(
            Step::PreferenceFile,
            QStringLiteral("Brelt could not read its saved settings and could not keep a copy "
                           "of them, so it started with a fresh workspace and will not save "
                           "changes until a copy can be kept."));
    else if (!store_->unreadableBackupPath().isEmpty())
        storage_->setStartupNotice(
            Step::PreferenceFile,
            QStringLiteral("Brelt could not read its saved settings, so it started with a "
                           "fresh workspace; a copy was kept in %1.")
                .arg(store_->unreadableBackupPath()));
}

bool PellivaneState::keepUnreadableTexts() {
    using Step = VimraStorageState::StartupStep;
    while (!unkeptTexts_.isEmpty()) {
        const UnreadableText& unreadable = unkeptTexts_.first();
        const bool snapshot = unreadable.step == Step::Snapshot;
        const QString path = timestampedPathBeside(
            store_->filePath(),
            snapshot ? QStringLiteral("unreadable-workspace") : QStringLiteral("unreadable-profile"),
            QStringLiteral(".txt"));
        try {
            // A snapshot that was stored in the clear by an older version is protected in the
            // copy, so the tokens it holds are not left lying around in another file.
            const QByteArray kept = !snapshot || DataProtection::isProtected(unreadable.text)
                                        ? unreadable.text
                                        : workspaceDataProtection(*store_).protect(unreadable.text);
            writeFileAtomically(path, kept, saveFailureMessage());
        } catch (const BreltError&) {
            storage_->setStartupNotice(
                unreadable.step,
                snapshot
                    ? QStringLiteral("Brelt could not read your saved workspace and could not keep a copy "
                                     "of it, so it started a fresh one and will not save changes until a "
                                     "copy can be kept.")
                    : QStringLiteral("Brelt could not read your saved profile and could not keep a copy of "
                                     "it, so it used the local profile and will not save changes until a "
                                     "copy can be kept."));
            return false;
        }
        storage_->setStartupNotice(
            unreadable.step,
            (snapshot
                 ? QStringLiteral("Brelt could not read your saved workspace, so it started a fresh one; a "
                                  "copy of the saved data was kept in %1.")
                 : QStringLiteral("Brelt could not read your saved profile, so it used the local profile; a "
                                  "copy of the saved profile was kept in %1."))
                .arg(path));
        unkeptTexts_.removeFirst();
    }
    return true;
}

bool PellivaneState::migrateLegacyDemoIdentity() {
    if (profile().email.toLower() != kLegacyDemoEmail) return false;
    const auto isDemo = [](const std::optional<QString>& email) {
        return email && email->compare(kLegacyDemoEmail, Qt::CaseInsensitive) == 0;
    };
    const auto localName = [](const std::optional<QString>& name) {
        return name && *name == kLegacyDemoName ? std::optional(kLocalProfileName) : name;
    };
    const auto localEmail = [&](const std::optional<QString>& email) {
        return isDemo(email) ? std::optional(kLocalProfileEmail) : email;
    };
    const auto migrateJob = [&](JobItem job) {
        job.claimedBy = localName(job.claimedBy);
        job.createdByName = localName(job.createdByName);
        job.claimedByEmail = localEmail(job.claimedByEmail);
        job.createdByEmail = localEmail(job.createdByEmail);
        for (QString& name : job.assigneeNames)
            if (name == kLegacyDemoName) name = kLocalProfileName;
        for (QString& email : job.assigneeEmails)
            if (email.compare(kLegacyDemoEmail, Qt::CaseInsensitive) == 0) email = kLocalProfileEmail;
        return job;
    };

    static const QStringList demoSessions = {"session-1", "session-2", "session-3", "session-4", "session-5"};
    static const QStringList demoJobs = {"job-1", "job-2", "job-3", "team-job-1", "team-job-2"};
    static const QStringList demoTeams = {"team-owned", "team-joined"};
    QList<ScheduleBlock> sessions = this->sessions();
    sessions.removeIf([](const ScheduleBlock& b) { return demoSessions.contains(b.id); });
    schedule_->setSessions(sessions);
    QList<JobItem> remainingJobs = this->jobs();
    remainingJobs.removeIf([](const JobItem& j) { return demoJobs.contains(j.id); });
    QList<TeamSpace> remainingTeams = this->teams();
    remainingTeams.removeIf([](const TeamSpace& t) { return demoTeams.contains(t.id); });
    QMap<QString, QList<TeamMessage>> threads = contacts_->directMessages();
    for (const QString& thread : kLegacyDemoThreads) threads.remove(thread);
    contacts_->setDirectMessages(threads);

    teams_->setSelectedTeamIndex(0);
    account_->setProfile(localProfile());

    QList<JobItem> jobs;
    for (const JobItem& job : std::as_const(remainingJobs)) jobs.append(migrateJob(job));
    jobs_->setJobs(jobs);

    QList<TeamSpace> teams;
    for (const TeamSpace& old : std::as_const(remainingTeams)) {
        TeamSpace team;
        team.id = old.id;
        team.name = old.name;
        team.description = old.description;
        team.ownerEmail = isDemo(old.ownerEmail) ? kLocalProfileEmail : old.ownerEmail;
        for (const TeamMember& member : old.members) {
            if (!isDemo(member.email)) {
                team.members.append(member);
                continue;
            }
            TeamMember local;
            local.id = member.id;
            local.role = member.role;
            local.status = member.status;
            local.name = kLocalProfileName;
            local.email = kLocalProfileEmail;
            team.members.append(local);
        }
        for (const JobItem& job : old.jobs) team.jobs.append(migrateJob(job));
        for (const TeamMessage& message : old.messages) {
            if (message.sender != kLegacyDemoName) {
                team.messages.append(message);
                continue;
            }
            TeamMessage local;
            local.id = message.id;
            local.body = message.body;
            local.sentAt = message.sentAt;
            local.sender = kLocalProfileName;
            team.messages.append(local);
        }
        for (const TeamFile& file : old.files) {
            if (file.addedBy != kLegacyDemoName) {
                team.files.append(file);
                continue;
            }
            TeamFile local;
            local.id = file.id;
            local.name = file.name;
            local.size = file.size;
            local.locked = file.locked;
            local.path = file.path;
            local.addedBy = kLocalProfileName;
            team.files.append(local);
        }
        teams.append(team);
    }
    teams_->setTeams(teams);
    return true;
}

void PellivaneState::tagLegacyOwnMessages() {
    const AccountProfile& me = profile();
    const auto tag = [&me](const QList<TeamMessage>& messages) {
        QList<TeamMessage> out;
        out.reserve(messages.size());
        for (const TeamMessage& message : messages) {
            if (!message.senderEmail.isEmpty() || !message.isFrom(me)) {
                out.append(message);
                continue;
            }
            TeamMessage tagged;
            tagged.id = message.id;
            tagged.sender = message.sender;
            tagged.body = message.body;
            tagged.sentAt = message.sentAt;
            tagged.senderEmail = me.email;
            out.append(tagged);
        }
        return out;
    };
    QMap<QString, QList<TeamMessage>> threads = contacts_->directMessages();
    for (auto it = threads.begin(); it != threads.end(); ++it) it.value() = tag(it.value());
    contacts_->setDirectMessages(threads);
    QList<TeamSpace> teams;
    for (const TeamSpace& team : this->teams()) teams.append(team.copyWith({.messages = tag(team.messages)}));
    teams_->setTeams(teams);
}
