/*
 * Keeps the settings in memory and moves them between callers, the workspace snapshot and bound
 * views. The update methods change members, queue a write and announce the settings area, which
 * the constructor's connection turns into `changed()`. For saving and loading, `registerKeys`
 * hands over a writer and, for stored values, a reader under each key. Two readers build on
 * earlier ones: the end hour needs the start hour, and the visibility scopes need the visibility
 * flags, which `reconcileVisibility` then merges with them.
 */
#include "settings/settings_state.h"

#include "state/app_state.h"
#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

#include <QCoro/QCoroTask>
#include <boost/json.hpp>

#include <algorithm>

namespace json = boost::json;
using namespace snapshot_read;

SettingsState::SettingsState(StateCore& core) : StateGroup(core) {
    // Only changes of the settings wake the bindings that read them.
    connect(&core.state(), &PellivaneState::areasChanged, this, [this](Change::Areas areas) {
        if (areas & Change::Settings) emit changed();
    });
}

// "sharedTeams" appears here only as a scope value. There is no detail of that name in the list,
// so `scopeOf` answers "contacts" for it and its flag comes out visible.
OrderedTextMap SettingsState::defaultContactVisibilityScopes() {
    const QString contacts = QStringLiteral("contacts");
    const QString sharedTeams = QStringLiteral("sharedTeams");
    return {
        {QStringLiteral("professionalDetails"), contacts},   {QStringLiteral("email"), contacts},
        {QStringLiteral("phone"), QStringLiteral("nobody")}, {QStringLiteral("location"), contacts},
        {QStringLiteral("localTime"), sharedTeams},          {QStringLiteral("onlineStatus"), sharedTeams},
        {QStringLiteral("sharedJobs"), sharedTeams},         {QStringLiteral("activity"), sharedTeams},
    };
}

// The first match wins if a key occurs twice.
QString SettingsState::scopeOf(const OrderedTextMap& scopes, const QString& detail) {
    for (const auto& [key, value] : scopes)
        if (key == detail) return value;
    return QStringLiteral("contacts");
}

// Only the exact text "nobody" hides a detail; an unknown scope shows it. With the default scopes,
// phone is the one flag that comes out false.
ContactVisibility SettingsState::visibilityFromScopes(const OrderedTextMap& scopes) {
    const auto visible = [&scopes](const char* detail) {
        return scopeOf(scopes, QString::fromLatin1(detail)) != u"nobody";
    };
    ContactVisibility v;
    v.professionalDetails = visible("professionalDetails");
    v.email = visible("email");
    v.phone = visible("phone");
    v.location = visible("location");
    v.localTime = visible("localTime");
    v.sharedTeams = visible("sharedTeams");
    v.sharedJobs = visible("sharedJobs");
    v.onlineStatus = visible("onlineStatus");
    v.activity = visible("activity");
    return v;
}

void SettingsState::updateAppearance(const AppearanceChange& change) {
    // The start is settled first and stops at 22, so the end's lower bound of start + 1 never
    // passes 23; `std::clamp` requires its bounds in that order. With 7 to 21 held, a change of
    // only the start to 21 moves the end to 22.
    scheduleStartHour_ = std::clamp(change.scheduleFrom.value_or(scheduleStartHour_), 0, 22);
    scheduleEndHour_ = std::clamp(change.scheduleTo.value_or(scheduleEndHour_), scheduleStartHour_ + 1, 23);
    if (change.themeName) theme_ = *change.themeName;
    if (change.accentName) accent_ = *change.accentName;
    if (change.compactMode) compact_ = *change.compactMode;
    if (change.reduceMotionMode) reduceMotion_ = *change.reduceMotionMode;
    if (change.highContrastMode) highContrast_ = *change.highContrastMode;
    textScale_ = std::clamp(change.textScaleFactor.value_or(textScale_), 1.0, 2.0);
    // Runs after the last assignment, so the write and the listeners both meet the complete
    // change. Both calls are made even when no value differs.
    persistInBackground();
    core_.notifyChanged(Change::Settings);
}

void SettingsState::updatePreferences(const PreferencesChange& change) {
    if (change.reminders) scheduleReminders_ = *change.reminders;
    if (change.teamUpdates) teamNotifications_ = *change.teamUpdates;
    if (change.jobUpdates) jobNotifications_ = *change.jobUpdates;
    persistInBackground();
    core_.notifyChanged(Change::Settings);
}

void SettingsState::reconcileVisibility() {
    // Read after the flags (which are read first). The stored flags and scopes are brought to
    // one answer that never shows more than either of them did, so the next save publishes
    // nothing that was hidden: a detail whose flag was off gets the scope "nobody".
    const ContactVisibility& stored = contactVisibility_;
    // The flags are copied into this table, while `stored` is only a reference to the member that
    // is replaced below. "sharedTeams" is left out because it normally has no scope to correct.
    const std::pair<const char*, bool> flags[] = {
        {"professionalDetails", stored.professionalDetails},
        {"email", stored.email},
        {"phone", stored.phone},
        {"location", stored.location},
        {"localTime", stored.localTime},
        {"sharedJobs", stored.sharedJobs},
        {"onlineStatus", stored.onlineStatus},
        {"activity", stored.activity},
    };
    // Only hidden flags act here. Email off with scope "contacts" becomes "nobody"; phone on with
    // scope "nobody" keeps its scope, and the recomputed flag turns off.
    for (const auto& [detail, shown] : flags) {
        if (shown) continue;
        const QString key = QString::fromLatin1(detail);
        bool found = false;
        // No early exit: if a key occurs twice, both entries are hidden.
        for (auto& [k, scope] : contactVisibilityScopes_)
            if (k == key) {
                scope = QStringLiteral("nobody");
                found = true;
            }
        // A missing entry must be added, since `scopeOf` would read its absence as "contacts" and
        // show the detail again.
        if (!found) contactVisibilityScopes_.append({key, QStringLiteral("nobody")});
    }
    // Taken before the next line overwrites the object that `stored` refers to.
    const bool sharedTeams = stored.sharedTeams;
    contactVisibility_ = visibilityFromScopes(contactVisibilityScopes_);
    // "sharedTeams" has no scope of its own unless a stored map carries one.
    bool sharedTeamsScoped = false;
    for (const auto& entry : contactVisibilityScopes_)
        if (entry.first == u"sharedTeams") sharedTeamsScoped = true;
    // Without a scope the recomputed flag is true by fallback, so the loaded flag is put back.
    if (!sharedTeamsScoped) contactVisibility_.sharedTeams = sharedTeams;
}

// The task is passed as a parameter, not captured, because the lambda object is gone after this
// statement while a parameter lives in the coroutine's own frame.
void SettingsState::persistInBackground() {
    // The values are already in memory; a failed write is reported by the write itself, and
    // every later write stores the whole snapshot again.
    QCoro::connect(
        [](QCoro::Task<void> write) -> QCoro::Task<void> {
            try {
                co_await std::move(write);
            } catch (const std::exception&) {}
        }(core_.persist()),
        core_.context(), [] {});
}

namespace {

// A text setting: kept as held when absent.
SnapshotKeys::Read textInto(QString& field, std::string_view key) {
    // Holds a reference to the field and a view of the key, so both must outlive the registered
    // reader; the callers pass members and string literals.
    return [&field, key](const json::object& s) {
        if (auto v = text(s, key)) field = *v;
    };
}

SnapshotKeys::Read booleanInto(bool& field, std::string_view key) {
    return [&field, key](const json::object& s) {
        if (auto v = boolean(s, key)) field = *v;
    };
}

}  // namespace

void SettingsState::registerKeys(SnapshotKeys& keys) {
    // These writers refer to the member and read it when a save runs, not at registration. The
    // settings object must therefore outlive the registered keys.
    const auto textOf = [](const QString& field) { return [&field] { return json_write::text(field); }; };
    const auto flag = [](const bool& field) { return [&field] { return json::value(field); }; };

    keys.add("theme", textOf(theme_), textInto(theme_, "theme"));
    // Written with every snapshot and given no reader of its own; the accent's reader looks it up
    // directly.
    keys.add("vimraAppearanceVersion", [] { return json::value(1); });
    keys.add("accent", textOf(accent_), [this](const json::object& s) {
        if (auto v = text(s, "accent")) accent_ = *v;
        // A snapshot without the marker that holds "green" loads as "terracotta". The next save
        // writes the marker, so a green accent chosen after that is kept.
        if (!isNumberOne(s.if_contains("vimraAppearanceVersion")) &&
            (accent_ == u"forest" || accent_ == u"green" || accent_ == u"emerald")) {
            accent_ = QStringLiteral("terracotta");
            accentMigrated_ = true;
        }
    });
    keys.add("compact", flag(compact_), booleanInto(compact_, "compact"));
    keys.add("reduceMotion", flag(reduceMotion_), booleanInto(reduceMotion_, "reduceMotion"));
    keys.add("highContrast", flag(highContrast_), booleanInto(highContrast_, "highContrast"));
    keys.add(
        "textScale", [this] { return json::value(static_cast<double>(textScale_)); },
        [this](const json::object& s) {
            if (auto v = number(s, "textScale")) textScale_ = *v;
            // Applied to the held value too, so the range holds whether or not the key was
            // present: a stored 5.0 loads as 2.0.
            textScale_ = std::clamp(textScale_, 1.0, 2.0);
        });
    keys.add("showWeekends", flag(showWeekends_), booleanInto(showWeekends_, "showWeekends"));
    keys.add(
        "scheduleStartHour", [this] { return json::value(scheduleStartHour_); },
        [this](const json::object& s) {
            // An absent hour gives 7, not the held value as with the switches. The clamp works on
            // 64 bits before the cast, so 5000000000 becomes 22 instead of wrapping.
            scheduleStartHour_ =
                static_cast<int>(std::clamp<qint64>(integer(s, "scheduleStartHour").value_or(7), 0, 22));
        });
    keys.add(
        "scheduleEndHour", [this] { return json::value(scheduleEndHour_); },
        [this](const json::object& s) {
            // Uses the start hour just loaded, so this key must stay registered after
            // "scheduleStartHour". A start of 20 with a stored end of 18 gives 21; a start of 22
            // with no stored end gives 23.
            scheduleEndHour_ = static_cast<int>(
                std::clamp<qint64>(integer(s, "scheduleEndHour").value_or(21), scheduleStartHour_ + 1, 23));
        });
    keys.add("scheduleReminders", flag(scheduleReminders_),
             booleanInto(scheduleReminders_, "scheduleReminders"));
    keys.add("teamNotifications", flag(teamNotifications_),
             booleanInto(teamNotifications_, "teamNotifications"));
    keys.add("jobNotifications", flag(jobNotifications_), booleanInto(jobNotifications_, "jobNotifications"));
    keys.add("weekStartsOn", textOf(weekStartsOn_), textInto(weekStartsOn_, "weekStartsOn"));
    keys.add("defaultPrivacy", textOf(defaultPrivacy_), textInto(defaultPrivacy_, "defaultPrivacy"));
    keys.add(
        "contactVisibility", [this] { return json::value(contactVisibility_.toJson()); },
        [this](const json::object& s) {
            // Only the stored flags are taken here; they are not final until the scopes' reader
            // below has reconciled them.
            contactVisibility_ = ContactVisibility::fromJson(objectOrEmpty(s, "contactVisibility"));
        });
    keys.add(
        "contactVisibilityScopes",
        [this] {
            json::object scopes;
            for (const auto& [key, value] : contactVisibilityScopes_)
                scopes[json_read::toJsonString(key)] = json_write::text(value);
            return json::value(std::move(scopes));
        },
        [this](const json::object& s) {
            const json::value* scopes = json_read::present(s, "contactVisibilityScopes");
            if (!scopes) {
                // Without stored scopes the held ones stay and the flags are laid over them, so a
                // detail switched off still ends as "nobody".
                reconcileVisibility();
                return;
            }
            if (!scopes->is_object()) json_read::failKind("contactVisibilityScopes", "a map");
            // Collected aside and assigned only after each member has been checked to be a text.
            OrderedTextMap copied;
            for (const auto& member : scopes->get_object()) {
                if (!member.value().is_string())
                    json_read::failKind("contactVisibilityScopes", "a map of texts");
                copied.append({json_read::toQString(std::string_view(member.key())),
                               json_read::toQString(member.value().get_string())});
            }
            // An empty stored map also replaces the held scopes; a detail whose flag is on then
            // falls back to "contacts".
            contactVisibilityScopes_ = copied;
            reconcileVisibility();
        });
}
