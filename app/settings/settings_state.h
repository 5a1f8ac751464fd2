#pragma once

// The settings' part of the central state: appearance, schedule view, notification switches,
// privacy defaults and what the profile shows to whom. QML reaches it as the state's
// `settings` object; its properties follow every change of the state.

#include "records/library_records.h"
#include "state/state_core.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

// A map of texts that keeps the order in which its keys were added.
using OrderedTextMap = QList<std::pair<QString, QString>>;

// One change of the appearance settings; each value only when given.
struct AppearanceChange {
    std::optional<QString> themeName{};
    std::optional<QString> accentName{};
    std::optional<bool> compactMode{};
    std::optional<bool> reduceMotionMode{};
    std::optional<bool> highContrastMode{};
    std::optional<double> textScaleFactor{};
    std::optional<int> scheduleFrom{};
    std::optional<int> scheduleTo{};
};

// One change of the notification switches; each value only when given.
struct PreferencesChange {
    std::optional<bool> reminders{};
    std::optional<bool> teamUpdates{};
    std::optional<bool> jobUpdates{};
};

class SettingsState : public QObject, public StateGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings belong to the workspace state.")

    Q_PROPERTY(QString theme READ theme NOTIFY changed)
    Q_PROPERTY(QString accent READ accent NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)
    Q_PROPERTY(bool highContrast READ highContrast NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
    Q_PROPERTY(int scheduleStartHour READ scheduleStartHour NOTIFY changed)
    Q_PROPERTY(int scheduleEndHour READ scheduleEndHour NOTIFY changed)
    Q_PROPERTY(bool scheduleReminders READ scheduleReminders NOTIFY changed)
    Q_PROPERTY(bool teamNotifications READ teamNotifications NOTIFY changed)
    Q_PROPERTY(bool jobNotifications READ jobNotifications NOTIFY changed)

public:
    explicit SettingsState(StateCore& core);

    // professionalDetails, email, location → "contacts"; phone → "nobody" (a phone number is
    // shared only once its owner chose to); localTime, onlineStatus, sharedJobs, activity →
    // "sharedTeams".
    static OrderedTextMap defaultContactVisibilityScopes();
    // The scope of a detail; a detail without one counts as "contacts".
    static QString scopeOf(const OrderedTextMap& scopes, const QString& detail);
    // The flags contacts are shown by: a detail is visible unless its scope is "nobody".
    static ContactVisibility visibilityFromScopes(const OrderedTextMap& scopes);

    // Sets the given values (hours and text size clamped, the end hour after the start on
    // every call), queues a write and announces the change; never fails towards the caller.
    void updateAppearance(const AppearanceChange& change);
    void updatePreferences(const PreferencesChange& change);
    // The profile save's part: the flags and a copy of the scopes.
    void setContactVisibility(const ContactVisibility& visibility, const OrderedTextMap& scopes) {
        contactVisibility_ = visibility;
        contactVisibilityScopes_ = scopes;
    }

    const QString& theme() const { return theme_; }
    const QString& accent() const { return accent_; }
    bool compact() const { return compact_; }
    bool reduceMotion() const { return reduceMotion_; }
    bool highContrast() const { return highContrast_; }
    double textScale() const { return textScale_; }
    bool showWeekends() const { return showWeekends_; }
    int scheduleStartHour() const { return scheduleStartHour_; }
    int scheduleEndHour() const { return scheduleEndHour_; }
    bool scheduleReminders() const { return scheduleReminders_; }
    bool teamNotifications() const { return teamNotifications_; }
    bool jobNotifications() const { return jobNotifications_; }
    const QString& weekStartsOn() const { return weekStartsOn_; }
    const QString& defaultPrivacy() const { return defaultPrivacy_; }
    const ContactVisibility& contactVisibility() const { return contactVisibility_; }
    const OrderedTextMap& contactVisibilityScopes() const { return contactVisibilityScopes_; }

    // Whether the stored accent was an old green one, changed to the default while loading
    // (start-up then writes the workspace once).
    bool accentMigrated() const { return accentMigrated_; }

    void registerKeys(SnapshotKeys& keys) override;
    void prepareFreshWorkspace() override {
        contactVisibility_ = ContactVisibility();
        contactVisibilityScopes_ = defaultContactVisibilityScopes();
    }

signals:
    // After every change that touched the settings.
    void changed();

private:
    void persistInBackground();
    void reconcileVisibility();

    QString theme_ = QStringLiteral("system");
    QString accent_ = QStringLiteral("terracotta");
    bool compact_ = false;
    bool reduceMotion_ = false;
    bool highContrast_ = false;
    double textScale_ = 1.0;
    bool showWeekends_ = true;
    int scheduleStartHour_ = 7;
    int scheduleEndHour_ = 21;
    bool scheduleReminders_ = true;
    bool teamNotifications_ = true;
    bool jobNotifications_ = true;
    QString weekStartsOn_ = QStringLiteral("Monday");
    QString defaultPrivacy_ = QStringLiteral("private");
    ContactVisibility contactVisibility_;
    OrderedTextMap contactVisibilityScopes_ = defaultContactVisibilityScopes();
    bool accentMigrated_ = false;
};
