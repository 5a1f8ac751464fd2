#include <gtest/gtest.h>

#include "documents/word_export.h"
#include "inbox/inbox_page_labels.h"
#include "jobs/job_record_state.h"
#include "library/reference_workspace_screens.h"
#include "records/white_space.h"
#include "shell/dashboard/home_screen_state.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"
#include "teams/team_chat_rules.h"

namespace {

// No-break, ideographic, line separator, narrow no-break, ogham, en quad, and the ASCII ones.
const QString kOddSpaces = QString::fromUtf8("\u00A0\u3000\u2028\u202F\u1680\u2000\t\n");

TEST(WhiteSpace, EveryUnicodeWhiteSpaceSeparatesAndCollapses) {
    struct Case {
        QString text;
        QString collapsed;
        QStringList words;
    };
    const std::vector<Case> cases = {
        {QString(), QString(), {}},
        {kOddSpaces, QString(), {}},
        {"Ada" + kOddSpaces + "Lovelace", "Ada Lovelace", {"Ada", "Lovelace"}},
        {kOddSpaces + "Fire" + QChar(0x3000) + QChar(0x3000) + "door" + kOddSpaces,
         "Fire door",
         {"Fire", "door"}},
        {"one  two\r\nthree", "one two three", {"one", "two", "three"}},
        // A zero-width space is not white space: it joins, as it does on screen.
        {QString("a") + QChar(0x200B) + "b",
         QString("a") + QChar(0x200B) + "b",
         {QString("a") + QChar(0x200B) + "b"}},
        {QString::fromUtf8("\U0001F600\u00A0x"),
         QString::fromUtf8("\U0001F600 x"),
         {QString::fromUtf8("\U0001F600"), "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(collapseWhiteSpace(c.text), c.collapsed);
        EXPECT_EQ(whiteSpaceWords(c.text), c.words);
    }
}

// The places that show a name's words or a collapsed text read a no-break or ideographic
// space as the gap it looks like.
TEST(WhiteSpace, ShownNamesAndTextsSplitOnEveryWhiteSpace) {
    const QString name = QString("ada") + QChar(0x00A0) + "lovelace";
    const QString spaced = QString("Site") + QChar(0x3000) + QChar(0x3000) + "audit" + QChar(0x00A0);
    EXPECT_EQ(initialsOf(name), QString("AL"));
    EXPECT_EQ(workspacescreens::initials(name), QString("AL"));
    EXPECT_EQ(dashboardInitials(name), QString("AL"));
    EXPECT_EQ(dashboardGreeting(RecordTime::fromLocal(2026, 3, 2, 9), name), QString("Good morning, ada"));
    EXPECT_EQ(jobDocumentWordCount(spaced + "done"), 3);
    EXPECT_EQ(wordExportFileName(spaced), QString("Site audit.doc"));
    EXPECT_EQ(inboxCardSummary(spaced, 0), QString("Site audit"));
    TeamMessage message;
    message.sender = name;
    message.body = "hi";
    EXPECT_EQ(team_chat::previewLine(message), QString("ada: hi"));
}

}  // namespace
