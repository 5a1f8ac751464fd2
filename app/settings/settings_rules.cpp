/*
 * Supplies the fixed tables and the calculations that the Settings page displays: its navigation
 * rail and section menu, profile summaries and checks, and storage and recovery wording. Two
 * tables, the top-level sections and the sub-sections of the two groups, feed the rail, the narrow
 * menu and the id checks, so an id added there reaches all of them. The functions take the current
 * search, selection, draft or scopes as arguments and return fresh values, keeping nothing between
 * calls except tables and a pattern built on first use. Times and the fallback zone come from the
 * system's settings.
 */
#include "settings/settings_rules.h"

#include "assistant/assistant_settings_page.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace settingsrules {

// Works out the width-dependent facts from the window width and the text scale. Larger text needs
// more room, so the wide test divides by the scale: at 1100 and scale 1.5 the result is about 733,
// below 750, so the page is narrow although the rail width is still 244.
SettingsLayout settingsLayout(double width, double textScale) {
    // A zero or negative scale counts as 1, which also keeps the division below from dividing by
    // zero.
    const double s = textScale > 0 ? textScale : 1.0;
    SettingsLayout layout;
    layout.railWidth = width >= 1050 ? 244 : 224;
    layout.wide = width / s >= 750;
    // The scale has its own ceiling here: a width of 1200 at scale 1.5 is wide (800), yet the
    // profile rail is not placed beside the content because 1.5 exceeds 1.25.
    layout.profileRailBeside = layout.wide && width >= 1150 && s <= 1.25;
    return layout;
}

// Each row is group heading, id, icon and label. Rows of one group must stay next to each other,
// because navigationEntries starts a new heading whenever the group differs from the previous kept
// row; a split group would get two headings with the same id. The reference stays valid for the
// life of the program.
const QList<SettingsSection>& settingsSections() {
    static const QList<SettingsSection> rows = {
        {"ACCOUNT", "profile", "person", "Profile & privacy"},
        {"PREFERENCES", "appearance", "settings", "Appearance"},
        {"PREFERENCES", "accessibility", "visibility", "Accessibility"},
        {"PREFERENCES", "notifications", "bell", "Notifications"},
        {"PREFERENCES", "assistant", "sparkles", "Assistant"},
        {"WORKSPACE", "collaboration", "groups", "Collaboration"},
        {"WORKSPACE", "security", "verified", "Security"},
        {"WORKSPACE", "storage", "folder", "Data & Storage"},
        {"LEGAL", "terms", "description", "Terms of Service"},
    };
    return rows;
}

// These ids are what gets selected; the parent id "storage" only opens the group. The labels are
// also what the rail's search looks through.
const QList<SubSection>& storageSubSections() {
    static const QList<SubSection> subs = {
        {"storage-files", "Storage", "folder"},
        {"storage-data-management", "Data Management", "person"},
        {"storage-sync-backup", "Sync & Backup", "restart"},
    };
    return subs;
}

// Built once, on the first call, from the assistant page's own list of sections, so their order,
// labels and icons come from there and later calls return the same list.
const QList<SubSection>& assistantSubSections() {
    static const QList<SubSection> subs = [] {
        QList<SubSection> out;
        for (const AssistantSettingsSection& section : AssistantSettingsSection::members())
            out.append({section.navigationId(), section.label(), section.icon()});
        return out;
    }();
    return subs;
}

namespace {
bool hasSub(const QList<SubSection>& subs, const QString& id) {
    for (const SubSection& sub : subs)
        if (sub.id == id) return true;
    return false;
}
}  // namespace

// Answers for the sub-section ids only; the group id "storage" itself gives false.
bool isStorageSection(const QString& id) { return hasSub(storageSubSections(), id); }
bool isAssistantSection(const QString& id) {
    return AssistantSettingsSection::fromNavigationId(id).has_value();
}

// Tells whether an id names a page that can be shown. The sub-section ids pass first; of the
// top-level rows the two group ids are refused, as they stand for a list of pages and have none of
// their own. An unknown or empty id gives false.
bool isSelectableSection(const QString& id) {
    if (isStorageSection(id) || isAssistantSection(id)) return true;
    for (const SettingsSection& row : settingsSections())
        if (row.id == id) return id != u"assistant" && id != u"storage";
    return false;
}

// Reports whether a search hits a sub-item's label, ignoring case and outer spaces, which makes
// navigationEntries keep and open the group.
bool groupSearchMatches(const QList<SubSection>& subs, const QString& search) {
    const QString needle = search.trimmed().toLower();
    // Every string contains the empty string, so without this line a blank search would count as a
    // match and force both groups open.
    if (needle.isEmpty()) return false;
    for (const SubSection& sub : subs)
        if (sub.label.toLower().contains(needle)) return true;
    return false;
}

// Builds the rail as one flat list in display order: heading, then rows, with an open group's
// sub-items straight after its group entry. A search for "backup" keeps "Data & Storage" through
// its "Sync & Backup" item and lists all three of its sub-items, including those that do not
// match.
QList<NavigationEntry> navigationEntries(const QString& search, const QString& section,
                                         bool assistantExpanded, bool storageExpanded, bool withAssistant) {
    const QString needle = search.trimmed().toLower();
    const bool assistantMatches = groupSearchMatches(assistantSubSections(), search);
    const bool storageMatches = groupSearchMatches(storageSubSections(), search);
    QList<NavigationEntry> out;
    QString heading;
    for (const SettingsSection& row : settingsSections()) {
        // Skipped before any matching, so a search that hits only assistant sub-items cannot bring
        // the group back when the assistant is left out.
        if (row.id == u"assistant" && !withAssistant) continue;
        // With a blank search the needle is empty and is contained in every label, so all rows
        // stay.
        bool keep = row.label.toLower().contains(needle);
        if (row.id == u"assistant") keep = keep || assistantMatches;
        if (row.id == u"storage") keep = keep || storageMatches;
        if (!keep) continue;
        // The heading is added only when a row of its group has survived the search, so no heading
        // appears without rows under it.
        if (row.group != heading) {
            heading = row.group;
            out.append({"heading", "heading-" + row.group, row.group, {}, {}, false, false});
        }
        if (row.id == u"assistant" || row.id == u"storage") {
            const bool assistant = row.id == u"assistant";
            const QList<SubSection>& subs = assistant ? assistantSubSections() : storageSubSections();
            // A sub-item match opens the group for this list only; the caller's expanded flag is
            // untouched, so clearing the search returns the group to it. A match on the group's
            // own label alone does not open it: "data &" keeps the storage group but finds no
            // sub-item.
            const bool open =
                assistant ? (assistantExpanded || assistantMatches) : (storageExpanded || storageMatches);
            // The group counts as selected when one of its sub-items is the current section, so
            // the selection still shows while the group is closed.
            out.append({"group", row.id, row.label, row.icon, row.id, hasSub(subs, section), open});
            if (open)
                for (const SubSection& sub : subs)
                    out.append({"sub", sub.id, sub.label, sub.icon, row.id, sub.id == section, true});
            continue;
        }
        out.append({"row", row.id, row.label, row.icon, {}, row.id == section, false});
    }
    // A search without results still yields one entry, so the rail shows a message instead of
    // nothing.
    if (out.isEmpty()) out.append({"empty", "empty", "No settings match your search.", {}, {}, false, false});
    return out;
}

// Returns label and id pairs for the narrow menu. It has no groups to open, so each sub-section
// becomes its own item with the group's name in front, as in "Data & Storage · Sync & Backup", and
// each id in it can be selected directly.
QList<std::pair<QString, QString>> sectionMenu(bool withAssistant) {
    QList<std::pair<QString, QString>> items;
    for (const SettingsSection& row : settingsSections()) {
        if (row.id == u"assistant") {
            if (!withAssistant) continue;
            for (const SubSection& sub : assistantSubSections())
                items.append({QStringLiteral("Assistant · ") + sub.label, sub.id});
        } else if (row.id == u"storage") {
            for (const SubSection& sub : storageSubSections())
                items.append({QStringLiteral("Data & Storage · ") + sub.label, sub.id});
        } else {
            items.append({row.label, row.id});
        }
    }
    return items;
}

// ---- Profile and privacy -------------------------------------------------------------------

QString scopeLabel(const QString& scope) {
    // Any value other than the two tested here, an empty one included, reads as "Contacts only".
    if (scope == u"nobody") return QStringLiteral("Nobody");
    if (scope == u"sharedTeams") return QStringLiteral("Shared teams");
    return QStringLiteral("Contacts only");
}

// Lists the details whose scope equals the audience exactly, in the order of this table and not of
// the map. With email set to "contacts" and phone to "nobody", the audience "contacts" gives
// "Email". A key missing from the map adds nothing, and a map key absent from the table is not
// shown.
QString visibilitySummary(const OrderedTextMap& scopes, const QString& audience) {
    static const QList<std::pair<QString, QString>> details = {
        {"professionalDetails", "Name, job title and company"},
        {"email", "Email"},
        {"phone", "Phone"},
        {"location", "Location"},
        {"localTime", "Local time"},
        {"onlineStatus", "Online status"},
        {"sharedJobs", "Shared Jobs"},
        {"activity", "Activity"},
    };
    QStringList labels;
    for (const auto& [key, label] : details)
        for (const auto& [k, scope] : scopes)
            if (k == key && scope == audience) {
                labels << label;
                // One match is enough; stopping here keeps a label from being listed twice.
                break;
            }
    return labels.isEmpty() ? QStringLiteral("No optional details shared")
                            : labels.join(QStringLiteral(" · "));
}

// The trimmed display name wins; one that is empty or only spaces falls back to the account's
// name.
QString displayLabel(const AccountProfile& profile) {
    const QString display = profile.displayName.trimmed();
    return display.isEmpty() ? profile.name : display;
}

// Gives the filled share, from 0 to 1, of eight values with equal weight. The first is the display
// label, so either a display name or the account name fills it. Values of only spaces count as
// empty.
double profileCompleteness(const AccountProfile& p) {
    const QString values[] = {displayLabel(p), p.email,    p.jobTitle, p.company,
                              p.phone,         p.location, p.timeZone, p.avatarPath};
    int filled = 0;
    for (const QString& v : values)
        if (!v.trimmed().isEmpty()) ++filled;
    // The divisor must equal the number of entries in the array above; adding a value without
    // changing it would let the share pass 1.
    return filled / 8.0;
}

QString completenessLabel(double share) {
    // Rounds to the nearest whole percent, halves upwards: five filled values of eight give 0.625,
    // shown as "63%".
    return QString::number(static_cast<long long>(std::round(share * 100))) + QLatin1Char('%');
}

// Accepts an optional leading plus, then 7 to 24 characters that may be digits, spaces, brackets
// or hyphens. The limits count characters and not digits, and letters such as "ext" are refused.
// Leading or trailing spaces count too, so profileEditError trims first.
bool validPhone(const QString& phone) {
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9 ()-]{7,24}$"));
    return pattern.match(phone).hasMatch();
}

// Returns the first problem found, or an empty string when both fields are acceptable. The name
// bounds and message repeat those in saveProfileAndPrivacy, so change them together; the save lets
// an empty display name through, while this check refuses it.
QString profileEditError(const QString& displayName, const QString& phone) {
    const QString name = displayName.trimmed();
    if (name.size() < 2 || name.size() > 80)
        return QStringLiteral("Use between 2 and 80 characters for your display name.");
    const QString number = phone.trimmed();
    // The phone is optional: a blank one passes without reaching the pattern.
    if (!number.isEmpty() && !validPhone(number)) return QStringLiteral("Enter a valid phone number.");
    return {};
}

QString localTimeLabel(const QString& timeZone, const QDateTime& now) {
    // A profile without a time zone shows the system's zone id.
    const QString zone = timeZone.isEmpty() ? QString::fromUtf8(QTimeZone::systemTimeZoneId()) : timeZone;
    return now.toLocalTime().toString(QStringLiteral("HH:mm")) + QStringLiteral(" (") + zone +
           QLatin1Char(')');
}

// Decides whether the draft differs from what is stored. The profiles are compared through their
// JSON form, so a field counts only if toJson writes it.
bool profileChanged(const AccountProfile& draft, const AccountProfile& stored,
                    const OrderedTextMap& draftScopes, const OrderedTextMap& storedScopes) {
    if (draft.toJson() != stored.toJson()) return true;
    // Needed because the loop below walks the draft's keys only: a stored key missing from a
    // smaller draft would otherwise go unnoticed.
    if (draftScopes.size() != storedScopes.size()) return true;
    for (const auto& [key, value] : draftScopes) {
        // Stays false when the stored map lacks the key, so a new key counts as a change. Order
        // does not matter: email then phone equals phone then email when the values agree.
        bool same = false;
        for (const auto& [k, v] : storedScopes)
            if (k == key) same = v == value;
        if (!same) return true;
    }
    return false;
}

// ---- Preference pages ----------------------------------------------------------------------

QString titleCase(const QString& text) {
    if (text.isEmpty()) return text;
    // Raises the first character only and leaves the rest as it is: "high contrast" becomes "High
    // contrast".
    return text.left(1).toUpper() + text.mid(1);
}

QString defaultPrivacyLabel(const QString& privacy) {
    // These values differ from the ones scopeLabel takes, and so does the fallback: an unknown
    // value here reads as "Shared teams", not "Contacts only".
    if (privacy == u"private") return QStringLiteral("Nobody");
    if (privacy == u"contacts") return QStringLiteral("Contacts only");
    return QStringLiteral("Shared teams");
}

// ---- Data & Storage ------------------------------------------------------------------------

QString formatStorageBytes(qint64 bytes) {
    // The unit is chosen from the exact byte count before rounding. 1536 gives "1.5 KB", while
    // 1048575, one byte short of a megabyte, gives "1024.0 KB". Gigabytes get two decimals, so
    // 1610612736 gives "1.50 GB".
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1073741824) return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(bytes / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

QString recoveryDate(UtcMicros time) {
    // The cast drops the part below a millisecond, which the minute-level text does not show.
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // The count is read as UTC and then converted, so the date and hour follow the device's time
    // zone.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString recoveryKindLabel(const QString& kind) {
    // The kind strings are matched exactly here, in recoveryKindIcon and in restoreQuestion. A
    // kind unknown to them still gets a general label, so a new one needs its own branch in each
    // where the fallback does not fit.
    if (kind == u"library-deleted") return QStringLiteral("Deleted Library items");
    if (kind == u"library-version") return QStringLiteral("Earlier Library version");
    if (kind == u"library-backup") return QStringLiteral("Local Library backup");
    if (kind == u"download-records") return QStringLiteral("Removed download records");
    if (kind == u"job-deleted") return QStringLiteral("Deleted Job");
    if (kind == u"template-deleted") return QStringLiteral("Deleted template");
    return QStringLiteral("Local recovery record");
}

QString recoveryKindIcon(const QString& kind) {
    if (kind == u"job-deleted") return QStringLiteral("briefcase");
    if (kind == u"template-deleted") return QStringLiteral("grid");
    // The library kinds and the download records share this icon with unknown kinds.
    return QStringLiteral("restart");
}

// Gives the text of the question asked before a restore, according to what the record holds.
QString restoreQuestion(const QString& kind) {
    if (kind == u"job-deleted")
        return QStringLiteral(
            "Restore this Job, its saved document, values and template snapshots into Jobs. Newer work is "
            "never "
            "overwritten. Shared Jobs become private local copies without rejoining teams or submitting "
            "work. The "
            "recovery copy keeps its original expiry.");
    if (kind == u"template-deleted")
        return QStringLiteral(
            "Restore this reusable template, including sections and fields, into Templates. Newer templates "
            "are "
            "never overwritten. Missing linked Library files must be recovered separately. The recovery copy "
            "keeps "
            "its original 30-day expiry.");
    if (kind == u"download-records")
        return QStringLiteral(
            "This restores download-list records only. Original external files are not changed.");
    // The three library kinds have no branch of their own and end here. An unknown kind does too,
    // and would be described as Library files.
    return QStringLiteral(
        "Files will be restored into Library. A newer item is never overwritten: conflicts become recovered "
        "copies. "
        "Sharing is not automatically re-enabled. The recovery record keeps its original 30-day expiry.");
}

// ---- Terms ---------------------------------------------------------------------------------

const QList<TermsArticle>& termsArticles() {
    // Each entry holds a title and a body only, in reading order; the number and the last-row mark
    // that the page's model lists are not part of this table.
    static const QList<TermsArticle> articles = {
        {"Using Brelt",
         "You may use Brelt to organise Jobs, schedules, templates, files, teams and related business "
         "records. You "
         "must be legally able to enter into these terms and provide accurate account information. If you "
         "use "
         "Brelt for an organisation, you confirm that you have authority to act for it."},
        {"Your account",
         "You are responsible for activity under your account, keeping your sign-in details secure and "
         "controlling "
         "access to your Windows device. Tell the service operator promptly if you believe your account or a "
         "connected workspace has been accessed without permission."},
        {"Acceptable use",
         "Do not use Brelt to break the law, harm another person, distribute malware, bypass access "
         "controls, probe "
         "the service for vulnerabilities, interfere with other users, impersonate someone, or upload "
         "content you "
         "do not have the right to use. Automated or excessive use that disrupts the service may be "
         "limited."},
        {"Your content and records",
         "You retain ownership of the Jobs, documents, files, templates and other content you add. You give "
         "Brelt "
         "the limited permission needed to store, process, display, export and share that content according "
         "to "
         "the features and privacy choices you use. You are responsible for the accuracy, legality and "
         "retention "
         "of your records and should keep suitable backups."},
        {"Brelt Assistant and AI",
         "The online Assistant uses OpenAI GPT models, including GPT-5.6 Velmo and GPT-5.6 Kessa. AI output "
         "can be "
         "incomplete, inaccurate or unsuitable. Review important answers and changes before relying on them, "
         "especially for legal, safety, financial, employment or compliance decisions. Model availability "
         "and "
         "selection can change during maintenance, high demand or service disruption. The offline assistant "
         "has "
         "more limited capabilities."},
        {"Uploads, privacy and sharing",
         "Files and images attached to the online Assistant are sent for processing so the Assistant can "
         "analyse "
         "them. Content shared with contacts or teams can be accessed by the people and workspaces you "
         "select. Use "
         "the privacy controls carefully and avoid uploading confidential, personal or regulated information "
         "unless you have authority and a suitable reason to process it."},
        {"Security",
         "Brelt uses reasonable technical and organisational safeguards. Account credentials and service "
         "secrets "
         "are not bundled into the Windows installer. Some information is stored on your device and some "
         "features "
         "communicate with online services. No device, transmission or storage system is completely secure, "
         "so you "
         "should maintain device security, install updates, restrict account access and report suspected "
         "misuse."},
        {"Service availability and updates",
         "Brelt may be changed, updated, suspended or temporarily unavailable for maintenance, security "
         "work, "
         "provider outages or other operational reasons. Online AI and collaboration features require a "
         "working "
         "internet connection. Features may change between versions, and older builds may eventually stop "
         "connecting to online services."},
        {"Third-party services",
         "Some features rely on third-party platforms, including AI, hosting and operating-system services. "
         "Their "
         "own terms and privacy practices may also apply. Brelt is not responsible for a third-party service "
         "outside its reasonable control."},
        {"Intellectual property",
         "Brelt, its interface, branding and software are protected by intellectual-property laws. These "
         "terms give "
         "you a limited, non-exclusive and revocable right to use the app. They do not transfer ownership of "
         "Brelt "
         "or permit you to copy, resell, reverse engineer or redistribute it except where applicable law "
         "expressly "
         "allows."},
        {"Suspension and termination",
         "You may stop using Brelt at any time. Access may be suspended or ended where this is necessary to "
         "protect "
         "users or the service, to meet a legal requirement, or in response to a serious or repeated breach "
         "of "
         "these terms. Where practical, export information you need before ending use."},
        {"Disclaimers and liability",
         "Brelt is provided on an \u201cas available\u201d basis. To the fullest extent permitted by law, no "
         "guarantee is made that the app or AI output will always be uninterrupted, error-free or suitable "
         "for a "
         "particular purpose. Nothing in these terms excludes liability that cannot legally be excluded. "
         "Subject to "
         "that limit, Brelt is not responsible for indirect or consequential loss caused by reliance on AI "
         "output, "
         "user content, unavailable services or failure to keep adequate backups."},
        {"Changes to these terms",
         "These terms may be updated to reflect product, security, legal or operational changes. The "
         "effective "
         "date shown above will be changed when a new version applies. Continuing to use Brelt after an "
         "update "
         "means you accept the revised terms."},
        {"Governing law and contact",
         "These terms are governed by the laws of England and Wales, and the courts of England and Wales "
         "have "
         "jurisdiction, subject to any mandatory rights that apply where you live. Send questions about "
         "these "
         "terms, privacy or security through the official Brelt support channel provided with your account."},
    };
    return articles;
}

}  // namespace settingsrules
