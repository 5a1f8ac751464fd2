// The Assistant page's rules without a window: labels, the checks a picked file passes, the
// review card, the conversation directory, the Activity tab's items and the rendered replies.

#include <gtest/gtest.h>

#include "assistant/assistant_model_names.h"
#include "assistant/assistant_page_rules.h"

#include <QByteArray>
#include <QHash>

#include <boost/json.hpp>

using namespace assistant_page;
namespace json = boost::json;

namespace {

// Every label below is compared as an exact string. Most of these helpers return text they can't
// interpret unchanged, so the tables mix values that are rewritten with values that must come back
// as they went in.
TEST(AssistantPageLabels, SizesHistoryTimesReviewLabelsAndModelNames) {
    // The rows sit on the unit boundaries: 1023 bytes are still bytes and 1024 become 1 KB.
    // 1048575 is one byte short of a megabyte, so it rounds to 1024 KB, while megabytes carry one
    // decimal.
    for (const auto& [bytes, label] : std::initializer_list<std::pair<qint64, const char*>>{
             {0, "0 B"}, {1023, "1023 B"}, {1024, "1 KB"}, {1048575, "1024 KB"}, {6291456, "6.0 MB"}})
        EXPECT_EQ(attachmentSizeLabel(bytes), QString(label)) << bytes;

    const RecordTime now = RecordTime::fromLocal(2026, 3, 9, 18, 0);
    // Times on the day of "now" show a 12-hour clock without AM or PM, so 0:07 reads 12:07, and a
    // UTC time is turned into local time first. What counts is the calendar day, not the hours
    // passed: 8 March 23:59 is about 18 hours before "now" yet shows its date.
    for (const auto& [time, label] : std::initializer_list<std::pair<RecordTime, const char*>>{
             {RecordTime::fromLocal(2026, 3, 9, 0, 7), "12:07"},
             {RecordTime::fromLocal(2026, 3, 9, 9, 5), "9:05"},
             {RecordTime::fromLocal(2026, 3, 9, 12, 30), "12:30"},
             {RecordTime::fromLocal(2026, 3, 9, 15, 45), "3:45"},
             {RecordTime::fromLocal(2026, 3, 9, 15, 45).toUtc(), "3:45"},
             {RecordTime::fromLocal(2025, 3, 5, 15, 45), "5 Mar"},
             {RecordTime::fromLocal(2026, 3, 8, 23, 59), "8 Mar"}})
        EXPECT_EQ(assistantHistoryTime(time, now), QString(label));

    // A camel-case key is split at its capital, which stays ("Due Date"), while an underscore
    // becomes a space and the next word stays lower case ("Start minutes"). An empty key gives an
    // empty label.
    for (const auto& [key, label] : std::initializer_list<std::pair<const char*, const char*>>{
             {"dueDate", "Due Date"}, {"start_minutes", "Start minutes"}, {"assignee", "Assignee"}, {"", ""}})
        EXPECT_EQ(assistantReviewLabel(key), QString(label));

    // A value that starts with a valid ISO date is spelled out and loses its time of day. Month 13
    // is no date, so that text is passed through as it is.
    EXPECT_EQ(assistantReviewValue("2025-11-02"), QString("2 November 2025"));
    EXPECT_EQ(assistantReviewValue("2025-03-05T14:00:00"), QString("5 March 2025"));
    EXPECT_EQ(assistantReviewValue("2025-13-45"), QString("2025-13-45"));
    EXPECT_EQ(assistantReviewValue("Site check"), QString("Site check"));

    // A known model id loses its trailing date part, both local names map to the same label, and
    // an unknown id is shown as it is.
    for (const auto& [id, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"gpt-5.6-velmo-2026-01", "GPT-5.6 Velmo"},
             {"gpt-5.6-kessa", "GPT-5.6 Kessa"},
             {"Trusko local", "Brelt local"},
             {"Pellivane local", "Brelt local"},
             {"other-model", "other-model"}})
        EXPECT_EQ(assistantModelDisplayName(id), QString(name));
}

TEST(AssistantPageLabels, TheReviewCardRanksItsFieldsAndDropsBlankOnes) {
    // The keys are given out of order so that the ranking shows: assignee, deadline and status
    // come first, and the unranked "extra" follows them. The kind and title go to the card itself,
    // the id is left out, and the blank notes and null team are dropped, which leaves four fields.
    const ReviewCard card = reviewCard(json::parse(R"({"kind":"job","id":"j1","title":"Ladder check",
        "status":"active","notes":"  ","extra":"kept","deadline":"2025-11-02","assignee":"Sam","team":null})")
                                           .as_object());
    EXPECT_EQ(card.kind, QString("job"));
    EXPECT_EQ(card.title, QString("Ladder check"));
    // This stops the test on a wrong count, since the lines after it index into the list.
    ASSERT_EQ(card.fields.size(), 4);
    EXPECT_EQ(card.fields[0].label, QString("Assignee"));
    EXPECT_EQ(card.fields[1].value, QString("2 November 2025"));
    EXPECT_EQ(card.fields[2].label, QString("Status"));
    EXPECT_EQ(card.fields[3].label, QString("Extra"));

    // With no kind or title the card falls back to fixed texts. An id and blank notes yield no
    // field at all.
    const ReviewCard bare = reviewCard(json::parse(R"({"notes":" ","id":"x"})").as_object());
    EXPECT_EQ(bare.title, QString("Brelt item"));
    EXPECT_EQ(bare.kind, QString("item"));
    EXPECT_TRUE(bare.fields.isEmpty());
}

// Both times get the same value, so a test that passes one date controls the grouping whichever of
// the two is read.
AssistantConversation conversation(const QString& id, const QString& title, const RecordTime& updated) {
    AssistantConversation c;
    c.id = id;
    c.title = title;
    c.updatedAt = updated;
    c.createdAt = updated;
    return c;
}

// Flattens a directory into "kind:text" strings so that a whole listing compares in one step. The
// id is used for headings too, where it holds the heading's text; the button alone is identified
// by its title, because that is what changes between "Show more" and "Show less".
QStringList linesOf(const Directory& d) {
    QStringList out;
    for (const DirectoryLine& line : d.lines)
        out << line.kind + u':' + (line.kind == u"more" ? line.title : line.id);
    return out;
}

TEST(AssistantDirectory, GroupsFilterSearchAndShowMore) {
    const RecordTime now = RecordTime::fromLocal(2026, 3, 9, 18, 0);
    QList<AssistantConversation> list = {
        conversation("t1", "Site Visit Plan", RecordTime::fromLocal(2026, 3, 9, 8)),
        conversation("y1", "Yesterday late", RecordTime::fromLocal(2026, 3, 8, 23, 59))};
    // The dates run from 9 February down to 5 February, so the list stays newest first. With
    // yesterday's conversation they make the six earlier ones.
    for (int i = 1; i <= 5; ++i)
        list << conversation(QStringLiteral("p%1").arg(i), QStringLiteral("Older %1").arg(i),
                             RecordTime::fromLocal(2026, 2, 10 - i));

    // Six earlier conversations: five shown and "Show more", then all and "Show less".
    Directory d = conversationDirectory(list, "", "all", false, now);
    EXPECT_EQ(linesOf(d), (QStringList{"label:Today", "conversation:t1", "label:Previous", "conversation:y1",
                                       "conversation:p1", "conversation:p2", "conversation:p3",
                                       "conversation:p4", "more:Show more"}));
    d = conversationDirectory(list, "", "all", true, now);
    // Two headings, seven conversations and the button make ten lines.
    EXPECT_EQ(d.lines.size(), 10);
    EXPECT_EQ(d.lines.last().title, QString("Show less"));

    // Five earlier ones need no button.
    list.removeLast();
    EXPECT_FALSE(linesOf(conversationDirectory(list, "", "all", false, now)).contains("more:Show more"));

    // Today hides yesterday 23:59 and leaves Previous empty; the search reads titles only.
    EXPECT_EQ(linesOf(conversationDirectory(list, "", "today", false, now)),
              (QStringList{"label:Today", "conversation:t1"}));
    // The search text is trimmed and its case ignored, so this finds "Site Visit Plan". Nothing
    // matches under Previous, and a group without conversations loses its heading as well.
    EXPECT_EQ(linesOf(conversationDirectory(list, "  VISIT ", "all", false, now)),
              (QStringList{"label:Today", "conversation:t1"}));
    const Directory none = conversationDirectory(list, "nothing like this", "all", false, now);
    EXPECT_TRUE(none.empty);
    EXPECT_TRUE(none.lines.isEmpty());
}

// Builds an assistant message from JSON text. Malformed JSON, or a review that is not an object,
// makes Boost.JSON throw and so fails the test. All messages get the same time, so their order can
// come from their place in the list alone.
AssistantChatMessage message(const QString& id, const char* reviewJson, const char* recordsJson,
                             const QString& title, const QString& detail) {
    AssistantChatMessage m;
    m.id = id;
    m.role = QStringLiteral("assistant");
    m.sentAt = RecordTime::fromLocal(2025, 3, 4, 14, 5);
    m.reviewData = json::parse(reviewJson).as_object();
    // The parsed value needs a name of its own: looping straight over the array of a temporary
    // would leave the loop reading freed memory.
    const json::value records = json::parse(recordsJson);
    for (const json::value& r : records.as_array()) m.activityRecords << r.as_object();
    m.confirmationTitle = title;
    m.confirmationDetail = detail;
    return m;
}

TEST(AssistantActivityItems, LatestFirstWithTheirRecordsOrDetail) {
    // Four messages give three items, because "plain" has neither records nor a confirmation
    // title. The others each cover one source of an item: explicit records, a review with an id,
    // and a bare detail text.
    const QList<AssistantChatMessage> messages = {
        message("plain", "{}", "[]", "", ""),
        message("records", "{}", R"([{"kind":"job","id":"j1","title":"Ladders","change":"Created"},
                                       {"kind":"schedule","id":"s1","change":"Deleted"}])",
                "", "ignored"),
        message("review", R"({"kind":"job","id":"j2","title":"Fire drill"})", "[]", "Job updated", "hidden"),
        message("detail", R"({"title":"No id"})", "[]", "Message sent", "Sent to Sam."),
    };
    const QList<CompletedItem> items = completedActivity(messages);
    ASSERT_EQ(items.size(), 3);
    // The last message comes first. Its review has no id, so it can't become a record and the
    // detail is shown instead.
    EXPECT_EQ(items[0].messageId, QString("detail"));
    EXPECT_EQ(items[0].detail, QString("Sent to Sam."));
    EXPECT_TRUE(items[0].records.isEmpty());
    EXPECT_EQ(items[0].when, QString("Tue 4 Mar · 2:05 PM"));

    // The review's object stands in as the one record, marked "Updated". Once an item has records
    // its detail is left empty, so "hidden" does not appear.
    ASSERT_EQ(items[1].records.size(), 1);
    EXPECT_EQ(items[1].records[0].subtitle, QString("Updated · job"));
    EXPECT_EQ(items[1].detail, QString());

    // Missing texts get defaults: "Workspace updated" for the item's title and "Record" for a
    // record without one. The change "Deleted" sets the record's deleted flag.
    EXPECT_EQ(items[2].title, QString("Workspace updated"));
    ASSERT_EQ(items[2].records.size(), 2);
    EXPECT_EQ(items[2].records[0].subtitle, QString("Created · job"));
    EXPECT_EQ(items[2].records[1].title, QString("Record"));
    EXPECT_TRUE(items[2].records[1].deleted);
}

TEST(AssistantAttachments, TheLimitsAndTheSentencesOfPickedFiles) {
    QHash<QString, qint64> sizes;
    // Stands in for the disk. It holds the sizes by reference, so entries added later in the test
    // are seen, and a path without an entry counts as unreadable rather than as an empty file.
    const FileReader read = [&sizes](const QString& path) -> std::optional<QByteArray> {
        if (!sizes.contains(path)) return std::nullopt;
        return QByteArray(sizes.value(path), 'x');
    };
    const auto names = [](const PreparedAttachments& p) {
        QStringList out;
        for (const PellivaneAiAttachment& a : p.attachments) out << a.name;
        return out;
    };

    // Seven acceptable files: the first five, and the sentence.
    QStringList seven;
    for (int i = 1; i <= 7; ++i) {
        seven << QStringLiteral("/p/f%1.png").arg(i);
        sizes.insert(seven.last(), 10);
    }
    PreparedAttachments p = prepareAttachments({}, seven, read);
    EXPECT_EQ(p.attachments.size(), 5);
    // Two files were left out, yet the sentence appears once.
    EXPECT_EQ(p.problems, QStringList{"Only the first 5 files were added."});
    EXPECT_EQ(p.attachments[0].mimeType, QString("image/png"));
    EXPECT_EQ(p.attachments[0].data, QString::fromLatin1(QByteArray(10, 'x').toBase64()));

    // Three more with three pending: two go in.
    const PreparedAttachments three = prepareAttachments({}, seven.mid(0, 3), read);
    // The result starts with the files already pending, so the limit of five counts both: three
    // pending and f4 and f5 fit, f6 does not.
    p = prepareAttachments(three.attachments, seven.mid(3, 3), read);
    EXPECT_EQ(names(p), (QStringList{"f1.png", "f2.png", "f3.png", "f4.png", "f5.png"}));
    EXPECT_EQ(p.problems, QStringList{"Only the first 5 files were added."});

    // 6 MB exactly passes, one byte more does not; the others still go on.
    sizes.insert("/a/exact.pdf", kMaxFileBytes);
    sizes.insert("/a/over.pdf", kMaxFileBytes + 1);
    sizes.insert("/a/notes.txt", 5);
    // The oversized file is put first to show that it is skipped and does not end the loop.
    p = prepareAttachments({}, {"/a/over.pdf", "/a/exact.pdf", "/a/notes.txt"}, read);
    EXPECT_EQ(names(p), (QStringList{"exact.pdf", "notes.txt"}));
    EXPECT_EQ(p.problems, QStringList{"over.pdf is over the 6 MB file limit."});

    // Two files of 5,000,000 bytes: the second ends the loop, later ones are not looked at.
    sizes.insert("/b/one.pdf", 5000000);
    sizes.insert("/b/two.pdf", 5000000);
    // Each file is under the 6 MB limit, but together they make 10,000,000 bytes, over the total
    // of 8 MB. The .exe would add a sentence of its own if it were reached.
    p = prepareAttachments({}, {"/b/one.pdf", "/b/two.pdf", "/b/unknown.exe"}, read);
    EXPECT_EQ(names(p), QStringList{"one.pdf"});
    EXPECT_EQ(p.problems, QStringList{"Attachments can total up to 8 MB per message."});

    // Unsupported types and unreadable files are named once each; a pending path adds nothing.
    sizes.insert("/c/README", 3);
    // The inner call makes notes.txt pending. The two README files share a name and so a sentence,
    // and as /d/README has no entry in the sizes, the type must be checked before the file is
    // read. The empty path has an empty name, hence the sentence that starts with a space.
    p = prepareAttachments(prepareAttachments({}, {"/a/notes.txt"}, read).attachments,
                           {"/c/README", "/d/README", "/a/notes.txt", "/missing/x.csv", ""}, read);
    EXPECT_EQ(names(p), QStringList{"notes.txt"});
    EXPECT_EQ(p.problems, (QStringList{"README is not a supported file type.", "x.csv could not be read.",
                                       " is not a supported file type."}));

    // The extension is matched whatever its case.
    EXPECT_EQ(mimeTypeForExtension(fileExtension("Report.DOCX")),
              QString("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
    EXPECT_EQ(pickableExtensions(true), (QStringList{"png", "jpg", "jpeg", "webp", "gif"}));
    EXPECT_EQ(pickableExtensions(false).size(), 16);
}

TEST(AssistantMarkdown, RepliesKeepTheirHtmlAsTextAndTheirImagesAsked) {
    const MarkdownColours colours{"#eeeeee", "#3355aa", "#cccccc"};
    const RenderedMarkdown table =
        renderAssistantMarkdown("| A | B |\n|---|---|\n| 1 | 2 |\nline one\nline two", false, colours);
    EXPECT_NE(table.html.indexOf("<table border=\"1\""), -1) << table.html.toStdString();
    EXPECT_NE(table.html.indexOf("<td>2</td>"), -1);

    // A single line break inside a paragraph is kept as a visible break, where plain Markdown
    // would join the lines.
    const RenderedMarkdown breaks = renderAssistantMarkdown("line one\nline two", false, colours);
    EXPECT_NE(breaks.html.indexOf("line one<br />"), -1) << breaks.html.toStdString();

    // Covers HTML as a block of its own and HTML inside a line. Both must come out escaped, so the
    // reader sees the tags as text.
    const RenderedMarkdown raw = renderAssistantMarkdown(
        "<script>alert(1)</script>\n\nHi <b>there</b> <img src=x onerror=y>", false, colours);
    EXPECT_EQ(raw.html.indexOf("<script"), -1) << raw.html.toStdString();
    EXPECT_EQ(raw.html.indexOf("<b>"), -1);
    EXPECT_NE(raw.html.indexOf("&lt;b&gt;there&lt;/b&gt;"), -1);

    // Of the three addresses the https one alone is offered for loading. None becomes an img tag;
    // the http image leaves its alt text behind, and the https image, which has no alt text, takes
    // its title "Floor" as label.
    const RenderedMarkdown images = renderAssistantMarkdown(
        "![plan](http://example.com/a.png) ![](https://example.com/b.png \"Floor\") ![](ftp://x/c.png)",
        false, colours);
    EXPECT_EQ(images.html.indexOf("<img"), -1) << images.html.toStdString();
    EXPECT_NE(images.html.indexOf("plan"), -1);
    ASSERT_EQ(images.images.size(), 1);
    EXPECT_EQ(images.images[0].url, QString("https://example.com/b.png"));
    EXPECT_EQ(images.images[0].label, QString("Floor"));
    EXPECT_EQ(images.images[0].fallback, QString("Image could not be loaded"));

    // An image inside another image's alt text goes with it, and so does HTML there.
    const RenderedMarkdown nested = renderAssistantMarkdown(
        "![outer ![inner](https://a.example/i.png) <b>x</b>](https://a.example/o.png)", false, colours);
    ASSERT_EQ(nested.images.size(), 1);
    EXPECT_EQ(nested.images[0].url, QString("https://a.example/o.png"));
    EXPECT_EQ(nested.html.indexOf("<b>"), -1) << nested.html.toStdString();

    // The script address must not survive anywhere in the output, while an https link keeps its
    // target.
    const RenderedMarkdown links =
        renderAssistantMarkdown("[x](javascript:alert(1)) [y](https://ok.example)", false, colours);
    EXPECT_EQ(links.html.indexOf("javascript:"), -1) << links.html.toStdString();
    EXPECT_NE(links.html.indexOf("href=\"https://ok.example\""), -1);
}

}  // namespace
