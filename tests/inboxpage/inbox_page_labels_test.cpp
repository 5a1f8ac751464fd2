// The Inbox page's texts and layout breaks, as pure functions.

#include <gtest/gtest.h>

#include "inbox/inbox_page_labels.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Checks the wording and the layout break points of the Inbox page by calling its label functions
// directly, with no window, state or QML behind them. Moments are built from local calendar
// fields, and a fixed "now" is passed in wherever the age or the calendar day matters, so results
// do not depend on when the tests run. Expected strings are spelled out in full, so a changed
// word, separator or plural fails the line that holds it. The tests share nothing but the helper
// that builds a moment.
RecordTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return RecordTime::fromLocal(y, mo, d, h, mi, s);
}

TEST(InboxPageLabels, RelativeTimeStepsAndFallBackToTheDate) {
    const RecordTime now = at(2025, 3, 12, 15, 30);
    struct Case {
        std::optional<RecordTime> time;
        const char* expected;
    };
    // The rows sit on either side of each step. Units are whole and rounded down: 90 minutes is
    // "1h ago", and seven days less one second is still "6d ago". At exactly seven days the label
    // turns into the date, so 12 March gives 5 March.
    const Case cases[] = {
        {std::nullopt, "Date not provided"},
        {now - 59s, "Just now"},
        {now - 60s, "1m ago"},
        {now - 59min - 59s, "59m ago"},
        {now - 90min, "1h ago"},
        {now - 23h - 59min, "23h ago"},
        {now - 24h, "1d ago"},
        {now - (7 * 24h - 1s), "6d ago"},
        {now - 7 * 24h, "5 Mar 2025"},
        {now - 8 * 24h, "4 Mar 2025"},
        // A time ahead of the clock shows its date rather than a negative age.
        {now + 5min, "12 Mar 2025"},
    };
    for (const Case& c : cases) EXPECT_EQ(inboxRelativeTime(c.time, now), QString::fromUtf8(c.expected));
}

TEST(InboxPageLabels, FullDateAndTheCardTimeOnCalendarDays) {
    // The day has no leading zero, while hour and minute have two digits: 9:05 on the 5th is "5
    // Mar" and "09:05".
    EXPECT_EQ(inboxFullDate(at(2025, 3, 5, 9, 5)), QStringLiteral("5 Mar 2025 · 09:05"));
    // Passing false drops the time together with its separator.
    EXPECT_EQ(inboxFullDate(at(2025, 3, 5, 9, 5), false), QStringLiteral("5 Mar 2025"));
    // Each of the formatters has its own text for a missing time, so the three wordings must not
    // be merged.
    EXPECT_EQ(inboxFullDate(std::nullopt), QStringLiteral("Not provided"));
    EXPECT_EQ(inboxFullTimestamp(std::nullopt), QStringLiteral("Date not provided"));
    // The numeric form puts the day before the month: 5 March is 5/3.
    EXPECT_EQ(inboxMessageTime(at(2025, 3, 5, 9, 5)), QStringLiteral("5/3/2025 · 09:05"));
    EXPECT_EQ(inboxMessageTime(std::nullopt), QStringLiteral("Date not available"));

    // With now at 08:00, the entry from 23:59 is only eight hours and one minute old and still
    // reads "Yesterday". The calendar day decides, not a span of 24 hours.
    const RecordTime now = at(2025, 3, 12, 8, 0);
    EXPECT_EQ(formatInboxCardTimestamp(at(2025, 3, 12, 0, 1), now), QStringLiteral("00:01"));
    EXPECT_EQ(formatInboxCardTimestamp(at(2025, 3, 11, 23, 59), now), QStringLiteral("Yesterday"));
    EXPECT_EQ(formatInboxCardTimestamp(at(2025, 3, 10, 12, 0), now), QStringLiteral("10 Mar"));
    // The year appears only when it differs from that of now; the 10 March entry above goes
    // without it.
    EXPECT_EQ(formatInboxCardTimestamp(at(2024, 3, 5, 12, 0), now), QStringLiteral("5 Mar 2024"));
    EXPECT_EQ(formatInboxCardTimestamp(std::nullopt, now), QStringLiteral("No date"));
    // The day before New Year's Day is in the previous year and still "Yesterday".
    EXPECT_EQ(formatInboxCardTimestamp(at(2024, 12, 31, 18, 0), at(2025, 1, 1, 9, 0)),
              QStringLiteral("Yesterday"));
    // 2025 is not a leap year, so 28 February is the day before 1 March.
    EXPECT_EQ(formatInboxCardTimestamp(at(2025, 2, 28, 18, 0), at(2025, 3, 1, 9, 0)),
              QStringLiteral("Yesterday"));
}

TEST(InboxPageLabels, CardLinesFollowTheEntry) {
    // With the fifth argument true the name "Ana" is left out, and the count becomes the last part
    // of the line.
    EXPECT_EQ(inboxCardContext("Direct message", "Ana", "Private conversation", false, true, 2),
              QStringLiteral("Direct message · Private conversation · 2 new messages"));
    EXPECT_EQ(inboxCardContext("Direct message", "Ana", "Private conversation", false, true, 1),
              QStringLiteral("Direct message · Private conversation · 1 new message"));
    // An empty context and a zero count vanish along with their separators, leaving no dangling
    // dot.
    EXPECT_EQ(inboxCardContext("Direct message", "Ana", "", false, true, 0),
              QStringLiteral("Direct message"));
    // With the fourth argument true only the first text remains, although a name and a context are
    // given.
    EXPECT_EQ(inboxCardContext("Getting started", "Brelt", "Welcome", true, false, 0),
              QStringLiteral("Getting started"));
    EXPECT_EQ(inboxCardContext("Team join request", "Ana", "North yard", false, false, 0),
              QStringLiteral("Team join request · Ana · North yard"));
    // A name made of spaces counts as missing, just like an empty one.
    EXPECT_EQ(inboxCardContext("Contact request", "   ", "", false, false, 0),
              QStringLiteral("Contact request"));

    // Runs of white space, line breaks included, become one space, and the ends are trimmed.
    EXPECT_EQ(inboxCardSummary(QStringLiteral("  two\n\nlines\t here "), 0),
              QStringLiteral("two lines here"));
    // Without a body the number of links chooses the fallback text; a body of white space alone
    // counts as no body.
    EXPECT_EQ(inboxCardSummary(QString(), 2), QStringLiteral("Shared links attached."));
    EXPECT_EQ(inboxCardSummary(QStringLiteral(" \n "), 0), QStringLiteral("No additional message."));
    EXPECT_EQ(inboxLinksLine(1), QStringLiteral("1 shared link"));
    EXPECT_EQ(inboxLinksLine(2), QStringLiteral("2 shared links"));

    // Only the first two words give initials, so "crew" adds nothing.
    EXPECT_EQ(inboxInitials(QStringLiteral("north yard crew")), QStringLiteral("NY"));
    // Blank and empty names fall back to the letter S, both here and on the badge.
    EXPECT_EQ(inboxInitials(QStringLiteral("   ")), QStringLiteral("S"));
    EXPECT_EQ(inboxBadgeLetter(QStringLiteral(" ana")), QStringLiteral("A"));
    EXPECT_EQ(inboxBadgeLetter(QString()), QStringLiteral("S"));
    // A letter with a combining accent is one character on the badge.
    EXPECT_EQ(inboxBadgeLetter(QString::fromUtf8("e\u0301lodie")), QString::fromUtf8("E\u0301"));
    EXPECT_EQ(inboxMessageCount(1), QStringLiteral("1 message"));
    // Zero takes the plural; only 1 has the singular form.
    EXPECT_EQ(inboxMessageCount(0), QStringLiteral("0 messages"));
}

TEST(InboxPageLabels, TheCardSummaryCollapsesEveryUnicodeWhiteSpace) {
    // These escapes are read back with fromUtf8, so the compiler must encode narrow strings as
    // UTF-8.
    const struct {
        const char* body;
        const char* summary;
    } cases[] = {
        {"no\u00a0\u00a0break", "no break"},
        {"\u3000ideographic\u3000\u3000space\u3000", "ideographic space"},
        {"thin\u2009\u202f\u205fmix\u2028line\u2029para", "thin mix line para"},
        {"next\u0085line\u1680ogham\u2000\u200aen", "next line ogham en"},
        {"\u00a0 \t\u3000", "No additional message."},
        // Not white space: a zero-width space and a word joiner stay.
        {"zero\u200bwidth\u2060joiner", "zero\u200bwidth\u2060joiner"},
    };
    // The body is streamed so that a failure tells which row of the table broke.
    for (const auto& c : cases)
        EXPECT_EQ(inboxCardSummary(QString::fromUtf8(c.body), 0), QString::fromUtf8(c.summary)) << c.body;
}

TEST(InboxPageLabels, AnswerSentences) {
    // The leading error type is removed up to its colon, along with the spaces after it, so only
    // the sentence meant for the user is left.
    EXPECT_EQ(inboxAnswerFailureText(QStringLiteral("Bad state: This request is already being processed.")),
              QStringLiteral("This request is already being processed."));
    EXPECT_EQ(inboxAnswerFailureText(QStringLiteral("HttpException:   Service unavailable.")),
              QStringLiteral("Service unavailable."));
    // Nothing remains once the prefix is gone, so a general sentence takes its place.
    EXPECT_EQ(inboxAnswerFailureText(QStringLiteral("StateError: ")),
              QStringLiteral("The request could not be processed. Please try again."));
    EXPECT_EQ(inboxAnswerFailureText(QStringLiteral("The network is down.")),
              QStringLiteral("The network is down."));

    EXPECT_EQ(inboxDeclineTitle(true), QStringLiteral("Decline this invitation?"));
    EXPECT_EQ(inboxDeclineTitle(false), QStringLiteral("Decline this request?"));
    EXPECT_EQ(inboxDeclineText(true, false, QStringLiteral("Site audit")),
              QString::fromUtf8("Decline “Site audit”?"));
    EXPECT_EQ(inboxDeclineText(false, false, QStringLiteral("Ana wants to connect")),
              QString::fromUtf8(
                  "Decline “Ana wants to connect”? The decision will be sent to the collaboration service."));
    // The second argument switches to the text about hiding on this device, which does not quote
    // the title passed in.
    EXPECT_EQ(inboxDeclineText(false, true, QStringLiteral("Join North yard")),
              QStringLiteral(
                  "This hides the invitation on this device. It does not revoke the invitation or notify the "
                  "sender, because the current service does not provide that action."));

    EXPECT_EQ(inboxAnswerNotice("teamInvitation", true, true), QStringLiteral("Team joined."));
    // The same kind gives another notice when the second argument, the answer, is false.
    EXPECT_EQ(inboxAnswerNotice("teamInvitation", false, true),
              QStringLiteral("Invitation hidden on this device."));
    EXPECT_EQ(inboxAnswerNotice("jobRequest", false, false), QStringLiteral("Request declined."));

    EXPECT_EQ(inboxInspectorNotice("accepted", false, "teamInvitation", "teams", true),
              QStringLiteral("Team joined. You can stay in Inbox or continue in Teams."));
    EXPECT_EQ(inboxInspectorNotice("accepted", true, "jobRequest", "jobs", false),
              QStringLiteral("You accepted this request. No further reply is needed."));
    EXPECT_EQ(inboxInspectorNotice("declined", false, "teamInvitation", "teams", true),
              QStringLiteral("Declined on this device. This does not revoke the original invitation."));
    EXPECT_EQ(inboxInspectorNotice("declined", false, "contactRequest", "contacts", false),
              QStringLiteral("Declined. No further reply is needed."));
    // For a pending request the notice names the buttons, so its "Accept job" has to match the
    // label on the card.
    EXPECT_EQ(inboxInspectorNotice("pending", true, "jobRequest", "jobs", false),
              QStringLiteral("Choose Accept job or Decline to respond. Your choice is shown here in Inbox."));
    EXPECT_EQ(
        inboxInspectorNotice("update", false, "activity", "updates", false),
        QStringLiteral(
            "This is an activity update. Reading it does not approve a request or change your workspace."));
}

TEST(InboxPageLabels, LayoutBreaksFollowTheTextScale) {
    // The break is 980 times the text scale, 1470 at 1.5. Each pair tests one pixel below it and
    // the break itself.
    EXPECT_FALSE(inboxPageWide(979, 1.0));
    EXPECT_TRUE(inboxPageWide(980, 1.0));
    EXPECT_FALSE(inboxPageWide(1469, 1.5));
    EXPECT_TRUE(inboxPageWide(1470, 1.5));
    EXPECT_DOUBLE_EQ(inboxPanelDefaultWidth(1.0), 310);
    // The panel grows more slowly than the text: 310 times 1.5 would be 465, not 390.
    EXPECT_DOUBLE_EQ(inboxPanelDefaultWidth(1.5), 390);
    // The same 700 pixels are compact at scale 1.2 but not at 1.0, so width alone does not decide.
    EXPECT_TRUE(inboxCardCompact(700, 1.2));
    EXPECT_FALSE(inboxCardCompact(700, 1.0));
    EXPECT_FALSE(inboxCardCompact(640, 1.0));
    EXPECT_DOUBLE_EQ(inboxCardTrailingWidth(true, 1.0), 136);
    // 136 times 1.2 is 163.2; the comparison allows for floating-point rounding.
    EXPECT_DOUBLE_EQ(inboxCardTrailingWidth(true, 1.2), 163.2);
    EXPECT_DOUBLE_EQ(inboxCardTrailingWidth(false, 1.0), 82);
}

}  // namespace
