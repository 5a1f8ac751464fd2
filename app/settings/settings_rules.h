#pragma once

// The rules of the Settings page that need no window: the layout by width and text scale,
// the rail's sections with its search, the profile's completeness and visibility summary,
// the edit dialog's checks, the Data & Storage labels and the constant terms.

#include "records/library_records.h"
#include "settings/settings_state.h"
#include "state/storage_files.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace settingsrules {

// ---- Layout -------------------------------------------------------------------------------

struct SettingsLayout {
    bool wide = false;  // the rail beside the body; else the section menu above it
    int railWidth = 224;
    bool profileRailBeside = false;
};
SettingsLayout settingsLayout(double width, double textScale);

// ---- Sections and the rail ------------------------------------------------------------------

struct SettingsSection {
    QString group;  // "ACCOUNT", "PREFERENCES", "WORKSPACE", "LEGAL"
    QString id;
    QString icon;
    QString label;
};
// The nine rows in order; "assistant" and "storage" are groups, never selected themselves.
const QList<SettingsSection>& settingsSections();

struct SubSection {
    QString id;  // navigation id
    QString label;
    QString icon;
};
const QList<SubSection>& storageSubSections();
const QList<SubSection>& assistantSubSections();
bool isStorageSection(const QString& id);
bool isAssistantSection(const QString& id);
// The twelve selectable ids.
bool isSelectableSection(const QString& id);

// Whether a search text opens a group because one of its sub-sections matches.
bool groupSearchMatches(const QList<SubSection>& subs, const QString& search);

// One line of the rail: a heading, a plain row, a group row or a group's sub-item.
struct NavigationEntry {
    QString kind;  // "heading", "row", "group", "sub", "empty"
    QString id;    // section or navigation id; the heading's text for a heading
    QString label;
    QString icon;
    QString group;  // "assistant" or "storage" for a group and its sub-items
    bool selected = false;
    bool open = false;  // a group that shows open
};
// The rail's lines for a search text and selection. `withAssistant` leaves the Assistant
// group out while its page is not part of the app.
QList<NavigationEntry> navigationEntries(const QString& search, const QString& section,
                                         bool assistantExpanded, bool storageExpanded, bool withAssistant);

// The narrow layout's section menu: [label, value].
QList<std::pair<QString, QString>> sectionMenu(bool withAssistant);

// ---- Profile and privacy -------------------------------------------------------------------

QString scopeLabel(const QString& scope);
// The labels of the details whose scope is exactly `audience`, joined with " · ", or
// "No optional details shared".
QString visibilitySummary(const OrderedTextMap& scopes, const QString& audience);
// The share of the eight profile values that are filled, 0..1.
double profileCompleteness(const AccountProfile& profile);
// "25%": halves rounded away from zero.
QString completenessLabel(double share);
QString displayLabel(const AccountProfile& profile);
// The sentence that keeps the edit dialog open, or "" when its values may be applied.
QString profileEditError(const QString& displayName, const QString& phone);
bool validPhone(const QString& phone);
// "14:05 (Europe/London)": the device's time with the typed zone as a label only.
QString localTimeLabel(const QString& timeZone, const QDateTime& now);
// The draft differs from the stored profile or scopes in any key or value.
bool profileChanged(const AccountProfile& draft, const AccountProfile& stored,
                    const OrderedTextMap& draftScopes, const OrderedTextMap& storedScopes);

// ---- Preference pages ----------------------------------------------------------------------

QString titleCase(const QString& text);
// "private" → "Nobody", "contacts" → "Contacts only", any other → "Shared teams".
QString defaultPrivacyLabel(const QString& privacy);

// ---- Data & Storage ------------------------------------------------------------------------

// "1023 B", "1.5 KB", "1.0 MB", "1.00 GB".
QString formatStorageBytes(qint64 bytes);
// "01/02/2025 00:30" in the device's local time.
QString recoveryDate(UtcMicros time);
QString recoveryKindLabel(const QString& kind);
QString recoveryKindIcon(const QString& kind);
// The Restore question's text by kind.
QString restoreQuestion(const QString& kind);

// ---- Terms ---------------------------------------------------------------------------------

struct TermsArticle {
    QString title;
    QString body;
};
const QList<TermsArticle>& termsArticles();

}  // namespace settingsrules
