// The Settings page's rules without a window: layouts by width and text scale, the rail's
// search, the profile's completeness, visibility summaries and checks, and the Data &
// Storage labels.

#include "settings/settings_rules.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace settingsrules;

namespace {

// The table puts a case on each side of a limit: 749 and 750 for the wide layout, 1049 and 1050
// for the wider rail. The remaining cases vary the text scale to show which limits move with it.
TEST(SettingsLayout, BreakpointsByWidthAndTextScale) {
    struct Case {
        double width, scale;
        bool wide;
        int rail;
        bool profileRail;
    };
    // The wide limit behaves as width divided by scale: 1500 at 2.0 gives 750 and is wide, 1499
    // gives 749.5 and is not. The rail width follows the plain width, so 1499 at 2.0 still has
    // 244. The profile rail gives way to large text: at 1150 it is beside the page up to 1.25 and
    // gone at 1.5.
    for (const Case& c : {Case{749, 1.0, false, 224, false}, Case{750, 1.0, true, 224, false},
                          Case{1049, 1.0, true, 224, false}, Case{1050, 1.0, true, 244, false},
                          Case{1150, 1.0, true, 244, true}, Case{1150, 1.25, true, 244, true},
                          Case{1150, 1.5, true, 244, false}, Case{1500, 2.0, true, 244, false},
                          Case{1499, 2.0, false, 244, false}}) {
        // Without the trace a failure would not say which row of the table it came from.
        SCOPED_TRACE(testing::Message() << c.width << " at " << c.scale);
        const SettingsLayout l = settingsLayout(c.width, c.scale);
        EXPECT_EQ(l.wide, c.wide);
        EXPECT_EQ(l.railWidth, c.rail);
        EXPECT_EQ(l.profileRailBeside, c.profileRail);
    }
}

// Each entry becomes "kind:label", then "+" when open, then "*" when selected, in that order. An
// open group holding the current section reads "group:Data & Storage+*", so one list comparison
// covers order, nesting and both flags.
QStringList lines(const QList<NavigationEntry>& entries) {
    QStringList out;
    for (const NavigationEntry& e : entries)
        out << e.kind + QLatin1Char(':') + e.label + (e.open ? QStringLiteral("+") : QString()) +
                   (e.selected ? QStringLiteral("*") : QString());
    return out;
}

TEST(SettingsRail, SearchFiltersRowsAndOpensGroupsWhoseSubSectionsMatch) {
    // Everything, under the four headings, both groups closed.
    EXPECT_EQ(lines(navigationEntries("", "profile", false, false, true)),
              (QStringList{"heading:ACCOUNT", "row:Profile & privacy*", "heading:PREFERENCES",
                           "row:Appearance", "row:Accessibility", "row:Notifications", "group:Assistant",
                           "heading:WORKSPACE", "row:Collaboration", "row:Security", "group:Data & Storage",
                           "heading:LEGAL", "row:Terms of Service"}));
    // A sub-section's label keeps its group, shown open with every sub-item.
    EXPECT_EQ(lines(navigationEntries("backup", "profile", false, false, true)),
              (QStringList{"heading:WORKSPACE", "group:Data & Storage+", "sub:Storage+",
                           "sub:Data Management+", "sub:Sync & Backup+"}));
    // The search ignores surrounding spaces and case. "PRIV" matches the row "Profile & privacy"
    // and the Assistant's sub-section "Privacy"; the latter brings its whole group along.
    // WORKSPACE and LEGAL have no match left, so their headings go too.
    EXPECT_EQ(lines(navigationEntries("  PRIV ", "profile", false, false, true)),
              (QStringList{"heading:ACCOUNT", "row:Profile & privacy*", "heading:PREFERENCES",
                           "group:Assistant+", "sub:Models+", "sub:Usage+", "sub:Privacy+"}));
    // With no match the list is not empty: it holds a single entry carrying the message, and no
    // headings.
    EXPECT_EQ(lines(navigationEntries("zzz", "profile", false, false, true)),
              (QStringList{"empty:No settings match your search."}));
    // A selected sub-section marks its group row selected.
    const QStringList selected = lines(navigationEntries("", "storage-sync-backup", false, true, true));
    EXPECT_TRUE(selected.contains("group:Data & Storage+*"));
    EXPECT_TRUE(selected.contains("sub:Sync & Backup+*"));
}

TEST(SettingsRail, SectionMenuListsTheSubSectionsInsteadOfTheirGroups) {
    QStringList labels;
    // The label is what the menu shows and the value is the section id it selects. Sub-sections
    // carry their group's name before the dot, since the menu has no headings to tell "Assistant ·
    // Privacy" from "Profile & privacy".
    for (const auto& [label, value] : sectionMenu(true)) labels << label + "=" + value;
    EXPECT_EQ(labels,
              (QStringList{"Profile & privacy=profile", "Appearance=appearance",
                           "Accessibility=accessibility", "Notifications=notifications",
                           "Assistant · Models=assistant-models", "Assistant · Usage=assistant-usage",
                           "Assistant · Privacy=assistant-privacy", "Collaboration=collaboration",
                           "Security=security", "Data & Storage · Storage=storage-files",
                           "Data & Storage · Data Management=storage-data-management",
                           "Data & Storage · Sync & Backup=storage-sync-backup", "Terms of Service=terms"}));
    // A group id names no page, so it cannot become the current section; only its sub-sections
    // can.
    EXPECT_FALSE(isSelectableSection("storage"));
    EXPECT_FALSE(isSelectableSection("assistant"));
    EXPECT_TRUE(isSelectableSection("storage-files"));
}

TEST(SettingsProfile, CompletenessCountsTheEightFilledValues) {
    AccountProfile p;
    // The name is emptied so that the count starts from a known 0%. Each of the eight values then
    // adds 12.5 points.
    p.name = "";
    EXPECT_EQ(completenessLabel(profileCompleteness(p)), "0%");
    p.displayName = "Ada";
    EXPECT_EQ(completenessLabel(profileCompleteness(p)), "13%");  // 12.5 rounds away from zero
    p.email = "ada@example.com";
    EXPECT_EQ(completenessLabel(profileCompleteness(p)), "25%");
    p.jobTitle = "Lead";
    p.company = "Northfield";
    p.phone = "  ";  // blank counts as empty
    // Four of eight are filled: display name, e-mail, job title and company. If the two spaces in
    // the phone counted, five would give 62.5 and the label would read 63%.
    EXPECT_EQ(completenessLabel(profileCompleteness(p)), "50%");
    p.phone = "0123 456 789";
    p.location = "Leeds";
    p.timeZone = "Europe/London";
    p.avatarPath = "/photos/ada.png";
    EXPECT_EQ(completenessLabel(profileCompleteness(p)), "100%");
}

// The accepted cases run from 7 digits up to 24 characters after an optional leading "+", with
// spaces, brackets and hyphens allowed between digits. A letter, or a "+" further in, is refused.
// An empty phone passes because the field is optional.
TEST(SettingsProfile, PhonePattern) {
    for (const auto& [phone, ok] : std::initializer_list<std::pair<const char*, bool>>{
             {"1234567", true},
             {"+44 (0)20 7946-0958", true},
             {"+123456789012345678901234", true},  // 24 after the "+"
             {"", true},                           // no phone at all
             {"123456", false},
             {"12345a7", false},
             {"12+34567", false},
             {"1234567890123456789012345", false}}) {
        SCOPED_TRACE(phone);
        // The name is valid in every case, so an error can only come from the phone.
        EXPECT_EQ(profileEditError("Ada Byrne", QString::fromLatin1(phone)).isEmpty(), ok);
    }
    EXPECT_EQ(profileEditError("Ada", "123"), "Enter a valid phone number.");
    EXPECT_EQ(profileEditError("A", ""), "Use between 2 and 80 characters for your display name.");
    // One character is just below the lower limit of 2, and 81 is just above the upper limit of
    // 80.
    EXPECT_EQ(profileEditError(QString(81, 'x'), ""),
              "Use between 2 and 80 characters for your display name.");
    EXPECT_EQ(profileEditError("  Al  ", ""), "");
}

TEST(SettingsProfile, VisibilitySummaryByAudience) {
    OrderedTextMap scopes = SettingsState::defaultContactVisibilityScopes();
    EXPECT_EQ(visibilitySummary(scopes, "contacts"), "Name, job title and company · Email · Location");
    EXPECT_EQ(visibilitySummary(scopes, "sharedTeams"),
              "Local time · Online status · Shared Jobs · Activity");
    // The loop variable is a reference, so this changes the test's own map in place. Professional
    // details keep their scope, which leaves contacts with one item and shared teams with none;
    // the latter then gets the fallback sentence.
    for (auto& [key, scope] : scopes)
        if (key != "professionalDetails") scope = "nobody";
    EXPECT_EQ(visibilitySummary(scopes, "sharedTeams"), "No optional details shared");
    EXPECT_EQ(visibilitySummary(scopes, "contacts"), "Name, job title and company");
    // A detail without a scope is listed under neither audience.
    EXPECT_EQ(visibilitySummary({{"email", "sharedTeams"}}, "contacts"), "No optional details shared");
    EXPECT_EQ(visibilitySummary({{"email", "sharedTeams"}}, "sharedTeams"), "Email");
}

TEST(SettingsProfile, FlagsFollowTheScopes) {
    const ContactVisibility fresh =
        SettingsState::visibilityFromScopes(SettingsState::defaultContactVisibilityScopes());
    EXPECT_FALSE(fresh.phone);  // a new profile shares no phone number
    EXPECT_TRUE(fresh.email);
    EXPECT_TRUE(fresh.sharedTeams);  // no scope of its own
    // Explicit scopes win over the defaults here. Note the contrast with the summaries: a missing
    // location counts as shared with contacts in these flags, while a detail missing from the map
    // appears in no summary.
    const ContactVisibility some = SettingsState::visibilityFromScopes(
        {{"phone", "contacts"}, {"email", "nobody"}, {"sharedTeams", "nobody"}});
    EXPECT_TRUE(some.phone);
    EXPECT_FALSE(some.email);
    EXPECT_FALSE(some.sharedTeams);
    EXPECT_TRUE(some.location);  // missing counts as "contacts"
}

// The unit is chosen from the exact byte count, before rounding. 1048575 is one byte short of a
// megabyte, so it stays in KB, where 1023.999 rounds to "1024.0 KB". Bytes have no decimals, KB
// and MB have one, and GB has two.
TEST(SettingsLabels, FormatStorageBytes) {
    for (const auto& [bytes, text] :
         std::initializer_list<std::pair<qint64, const char*>>{{0, "0 B"},
                                                               {1023, "1023 B"},
                                                               {1024, "1.0 KB"},
                                                               {1536, "1.5 KB"},
                                                               {1048575, "1024.0 KB"},
                                                               {1048576, "1.0 MB"},
                                                               {1073741823, "1024.0 MB"},
                                                               {1073741824, "1.00 GB"}})
        EXPECT_EQ(formatStorageBytes(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(SettingsLabels, RecoveryDatesInLocalTimeDayFirst) {
    // TZ belongs to the whole process, so its old value is kept and put back at the end; other
    // tests would otherwise run in Paris time.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "Europe/Paris");  // one hour ahead of UTC in winter
    // The C library caches the time zone, so it has to be told to read the variable again, both
    // here and after the value is restored.
    tzset();
    // Qt gives milliseconds and UtcMicros counts microseconds, hence the factor of 1000. The
    // moment is 23:30 UTC on 31 January, which in Paris is already 00:30 on 1 February, so the
    // day, the month and the hour all show the conversion.
    const UtcMicros created{std::chrono::microseconds(
        QDateTime(QDate(2025, 1, 31), QTime(23, 30), QTimeZone::utc()).toMSecsSinceEpoch() * 1000)};
    EXPECT_EQ(recoveryDate(created), "01/02/2025 00:30");
    // Thirty days after 31 January 2025 is 2 March, as February has 28 days. 23:30 UTC is again
    // 00:30 on the next day, still before summer time begins.
    EXPECT_EQ(recoveryDate(created + std::chrono::hours(24 * 30)), "03/03/2025 00:30");
    // An unset variable and an empty one both read as empty, and both end up unset. The checks
    // above use EXPECT, which does not leave the test, so this part runs even after a failure.
    if (before.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

TEST(SettingsLabels, PreferenceWordsAndTerms) {
    EXPECT_EQ(titleCase("midnight"), "Midnight");
    EXPECT_EQ(titleCase(""), "");
    EXPECT_EQ(defaultPrivacyLabel("private"), "Nobody");
    EXPECT_EQ(defaultPrivacyLabel("contacts"), "Contacts only");
    EXPECT_EQ(defaultPrivacyLabel("team"), "Shared teams");
    // This one is an ASSERT because the lines below read the first and the twelfth article, which
    // must exist.
    ASSERT_EQ(termsArticles().size(), 14);
    EXPECT_EQ(termsArticles().first().title, "Using Brelt");
    // Index 11 is the twelfth article. The curly quotes are written as escapes, so the comparison
    // does not depend on the encoding of this source.
    EXPECT_TRUE(termsArticles()[11].body.contains(u"\u201cas available\u201d"));
}

}  // namespace
