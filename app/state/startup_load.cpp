// Start-up: the load of the preference file, the decode and migration of the stored
// workspace, the fresh workspace with its two built-in templates.

#include "state/app_state.h"

#include "platform/atomic_file.h"
#include "records/json_read.h"
#include "records/stored_json.h"
#include "state/workspace_preferences.h"

#include <QtConcurrent/QtConcurrentMap>

#include <boost/json.hpp>

#include <algorithm>
#include <exception>
#include <vector>

namespace json = boost::json;

namespace {

using json::array;
using json::object;
using json::value;
using json_read::present;
using json_read::toQString;

const QString kInterruptedResetNotice =
    QStringLiteral("An interrupted local reset needs to finish. Close apps using Brelt files and retry.");

// The address and thread keys of the demo data that earlier versions shipped with.
const QString kLegacyDemoEmail = QStringLiteral("demo.planner@brelt.invalid");
const QString kLegacyDemoName = QStringLiteral("Demo Planner");
const QStringList kLegacyDemoThreads = {QStringLiteral("demo-thread-amira"),
                                        QStringLiteral("demo-thread-tomas")};

const QStringList kCorrectableIntents = {"schedule_agenda",     "schedule_create",
                                         "schedule_recurring",  "schedule_move",
                                         "schedule_location",   "schedule_duration",
                                         "schedule_visibility", "schedule_delete",
                                         "job_create",          "job_description_update",
                                         "job_price_update",    "item_rename",
                                         "job_start",           "job_complete",
                                         "job_reopen",          "job_delete",
                                         "document_help",       "template_attach",
                                         "template_help",       "item_edit",
                                         "team_availability",   "team_invite",
                                         "team_join",           "team_assign_work",
                                         "team_message",        "team_files",
                                         "team_members",        "planning_help",
                                         "conversation"};

constexpr qsizetype kLoadedCorrections = 100;
constexpr qsizetype kLoadedMemories = 20;

[[noreturn]] void wrongKind(std::string_view key, const char* expected) {
    json_read::failKind(key, expected);
}

// ---- the reading rules of the snapshot ---------------------------------------------------

// The object entries of a list, each copied; anything else gives an empty list.
QList<object> objectEntriesLenient(const object& s, std::string_view key) {
    QList<object> out;
    const value* v = s.if_contains(key);
    if (!v || !v->is_array()) return out;
    for (const value& entry : v->get_array())
        if (entry.is_object()) out.append(entry.get_object());
    return out;
}

// Every entry must be an object.
QList<object> objectEntriesStrict(const object& s, std::string_view key) {
    QList<object> out;
    const value* v = present(s, key);
    if (!v) return out;
    if (!v->is_array()) wrongKind(key, "a list of maps");
    for (const value& entry : v->get_array()) {
        if (!entry.is_object()) wrongKind(key, "a list of maps");
        out.append(entry.get_object());
    }
    return out;
}

// The text entries of a list, others dropped; anything but a list gives an empty list.
QStringList textEntriesLenient(const object& s, std::string_view key) {
    QStringList out;
    const value* v = s.if_contains(key);
    if (!v || !v->is_array()) return out;
    for (const value& entry : v->get_array())
        if (entry.is_string()) out.append(toQString(entry.get_string()));
    return out;
}

// Every entry must be a text; none when the key is absent.
std::optional<QStringList> textEntriesStrict(const object& s, std::string_view key) {
    const value* v = present(s, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) wrongKind(key, "a list of texts");
    QStringList out;
    for (const value& entry : v->get_array()) {
        if (!entry.is_string()) wrongKind(key, "a list of texts");
        out.append(toQString(entry.get_string()));
    }
    return out;
}

QStringList withoutDuplicates(const QStringList& list) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& s : list)
        if (!seen.contains(s)) {
            seen.insert(s);
            out.append(s);
        }
    return out;
}

std::optional<QString> text(const object& s, std::string_view key) {
    const value* v = present(s, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongKind(key, "a text");
    return toQString(v->get_string());
}

std::optional<bool> boolean(const object& s, std::string_view key) {
    const value* v = present(s, key);
    if (!v) return std::nullopt;
    if (!v->is_bool()) wrongKind(key, "true or false");
    return v->get_bool();
}

std::optional<double> number(const object& s, std::string_view key) {
    const value* v = present(s, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) wrongKind(key, "a number");
    return v->to_number<double>();
}

std::optional<qint64> integer(const object& s, std::string_view key) {
    const value* v = present(s, key);
    if (!v) return std::nullopt;
    if (v->is_int64()) return v->get_int64();
    if (v->is_uint64()) return static_cast<qint64>(std::min<std::uint64_t>(v->get_uint64(), INT64_MAX));
    wrongKind(key, "a whole number");
}

const object& objectOrEmpty(const object& s, std::string_view key) {
    static const object empty;
    const value* v = present(s, key);
    if (!v) return empty;
    if (!v->is_object()) wrongKind(key, "a map");
    return v->get_object();
}

bool isNumberOne(const value* v) {
    if (!v) return false;
    if (v->is_int64()) return v->get_int64() == 1;
    if (v->is_uint64()) return v->get_uint64() == 1;
    if (v->is_double()) return v->get_double() == 1.0;
    return false;
}

// A record list read as json_read::recordList reads it (absent or null: empty; anything but
// a list of readable maps fails), with the records read in slices on the worker threads.
template <class T>
QList<T> recordListInParallel(const object& s, std::string_view key, qsizetype slice) {
    const array* list = json_read::listOrNull(s, key);
    if (!list) return {};
    const qsizetype count = qsizetype(list->size());
    if (count <= slice) return json_read::recordList<T>(s, key);
    const qsizetype slices = (count + slice - 1) / slice;
    std::vector<QList<T>> parts(static_cast<std::size_t>(slices));
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(slices));
    std::vector<qsizetype> indexes(static_cast<std::size_t>(slices));
    for (qsizetype i = 0; i < slices; ++i) indexes[std::size_t(i)] = i;
    QtConcurrent::blockingMap(indexes, [&](qsizetype part) {
        try {
            QList<T>& out = parts[std::size_t(part)];
            const qsizetype end = std::min(count, (part + 1) * slice);
            out.reserve(end - part * slice);
            for (qsizetype i = part * slice; i < end; ++i) {
                const value& element = (*list)[std::size_t(i)];
                if (!element.is_object()) json_read::failKind(key, "a list of maps");
                out.append(T::fromJson(element));
            }
        } catch (...) {
            errors[std::size_t(part)] = std::current_exception();
        }
    });
    for (const auto& error : errors)
        if (error) std::rethrow_exception(error);
    QList<T> all;
    all.reserve(count);
    for (const auto& part : parts) all.append(part);
    return all;
}

template <class T>
QList<T> newest(const QList<T>& list, qsizetype count) {
    return list.size() > count ? list.mid(list.size() - count) : list;
}

// ---- the built-in templates --------------------------------------------------------------

JobTemplateField field(const char* id, const char* label, const char* type, bool required,
                       QList<QString> options = {}, QList<QString> columns = {}, qint64 rows = 3) {
    JobTemplateField f;
    f.id = QString::fromUtf8(id);
    f.label = QString::fromUtf8(label);
    f.type = QString::fromUtf8(type);
    f.required = required;
    f.options = std::move(options);
    f.columns = std::move(columns);
    f.rowCount = rows;
    return f;
}

JobTemplateSection section(const char* id, const char* title, bool numbered, QList<JobTemplateField> fields) {
    JobTemplateSection s;
    s.id = QString::fromUtf8(id);
    s.title = QString::fromUtf8(title);
    s.numbered = numbered;
    s.fields = std::move(fields);
    return s;
}

JobTemplate builtInTemplate(const char* id, const char* name, const char* description,
                            QList<JobTemplateSection> sections) {
    JobTemplate t;
    t.id = QString::fromUtf8(id);
    t.name = QString::fromUtf8(name);
    t.description = QString::fromUtf8(description);
    t.category = QStringLiteral("General");
    t.sections = std::move(sections);
    return t;
}

}  // namespace

QList<JobTemplate> builtInJobTemplates() {
    return {
        builtInTemplate(
            "template-risk", "Site risk assessment",
            "A structured inspection with findings, controls, photographs and a practical action plan.",
            {section("risk-overview", "Assessment overview", true,
                     {field("scope", "Scope and purpose", "paragraph", true),
                      field("people-present", "People consulted", "text", false),
                      field("overall-risk", "Overall risk level", "dropdown", true,
                            {"Low", "Moderate", "High", "Critical"})}),
             section("risk-findings", "Findings and evidence", true,
                     {field("controls", "Existing controls are suitable", "checkbox", false),
                      field("findings", "Key findings", "textarea", true),
                      field("photos", "Photographs and supporting files", "file", false),
                      field("actions-table", "Action plan", "table", false, {},
                            {"Finding", "Action required", "Owner", "Target date"}, 4)})}),
        builtInTemplate(
            "template-compliance", "Compliance review",
            "Record evidence, compliance status, exceptions and follow-up responsibilities.",
            {section("compliance-checks", "Review checks", false,
                     {field("reference", "Reference or regulation", "text", true),
                      field("status", "Compliance status", "dropdown", true,
                            {"Compliant", "Partially compliant", "Action required", "Not applicable"}),
                      field("evidence", "Evidence reviewed", "textarea", true),
                      field("exceptions", "Exceptions and observations", "paragraph", false),
                      field("register", "Compliance register", "table", false, {},
                            {"Requirement", "Evidence", "Status", "Action"}, 4)})}),
    };
}

QCoro::Task<void> PellivaneState::initialise() {
    PreferenceStore store = createWorkspacePreferences();
    if (store_) throw StateError(QStringLiteral("The workspace has already been loaded."));
    store_ = store;

    localResetPending_ = store_->getBool(PreferenceKeys::localResetPending).value_or(false);
    const std::optional<QString> folder = store_->getString(PreferenceKeys::libraryFolder);
    libraryFolder_ = folder && !folder->isEmpty() ? folder : std::nullopt;

    const std::optional<QByteArray> profileText = store_->getUtf8(PreferenceKeys::profile);
    const std::optional<QByteArray> snapshotText = store_->getUtf8(PreferenceKeys::state);
    (void)store_->getBool(PreferenceKeys::authenticated);
    const DataProtection protection = workspaceDataProtection(*store_);
    sessionToken_.clear();
    if (const auto stored = store_->getUtf8(PreferenceKeys::accountSession)) {
        try {
            sessionToken_ = QString::fromUtf8(protection.unprotect(*stored));
        } catch (const BreltError&) {
            // A token that cannot be opened is as good as none: the user signs in again.
        }
    }
    authenticated_ = false;

    if (!store_->unreadableBackupPath().isEmpty() || store_->unreadableBackupFailed())
        storageNotice_ = store_->unreadableBackupFailed()
                             ? QStringLiteral(
                                   "Brelt could not read its saved settings and could not keep a copy of "
                                   "them, so it started with a fresh workspace.")
                             : QStringLiteral(
                                   "Brelt could not read its saved settings, so it started with a fresh "
                                   "workspace; a copy was kept in %1.")
                                   .arg(store_->unreadableBackupPath());

    if (profileText) {
        // A profile that cannot be read leaves the local profile in place.
        boost::system::error_code error;
        const value parsed = stored_json::parse(
            std::string_view(profileText->constData(), std::size_t(profileText->size())), error);
        if (!error && parsed.is_object()) {
            try {
                profile_ = AccountProfile::fromJson(parsed);
            } catch (const BreltError&) {}
        }
    }

    bool templatesWasList = false;
    bool accentMigrated = false;
    if (!snapshotText) {
        prepareFreshWorkspace();
    } else {
        try {
            const QByteArray plain = protection.unprotect(*snapshotText);
            const value parsed =
                stored_json::parse(std::string_view(plain.constData(), std::size_t(plain.size())));
            if (!parsed.is_object()) throw FormatError(QStringLiteral("The saved workspace is not a map."));
            decodeSnapshot(parsed.get_object(), templatesWasList, accentMigrated);
        } catch (const std::exception&) {
            keepUnreadableSnapshot(*snapshotText);
            prepareFreshWorkspace();
        }
    }

    const bool migrated = migrateLegacyDemoIdentity();

    if (templates_.isEmpty() && !templatesWasList) templates_ = builtInJobTemplates();

    QStringList categories = {QStringLiteral("General")};
    for (const QString& category : templateCategories_)
        if (!category.trimmed().isEmpty()) categories.append(category.trimmed());
    for (const JobTemplate& t : templates_) categories.append(t.category);
    templateCategories_ = withoutDuplicates(categories);

    if (!assistantConversations_.isEmpty()) {
        const auto match = std::find_if(
            assistantConversations_.cbegin(), assistantConversations_.cend(),
            [&](const AssistantConversation& c) { return c.id == selectedAssistantConversationId_; });
        const AssistantConversation& current =
            match != assistantConversations_.cend() ? *match : assistantConversations_.first();
        selectedAssistantConversationId_ = current.id;
        assistantMessages_ = current.messages;
    }
    if (assistantMessages_.isEmpty()) seedAssistant();
    if (assistantConversations_.isEmpty()) {
        AssistantConversation conversation;
        conversation.id = makeId(u"conversation");
        conversation.title = QStringLiteral("New conversation");
        conversation.createdAt = RecordTime::now();
        conversation.updatedAt = conversation.createdAt;
        conversation.messages = assistantMessages_;
        assistantConversations_ = {conversation};
        selectedAssistantConversationId_ = conversation.id;
    }

    const bool codeMissing = personalCode_.isEmpty() || personalCodeToken_.isEmpty();
    ensurePersonalCode();
    if (migrated || codeMissing || accentMigrated) {
        try {
            auto written = persist();
            co_await written;
        } catch (const BreltError& error) {
            if (!storageNotice_) storageNotice_ = error.message();
        }
    }

    localResetPending_ = store_->getBool(PreferenceKeys::localResetPending).value_or(false);
    if (localResetPending_) {
        try {
            auto reset = resetLocalAccountData();
            co_await reset;
        } catch (const std::exception&) {
            storageNotice_ = kInterruptedResetNotice;
        }
    }

    if (!sessionToken_.isEmpty()) {
        auto restore = restoreRemoteSession();
        co_await restore;
    }

    auto storage = initialiseStorage();
    co_await storage;

    initialised_ = true;
    notifyChanged(Change::All);
}

void PellivaneState::keepUnreadableSnapshot(const QByteArray& storedText) {
    // Keep the stored text before the fresh workspace's first write replaces it. A value
    // that was stored in the clear by an older version is protected in the copy, so the
    // tokens it holds are not left lying around in another file.
    const QString path = timestampedPathBeside(store_->filePath(), QStringLiteral("unreadable-workspace"),
                                               QStringLiteral(".txt"));
    try {
        const QByteArray kept = DataProtection::isProtected(storedText)
                                    ? storedText
                                    : workspaceDataProtection(*store_).protect(storedText);
        writeFileAtomically(path, kept, saveFailureMessage());
        storageNotice_ = QStringLiteral(
                             "Brelt could not read your saved workspace, so it started a fresh one; a copy "
                             "of the saved data was kept in %1.")
                             .arg(path);
    } catch (const BreltError&) {
        storageNotice_ = QStringLiteral(
            "Brelt could not read your saved workspace and could not keep a copy of it, so it started a "
            "fresh one.");
    }
}

void PellivaneState::decodeSnapshot(const object& s, bool& templatesWasList, bool& accentMigrated) {
    inboxItems_ = objectEntriesLenient(s, "inboxItems");
    inboxRequestHistory_ = objectEntriesLenient(s, "inboxRequestHistory");
    inboxSeenIds_ = withoutDuplicates(textEntriesLenient(s, "inboxSeenIds"));
    inboxPendingReadReceipts_ = withoutDuplicates(textEntriesLenient(s, "inboxPendingReadReceipts"));
    {
        const value* paused = s.if_contains("workspaceSyncPaused");
        workspaceSyncPaused_ = paused && paused->is_bool() && paused->get_bool();
    }
    storageDownloads_.clear();
    for (const object& entry : objectEntriesLenient(s, "storageDownloads")) {
        const value* path = entry.if_contains("path");
        const value* id = entry.if_contains("id");
        if (path && path->is_string() && id && id->is_string()) storageDownloads_.append(entry);
    }
    if (auto v = text(s, "theme")) theme_ = *v;
    if (auto v = text(s, "accent")) accent_ = *v;
    if (!isNumberOne(s.if_contains("vimraAppearanceVersion")) &&
        (accent_ == u"forest" || accent_ == u"green" || accent_ == u"emerald")) {
        accent_ = QStringLiteral("terracotta");
        accentMigrated = true;
    }
    if (auto v = boolean(s, "compact")) compact_ = *v;
    if (auto v = boolean(s, "reduceMotion")) reduceMotion_ = *v;
    if (auto v = boolean(s, "highContrast")) highContrast_ = *v;
    if (auto v = number(s, "textScale")) textScale_ = *v;
    textScale_ = std::clamp(textScale_, 1.0, 2.0);
    if (auto v = boolean(s, "showWeekends")) showWeekends_ = *v;
    scheduleStartHour_ =
        static_cast<int>(std::clamp<qint64>(integer(s, "scheduleStartHour").value_or(7), 0, 22));
    scheduleEndHour_ = static_cast<int>(
        std::clamp<qint64>(integer(s, "scheduleEndHour").value_or(21), scheduleStartHour_ + 1, 23));
    if (auto v = boolean(s, "scheduleReminders")) scheduleReminders_ = *v;
    if (auto v = boolean(s, "teamNotifications")) teamNotifications_ = *v;
    if (auto v = boolean(s, "jobNotifications")) jobNotifications_ = *v;
    if (auto v = text(s, "weekStartsOn")) weekStartsOn_ = *v;
    if (auto v = text(s, "defaultPrivacy")) defaultPrivacy_ = *v;
    contactVisibility_ = ContactVisibility::fromJson(objectOrEmpty(s, "contactVisibility"));
    if (const value* scopes = present(s, "contactVisibilityScopes")) {
        if (!scopes->is_object()) wrongKind("contactVisibilityScopes", "a map");
        OrderedTextMap copied;
        for (const auto& member : scopes->get_object()) {
            if (!member.value().is_string()) wrongKind("contactVisibilityScopes", "a map of texts");
            copied.append(
                {toQString(std::string_view(member.key())), toQString(member.value().get_string())});
        }
        contactVisibilityScopes_ = copied;
    }
    blockedContactIds_ = withoutDuplicates(textEntriesStrict(s, "blockedContactIds").value_or(QStringList()));
    assistantOfflineFallback_ = boolean(s, "assistantOfflineFallback").value_or(true);
    assistantUploadNoticeDismissed_ = boolean(s, "assistantUploadNoticeDismissed").value_or(false);
    {
        const value* model = s.if_contains("assistantModelPreference");
        const QString stored = model && model->is_string() ? toQString(model->get_string()) : QString();
        assistantModelPreference_ =
            stored == u"velmo" || stored == u"kessa" ? stored : QStringLiteral("auto");
        const value* mode = s.if_contains("assistantPreference");
        assistantPreference_ = mode && mode->is_string() && mode->get_string() == "offline"
                                   ? QStringLiteral("offline")
                                   : QStringLiteral("gpt");
    }
    {
        // Stored: contact-message ids in the order added, then the others newest first.
        // In memory: in the order added, the most recent last.
        const QStringList stored = textEntriesStrict(s, "readNotificationIds").value_or(QStringList());
        QStringList ids;
        QStringList others;
        for (const QString& id : stored) (id.startsWith(u"contact-message:") ? ids : others).append(id);
        std::reverse(others.begin(), others.end());
        readNotificationIds_ = withoutDuplicates(ids + others);
    }
    sessions_ = recordListInParallel<ScheduleBlock>(s, "sessions", 512);
    jobs_ = recordListInParallel<JobItem>(s, "jobs", 128);
    {
        const value* stored = s.if_contains("templates");
        templatesWasList = stored && stored->is_array();
    }
    templateFavouriteIds_ = withoutDuplicates(textEntriesLenient(s, "templateFavouriteIds"));
    templates_ = recordListInParallel<JobTemplate>(s, "templates", 16);
    templateCategories_ =
        textEntriesStrict(s, "templateCategories").value_or(QStringList{QStringLiteral("General")});
    teams_ = recordListInParallel<TeamSpace>(s, "teams", 1);
    libraryItems_ = recordListInParallel<LibraryItem>(s, "libraryItems", 512);
    contacts_ = recordListInParallel<ContactChannel>(s, "contacts", 256);
    personalCode_ = text(s, "personalCode").value_or(QString());
    personalCodeToken_ = text(s, "personalCodeToken").value_or(QString());
    previousPersonalCodeToken_ = text(s, "previousPersonalCodeToken").value_or(QString());
    incomingContactRequests_ = objectEntriesStrict(s, "incomingContactRequests");
    incomingTeamRequests_ = objectEntriesStrict(s, "incomingTeamRequests");
    networkRequestOutbox_ = objectEntriesStrict(s, "networkRequestOutbox");
    directMessages_.clear();
    for (const auto& member : objectOrEmpty(s, "directMessages"))
        directMessages_.insert(
            toQString(std::string_view(member.key())),
            json_read::recordList<TeamMessage>(objectOrEmpty(s, "directMessages"), member.key()));
    assistantMessages_ = json_read::recordList<AssistantChatMessage>(s, "assistant");
    assistantConversations_ = recordListInParallel<AssistantConversation>(s, "assistantConversations", 1);
    {
        const value* selected = present(s, "selectedAssistantConversationId");
        selectedAssistantConversationId_ = selected ? json_read::textFormOf(*selected) : QString();
    }
    {
        QList<LocalAssistantCorrection> kept;
        for (const LocalAssistantCorrection& c :
             json_read::recordList<LocalAssistantCorrection>(s, "assistantCorrections"))
            if (!c.phrase.isEmpty() && kCorrectableIntents.contains(c.intent)) kept.append(c);
        assistantCorrections_ = newest(kept, kLoadedCorrections);
    }
    assistantContext_ = LocalAssistantContext::fromJson(objectOrEmpty(s, "assistantContext"));
    assistantJobId_ = assistantContext_.jobId;
    assistantSessionId_ = assistantContext_.sessionId;
    assistantMemories_ =
        newest(textEntriesStrict(s, "assistantMemories").value_or(QStringList()), kLoadedMemories);
    {
        const value* pending = s.if_contains("assistantPendingAction");
        assistantPendingAction_ = pending && pending->is_object()
                                      ? std::optional(PellivaneAiAction::fromJson(*pending))
                                      : std::nullopt;
    }
}

void PellivaneState::prepareFreshWorkspace() {
    sessions_.clear();
    jobs_.clear();
    teams_.clear();
    contacts_.clear();
    incomingContactRequests_.clear();
    incomingTeamRequests_.clear();
    networkRequestOutbox_.clear();
    directMessages_.clear();

    assistantContext_ = LocalAssistantContext();
    assistantCorrections_.clear();
    assistantMemories_.clear();
    assistantPendingAction_.reset();

    contactVisibility_ = ContactVisibility();
    contactVisibilityScopes_ = defaultContactVisibilityScopes();
    blockedContactIds_.clear();

    assistantOfflineFallback_ = true;
    assistantModelPreference_ = QStringLiteral("auto");
    assistantPreference_ = QStringLiteral("gpt");
    assistantServiceStatus_ = QStringLiteral("offline");
    assistantModelId_.clear();

    templates_ = builtInJobTemplates();
    templateCategories_ = {QStringLiteral("General")};
    templateFavouriteIds_.clear();

    seedAssistant();

    AssistantConversation conversation;
    conversation.id = makeId(u"conversation");
    conversation.title = QStringLiteral("New conversation");
    conversation.createdAt = RecordTime::now();
    conversation.updatedAt = conversation.createdAt;
    conversation.messages = assistantMessages_;
    assistantConversations_ = {conversation};
    selectedAssistantConversationId_ = conversation.id;
}

bool PellivaneState::migrateLegacyDemoIdentity() {
    if (profile_.email.toLower() != kLegacyDemoEmail) return false;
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
    sessions_.removeIf([](const ScheduleBlock& b) { return demoSessions.contains(b.id); });
    jobs_.removeIf([](const JobItem& j) { return demoJobs.contains(j.id); });
    teams_.removeIf([](const TeamSpace& t) { return demoTeams.contains(t.id); });
    for (const QString& thread : kLegacyDemoThreads) directMessages_.remove(thread);

    selectedTeamIndex_ = 0;
    profile_ = localProfile();

    QList<JobItem> jobs;
    for (const JobItem& job : std::as_const(jobs_)) jobs.append(migrateJob(job));
    jobs_ = jobs;

    QList<TeamSpace> teams;
    for (const TeamSpace& old : std::as_const(teams_)) {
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
    teams_ = teams;
    return true;
}

void PellivaneState::tagLegacyOwnMessages() {
    const auto tag = [this](const QList<TeamMessage>& messages) {
        QList<TeamMessage> out;
        out.reserve(messages.size());
        for (const TeamMessage& message : messages) {
            if (!message.senderEmail.isEmpty() || !message.isFrom(profile_)) {
                out.append(message);
                continue;
            }
            TeamMessage tagged;
            tagged.id = message.id;
            tagged.sender = message.sender;
            tagged.body = message.body;
            tagged.sentAt = message.sentAt;
            tagged.senderEmail = profile_.email;
            out.append(tagged);
        }
        return out;
    };
    for (auto it = directMessages_.begin(); it != directMessages_.end(); ++it) it.value() = tag(it.value());
    QList<TeamSpace> teams;
    for (const TeamSpace& team : std::as_const(teams_))
        teams.append(team.copyWith({.messages = tag(team.messages)}));
    teams_ = teams;
}
