/*
 * Pins the short texts and icon choices the interface makes from plain values: dates, file sizes,
 * counts, file names and people's names. The inputs sit mostly at the edges where an answer
 * changes, such as midnight, a unit boundary or a count of one. The expected texts are fixed
 * English, so a change of wording or rounding shows up here.
 */
#include <gtest/gtest.h>

#include "shell/kit/label_helpers.h"

namespace {

// The time defaults to midnight, so checks that concern only the date can leave it out.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

TEST(LabelHelpers, TimesAndDates) {
    EXPECT_EQ(timeLabel(at(2026, 3, 3, 0, 0)), "00:00");
    EXPECT_EQ(timeLabel(at(2026, 3, 3, 9, 5)), "09:05");
    EXPECT_EQ(timeLabel(at(2026, 3, 3, 23, 59)), "23:59");
    EXPECT_EQ(dateLabel(at(2026, 3, 3)), "Tue 3 Mar");
    EXPECT_EQ(dateLabel(at(2026, 1, 1)), "Thu 1 Jan");
    EXPECT_EQ(dateLabel(at(2026, 12, 31)), "Thu 31 Dec");
    EXPECT_EQ(shortDay(at(2026, 3, 8)), "Sun");
    EXPECT_EQ(monthYearLabel(at(2026, 3, 31, 23, 59)), "March 2026");
}

TEST(LabelHelpers, SameDayIgnoresOnlyTheTime) {
    EXPECT_TRUE(sameDay(at(2026, 3, 3, 0, 0), at(2026, 3, 3, 23, 59)));
    // One minute apart but across midnight, so not the same day. The next line shows that the year
    // counts as well.
    EXPECT_FALSE(sameDay(at(2026, 3, 3, 23, 59), at(2026, 3, 4, 0, 0)));
    EXPECT_FALSE(sameDay(at(2025, 3, 3), at(2026, 3, 3)));
}

TEST(LabelHelpers, FileSizes) {
    // The unit is chosen from the byte count before rounding, so 1048575 stays in KB and reads
    // 1024.0 KB. 1048524 / 1024 is about 1023.949 and gives 1023.9, while one byte more is about
    // 1023.950 and gives 1024.0. Five times 1073741824 bytes still read in MB, as 5120.0.
    const std::pair<qint64, const char*> cases[] = {
        {-5, "-5 B"},           {0, "0 B"},          {1023, "1023 B"},       {1024, "1.0 KB"},
        {1280, "1.3 KB"},       {1536, "1.5 KB"},    {1048524, "1023.9 KB"}, {1048525, "1024.0 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {52428800, "50.0 MB"},  {5LL * 1073741824, "5120.0 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(fileSize(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(LabelHelpers, CountedNounsTakeTheirPluralOnlyAwayFromOne) {
    struct Case {
        qint64 count;
        const char *singular, *plural, *text;
    };
    // An empty plural means the singular with an s added. Only exactly 1 takes the singular, so 0
    // and -1 are plural, and large counts get no digit grouping.
    const Case cases[] = {
        {0, "job", "", "0 jobs"},
        {1, "job", "", "1 job"},
        {2, "job", "", "2 jobs"},
        {-1, "item", "", "-1 items"},
        {1, "person", "people", "1 person"},
        {3, "person", "people", "3 people"},
        {1, "saved block", "", "1 saved block"},
        {1000000, "section", "", "1000000 sections"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countLabel(c.count, QString::fromLatin1(c.singular), QString::fromLatin1(c.plural)),
                  QString::fromLatin1(c.text));
    Labels labels;
    EXPECT_EQ(labels.countLabel(1, "step"), "1 step");
}

TEST(LabelHelpers, FileIconsByEnding) {
    // Case is ignored and only the last ending counts, so x.pdf.txt is generic.
    const std::pair<const char*, FileIconKind> cases[] = {
        {"REPORT.PDF", FileIconKind::Pdf},       {"notes.doc", FileIconKind::Document},
        {"plan.docx", FileIconKind::Document},   {"site.jpeg", FileIconKind::Image},
        {"a.JPG", FileIconKind::Image},          {"b.png", FileIconKind::Image},
        {"sheet.xlsx", FileIconKind::Generic},   {"read.txt", FileIconKind::Generic},
        {"no-extension", FileIconKind::Generic}, {"x.pdf.txt", FileIconKind::Generic},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(fileIcon(QString::fromLatin1(name)), kind) << name;
}

TEST(LabelHelpers, Initials) {
    EXPECT_EQ(initialsOf("field safety office"), "FS");
    // Runs of spaces and tabs count as one break, and a third word adds no letter.
    EXPECT_EQ(initialsOf("  quality \t  lead  "), "QL");
    EXPECT_EQ(initialsOf("safety"), "S");
    EXPECT_EQ(initialsOf(""), "");
    EXPECT_EQ(initialsOf("   "), "");
    // A decomposed accent, a character outside the basic plane and a joined emoji each stay
    // whole.
    EXPECT_EQ(initialsOf(QString::fromUtf8("e\u0301mile zola")), QString::fromUtf8("E\u0301Z"));
    // Such a character takes two UTF-16 units, so taking a single QChar would cut it in half.
    EXPECT_EQ(initialsOf(QString::fromUtf8("\U0001D4D0nna bay")), QString::fromUtf8("\U0001D4D0B"));
    EXPECT_EQ(initialsOf(QString::fromUtf8("\U0001F469\u200D\U0001F527 crew")),
              QString::fromUtf8("\U0001F469\u200D\U0001F527C"));
}

}  // namespace
