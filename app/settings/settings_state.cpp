#include "settings/settings_state.h"

#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

#include <boost/json.hpp>

#include <algorithm>

namespace json = boost::json;
using namespace snapshot_read;

OrderedTextMap SettingsState::defaultContactVisibilityScopes() {
    const QString contacts = QStringLiteral("contacts");
    const QString sharedTeams = QStringLiteral("sharedTeams");
    return {
        {QStringLiteral("professionalDetails"), contacts},
        {QStringLiteral("email"), contacts},
        {QStringLiteral("phone"), contacts},
        {QStringLiteral("location"), contacts},
        {QStringLiteral("localTime"), sharedTeams},
        {QStringLiteral("onlineStatus"), sharedTeams},
        {QStringLiteral("sharedJobs"), sharedTeams},
        {QStringLiteral("activity"), sharedTeams},
    };
}

namespace {

// A text setting: kept as held when absent.
SnapshotKeys::Read textInto(QString& field, std::string_view key) {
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
    const auto textOf = [](const QString& field) { return [&field] { return json_write::text(field); }; };
    const auto flag = [](const bool& field) { return [&field] { return json::value(field); }; };

    keys.add("theme", textOf(theme_), textInto(theme_, "theme"));
    keys.add("vimraAppearanceVersion", [] { return json::value(1); });
    keys.add("accent", textOf(accent_), [this](const json::object& s) {
        if (auto v = text(s, "accent")) accent_ = *v;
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
            textScale_ = std::clamp(textScale_, 1.0, 2.0);
        });
    keys.add("showWeekends", flag(showWeekends_), booleanInto(showWeekends_, "showWeekends"));
    keys.add(
        "scheduleStartHour", [this] { return json::value(scheduleStartHour_); },
        [this](const json::object& s) {
            scheduleStartHour_ =
                static_cast<int>(std::clamp<qint64>(integer(s, "scheduleStartHour").value_or(7), 0, 22));
        });
    keys.add(
        "scheduleEndHour", [this] { return json::value(scheduleEndHour_); },
        [this](const json::object& s) {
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
            if (!scopes) return;
            if (!scopes->is_object()) json_read::failKind("contactVisibilityScopes", "a map");
            OrderedTextMap copied;
            for (const auto& member : scopes->get_object()) {
                if (!member.value().is_string())
                    json_read::failKind("contactVisibilityScopes", "a map of texts");
                copied.append({json_read::toQString(std::string_view(member.key())),
                               json_read::toQString(member.value().get_string())});
            }
            contactVisibilityScopes_ = copied;
        });
}
