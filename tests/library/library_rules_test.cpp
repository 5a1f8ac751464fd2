/*
 * Checks the label and file-name rules of the Library as plain functions, comparing their exact
 * results with tables of inputs and expected text. The cases sit on the edges of each rule: the
 * last second before a unit changes, names without an extension, characters that take two UTF-16
 * units, names exactly at the length limit. The tests share no state and can run in any order; one
 * of them writes a real file, because its answer depends on permissions as well as on the name.
 * Names with non-ASCII characters in the tables go through fromUtf8 so that they reach the rules
 * intact.
 */
#include "library/library_file_rules.h"
#include "library/reference_workspace_screens.h"

#include "records/errors.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
namespace ws = workspacescreens;

// Sets the name and content type and leaves the other fields at their defaults, so a label under
// test can come from nothing else. A test that needs a folder sets the kind itself.
LibraryItem file(const QString& name, const QString& contentType = {}) {
    LibraryItem item;
    item.name = name;
    item.contentType = contentType;
    return item;
}

// Units are cut down, never rounded up: 47h 59min is still "1 day ago" and becomes 2 days at
// exactly 48h. Days are the largest unit, so 400 days do not turn into months or years.
TEST(WorkspaceScreenLabels, RelativeDatesCountWholeUnits) {
    const RecordTime now = RecordTime::fromLocal(2026, 3, 10, 12, 0);
    const struct {
        std::chrono::microseconds ago;
        const char* label;
    } cases[] = {
        {59s, "Just now"},     {-1h, "Just now"},
        {60s, "1 minute ago"}, {59min + 59s, "59 minutes ago"},
        {60min, "1 hour ago"}, {23h + 59min, "23 hours ago"},
        {24h, "1 day ago"},    {47h + 59min, "1 day ago"},
        {48h, "2 days ago"},   {400 * 24h, "400 days ago"},
    };
    // Subtracting a negative age gives a time in the future: -1h means now + 1h, and that reads
    // "Just now" instead of a negative count.
    for (const auto& c : cases)
        EXPECT_EQ(ws::relativeDate(now - c.ago, now), QString::fromUtf8(c.label)) << c.ago.count();
}

TEST(WorkspaceScreenLabels, DateTimesSizesAndInitials) {
    // The day has no leading zero, while hours and minutes have two digits. The UTC cases expect
    // the same clock fields they were built from, so the label must not shift them into the local
    // zone.
    EXPECT_EQ(ws::dateTimeLabel(RecordTime::fromLocal(2025, 3, 5, 9, 7)), "5 Mar 2025, 09:07");
    EXPECT_EQ(ws::dateTimeLabel(RecordTime::fromUtc(2026, 1, 1)), "1 Jan 2026, 00:00");
    EXPECT_EQ(ws::dateTimeLabel(RecordTime::fromUtc(2025, 12, 31, 23, 5)), "31 Dec 2025, 23:05");

    // The unit is chosen from the raw byte count, before rounding: 1,048,575 is under 1024 × 1024,
    // so it stays in KB and 1023.999 prints as "1024.0 KB". 1280 / 1024 is 1.25 and must round up
    // to 1.3. Negative sizes stay in bytes.
    const struct {
        qint64 bytes;
        const char* label;
    } sizes[] = {{0, "0 B"},
                 {-5, "-5 B"},
                 {1023, "1023 B"},
                 {1024, "1.0 KB"},
                 {1536, "1.5 KB"},
                 {1280, "1.3 KB"},
                 {1'048'575, "1024.0 KB"},
                 {1'048'576, "1.0 MB"},
                 {5'242'880, "5.0 MB"},
                 {1'572'864, "1.5 MB"}};
    for (const auto& c : sizes) EXPECT_EQ(ws::fileSize(c.bytes), QString::fromUtf8(c.label)) << c.bytes;

    // The first two words count and later ones are dropped; runs of spaces and tabs act as one
    // gap. A blank name falls back to "B". The letter 𝒜 takes two UTF-16 units, so taking a single
    // QChar would leave half a character.
    const struct {
        const char* name;
        const char* initials;
    } names[] = {
        {"  ", "B"},        {"", "B"}, {"ada", "A"}, {"Ada Mary Lovelace", "AM"}, {" jo \t  smith ", "JS"},
        {"𝒜lice bob", "𝒜B"}};
    for (const auto& c : names)
        EXPECT_EQ(ws::initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials));
}

TEST(WorkspaceScreenLabels, TypesIconsColoursAndFolderSubtitles) {
    // The text after the last dot decides, in either case, so "Report.final.PDF" is a PDF. A
    // leading dot counts too: ".profile" gives "PROFILE file". Without an extension the content
    // type "Folder" still makes a folder, but "text/plain" adds nothing and the label is "File".
    LibraryItem folder = file("Fire");
    folder.kind = "folder";
    const struct {
        LibraryItem item;
        const char* label;
    } types[] = {
        {folder, "Folder"},
        {file("Report.final.PDF"), "PDF document"},
        {file("photo.webp"), "WEBP image"},
        {file("scan.gif"), "GIF image"},
        {file("plan.docx"), "Word document"},
        {file("costs.csv"), "Spreadsheet"},
        {file("notes", "text/plain"), "File"},
        {file("notes", "Folder"), "Folder"},
        {file("archive.", ""), "File"},
        {file(".profile"), "PROFILE file"},
        {file("bundle.zip"), "ZIP file"},
    };
    for (const auto& c : types) EXPECT_EQ(ws::typeLabel(c.item), QString::fromUtf8(c.label)) << c.label;

    // An arbitrary colour, unlike the red, which shows that the caller's own colour comes back for
    // names that are not PDFs.
    const QColor primary(0x12, 0x34, 0x56);
    const struct {
        const char* name;
        const char* icon;
        bool red;
    } icons[] = {
        {"SCAN.PDF", "pdf", true},    {"photo.jpeg", "image", false}, {"photo.jpg", "image", false},
        {"anim.GIF", "image", false}, {"data.xlsx", "table", false},  {"readme.md", "document", false},
        {"pdf", "file", false},       {"a.png\n", "file", false},     {"old.bmp", "file", false},
    };
    // A bare "pdf" has no dot and so no extension. "a.png\n" guards the end of the match: in many
    // pattern syntaxes "$" also matches before a final newline, which would make this an image.
    for (const auto& c : icons) {
        EXPECT_EQ(ws::fileIcon(QString::fromUtf8(c.name)), QString::fromUtf8(c.icon)) << c.name;
        EXPECT_EQ(ws::fileColour(QString::fromUtf8(c.name), primary),
                  c.red ? QColor(0xD4, 0x43, 0x43) : primary);
    }

    // Words are found anywhere in the name and in any case. Their order of testing matters: "Risk
    // and fire" contains both words, and fire wins although risk comes first in the name.
    EXPECT_EQ(ws::folderDescription("Fire safety"), "Guidance, records and supporting documents");
    EXPECT_EQ(ws::folderDescription("Risk and fire"), "Guidance, records and supporting documents");
    EXPECT_EQ(ws::folderDescription("RISK"), "Assessments, evidence and review records");
    EXPECT_EQ(ws::folderDescription("Staff training"), "Learning documents and supporting material");
    EXPECT_EQ(ws::folderDescription(""), "Documents and supporting files");
}

TEST(WorkspaceScreenLabels, FriendlyErrorsShowTheSentenceAlone) {
    // The path given to the exception must not appear in the sentence shown to the user.
    EXPECT_EQ(ws::friendlyError(FileSystemError("That Library file is unavailable.", "/x")),
              "That Library file is unavailable.");
    EXPECT_EQ(ws::friendlyError(FormatError("Use between 2 and 80 characters for your display name.")),
              "Use between 2 and 80 characters for your display name.");
    // Not even the storage gate's refusal keeps a kind word.
    EXPECT_EQ(ws::friendlyError(StateError("Local data is being reset. Please try again afterwards.")),
              "Local data is being reset. Please try again afterwards.");
    // A known exception name in front of the message is removed, but not just any text before a
    // colon: "Disk full: ENOSPC" below stays whole.
    EXPECT_EQ(ws::friendlyError(std::runtime_error("FileSystemException: Access is denied.")),
              "Access is denied.");
    EXPECT_EQ(ws::friendlyError(std::runtime_error("Disk full: ENOSPC")), "Disk full: ENOSPC");
    // The overload for a stored exception has to find the concrete type again and give the same
    // bare sentence.
    EXPECT_EQ(ws::friendlyError(std::make_exception_ptr(StateError("Busy."))), "Busy.");
}

TEST(LibraryFileRules, ContentTypesAndTagsFollowTheName) {
    EXPECT_EQ(libraryContentType("Fire door – risk assessment (rev 2).pdf"), "PDF");
    // One name can earn several tags, and the list is compared in order. "Door" alone is enough
    // for "Fire doors" but does not bring "Fire safety", as the next case shows.
    EXPECT_EQ(librarySuggestedTags("Fire door – risk assessment (rev 2).pdf"),
              (QStringList{"Fire safety", "Fire doors", "Risk assessment"}));
    EXPECT_EQ(librarySuggestedTags("Door GUIDANCE and Training"),
              (QStringList{"Fire doors", "Guidance", "Training"}));
    EXPECT_TRUE(librarySuggestedTags("photo.png").isEmpty());
    // For "notes.tar.gz" the last extension alone counts. One without a friendly name of its own
    // is shown in capitals, and a dot with nothing after it is treated as no extension.
    const struct {
        const char* name;
        const char* type;
    } cases[] = {{"README", "File"},        {"Report.DOCX", "Document"},  {"data.json", "JSON"},
                 {"notes.tar.gz", "GZ"},    {"sheet.XLS", "Spreadsheet"}, {"pic.webp", "Image"},
                 {"bundle.zip", "Archive"}, {"trailing.", "File"}};
    for (const auto& c : cases) EXPECT_EQ(libraryContentType(c.name), QString::fromUtf8(c.type)) << c.name;
}

TEST(LibraryFileRules, ManagedFileNamesAreSanitisedAndCutKeepingTheExtension) {
    // This id is 29 characters long, so with the underscore after it 30 of the 200 allowed are
    // already used.
    const QString id = "library-file-1767225600000000";
    EXPECT_EQ(managedLibraryFileName(id, "Fire door – risk assessment (rev 2).pdf"),
              id + "_Fire door _ risk assessment _rev 2_.pdf");
    // Replacement goes by UTF-16 unit: the colon gives one underscore and the emoji two, hence
    // three before ".txt". Dots are kept, so "../x" loses its slash and becomes one file name.
    EXPECT_EQ(sanitisedLibraryFileName("a/b\\c:😀.txt"), "a_b_c___.txt");
    EXPECT_EQ(sanitisedLibraryFileName("../x"), ".._x");

    const QString longName = QString(300, u'x') + ".docx";
    // The middle of the name gives way: 30 characters of prefix, 165 of x and the 5 of ".docx"
    // make 200. Cutting from the end alone would lose the extension.
    const QString cut = managedLibraryFileName(id, longName);
    EXPECT_EQ(cut.size(), 200);
    EXPECT_TRUE(cut.startsWith(id + "_xxx"));
    EXPECT_TRUE(cut.endsWith("x.docx"));
    // Exactly at the limit nothing is cut.
    const QString fits = QString(200 - id.size() - 1 - 4, u'y') + ".pdf";
    EXPECT_EQ(managedLibraryFileName(id, fits), id + "_" + fits);
    // An extension too long to keep is cut with the rest; a dot only in the id part is no extension.
    const QString longExtension = "a." + QString(250, u'z');
    EXPECT_EQ(managedLibraryFileName(id, longExtension), (id + "_" + longExtension).left(200));
    EXPECT_EQ(managedLibraryFileName(id, QString(250, u'n')).size(), 200);
}

// Here separators and control characters are removed, not replaced, and then leading dots go:
// "../../etc/passwd" becomes "....etcpasswd" and then "etcpasswd". Windows device names get an
// underscore in front, with or without an extension, even with a space before the dot or a
// superscript digit. "COM10" and "Console" merely begin like one. If nothing is left, the name is
// "Untitled".
TEST(LibraryFileRules, SuggestedCopyNamesAreSafeFileNames) {
    const struct {
        const char* name;
        const char* suggested;
    } cases[] = {
        {"Site plan.pdf", "Site plan.pdf"},
        {"../../etc/passwd", "etcpasswd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"a\tb\nc\x7F.txt", "abc.txt"},
        {".hidden", "hidden"},
        {"CON", "_CON"},
        {"con.txt", "_con.txt"},
        {"Lpt1 .log", "_Lpt1 .log"},
        {"COM¹.pdf", "_COM¹.pdf"},
        {"COM10.pdf", "COM10.pdf"},
        {"Console.pdf", "Console.pdf"},
        {"...", "Untitled"},
        {"/", "Untitled"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(suggestedCopyName(QString::fromUtf8(c.name)), QString::fromUtf8(c.suggested)) << c.name;
}

TEST(LibraryFileRules, NamesWithSeparatorsOrControlCharactersAreRefused) {
    // A name typed by the user is refused, not repaired, and a good name gives nullopt, not an
    // empty string.
    const QString refusal = "Use a name without /, \\ or control characters.";
    for (const char* bad : {"Site/A", "Site\\A", "Tab\there", "bell\a", "nul\x01"})
        EXPECT_EQ(libraryNameProblem(QString::fromUtf8(bad)), refusal) << bad;
    // U+0085 is a control character above the ASCII range, so a test for codes below 32 would miss
    // it.
    EXPECT_EQ(libraryNameProblem(QStringLiteral("C1\u0085")), refusal);
    for (const char* good : {"Site A", "Fire – doors (2026)", "Ünïcode ✓", "a.b"})
        EXPECT_EQ(libraryNameProblem(QString::fromUtf8(good)), std::nullopt) << good;
}

TEST(LibraryFileRules, ProgramsAndScriptsAskFirst) {
    // The answer depends on the system as well as the name: "tool.jar" asks on Windows and not
    // elsewhere. Windows drops dots and spaces at the end of a name, so "evil.exe. " must count as
    // "evil.exe".
    const struct {
        const char* name;
        bool windows;
        bool other;
    } cases[] = {
        {"setup.EXE", true, false},   {"run.bat", true, false},     {"x.ps1", true, false},
        {"tool.jar", true, false},    {"link.lnk", true, false},    {"page.hta", true, false},
        {"evil.exe. ", true, false},  {"app.desktop", false, true}, {"install.SH", false, true},
        {"report.pdf", false, false}, {"notes.txt", false, false},  {"exe", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(opensAsProgram(QString::fromUtf8(c.name), HostSystem::Windows), c.windows) << c.name;
        EXPECT_EQ(opensAsProgram(QString::fromUtf8(c.name), HostSystem::Other), c.other) << c.name;
    }

    // Elsewhere any file marked executable runs, whatever its name.
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    // The script line inside does not matter: the same path changes its answer once the owner's
    // execute permission is added below.
    EXPECT_FALSE(opensAsProgram(path, HostSystem::Other));
    ASSERT_TRUE(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    EXPECT_TRUE(opensAsProgram(path, HostSystem::Other));
    EXPECT_FALSE(opensAsProgram(dir.path(), HostSystem::Other));  // a folder is not run

    EXPECT_TRUE(programOpenQuestion("setup.exe").contains(u"“setup.exe”"));
}

}  // namespace
