#pragma once

// The settings' part of the central state: appearance, schedule view, notification switches,
// privacy defaults and what the profile shows to whom.

#include "records/library_records.h"
#include "state/state_core.h"

#include <QList>
#include <QString>

#include <utility>

// A map of texts that keeps the order in which its keys were added.
using OrderedTextMap = QList<std::pair<QString, QString>>;

class SettingsState : public StateGroup {
public:
    using StateGroup::StateGroup;

    // professionalDetails, email, phone, location → "contacts"; localTime, onlineStatus,
    // sharedJobs, activity → "sharedTeams".
    static OrderedTextMap defaultContactVisibilityScopes();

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

private:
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
