/*
 * Derives labels, tags, stored names and copy names from an item's name, and judges from a path
 * whether opening the file would run it. A stored name has unsuitable characters replaced, a
 * proposed copy name has them dropped, and libraryNameProblem refuses a name without changing it.
 * Nothing is kept between calls, and the disk is consulted only by opensAsProgram, for the
 * executable check outside Windows.
 */
#include "library/library_file_rules.h"

#include <QFileInfo>

#include <algorithm>

namespace {

bool isCopyNameSeparator(QChar c) { return c == u'/' || c == u'\\'; }

bool isControl(QChar c) { return c.category() == QChar::Other_Control; }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 (also with the superscript digits Windows treats
// alike), whatever follows the first dot.
bool isReservedDeviceName(const QString& name) {
    // The stem ends at the first dot and then loses trailing spaces: "con .tar.gz" becomes "CON"
    // and is reserved, while "console.txt" is not, since the whole stem is compared.
    QString stem = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    while (stem.endsWith(u' ')) stem.chop(1);
    stem = stem.toUpper();
    if (stem == u"CON" || stem == u"PRN" || stem == u"AUX" || stem == u"NUL") return true;
    // The length test keeps stem[3] in range and makes COM10 an ordinary name; COM0 is one too, by
    // the digit test.
    if (stem.size() != 4 || !(stem.startsWith(u"COM") || stem.startsWith(u"LPT"))) return false;
    const char16_t digit = stem[3].unicode();
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

const char16_t* const kWindowsProgramTypes[] = {u"exe", u"com", u"bat", u"cmd", u"msi", u"scr", u"ps1",
                                                u"vbs", u"js",  u"jar", u"lnk", u"reg", u"hta"};
const char16_t* const kOtherProgramTypes[] = {u"desktop", u"sh"};

}  // namespace

QString libraryContentType(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (extension == u"pdf") return QStringLiteral("PDF");
    if (extension == u"doc" || extension == u"docx") return QStringLiteral("Document");
    if (extension == u"xls" || extension == u"xlsx" || extension == u"csv")
        return QStringLiteral("Spreadsheet");
    if (extension == u"png" || extension == u"jpg" || extension == u"jpeg" || extension == u"gif" ||
        extension == u"webp")
        return QStringLiteral("Image");
    if (extension == u"zip") return QStringLiteral("Archive");
    if (!extension.isEmpty()) return extension.toUpper();
    return QStringLiteral("File");
}

QStringList librarySuggestedTags(const QString& name) {
    // These are substring tests and do not exclude each other: "Fire door risk.pdf" collects three
    // tags, in the order below.
    const QString lower = name.toLower();
    QStringList tags;
    if (lower.contains(u"fire")) tags << QStringLiteral("Fire safety");
    if (lower.contains(u"door")) tags << QStringLiteral("Fire doors");
    if (lower.contains(u"risk")) tags << QStringLiteral("Risk assessment");
    if (lower.contains(u"guidance")) tags << QStringLiteral("Guidance");
    if (lower.contains(u"training")) tags << QStringLiteral("Training");
    return tags;
}

QString sanitisedLibraryFileName(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'.' || u == u'_' || u == u' ' || u == u'-';
        // One unit is replaced by one unit, so the length stays the same and the result is pure
        // ASCII, one byte a character in UTF-8. A character stored as a surrogate pair becomes two
        // underscores.
        if (!kept) c = u'_';
    }
    return out;
}

QString managedLibraryFileName(const QString& id, const QString& name) {
    const QString prefix = id + u'_';
    const QString whole = prefix + sanitisedLibraryFileName(name);
    if (whole.size() <= kManagedFileNameLimit) return whole;
    // File systems allow 255 bytes a name; the cut keeps what tells the type, unless the
    // extension alone would crowd out the id.
    const qsizetype dot = whole.lastIndexOf(u'.');
    // A dot inside the id does not start an extension, so a dot counts only from the end of the
    // prefix on.
    const QString extension = dot >= prefix.size() ? whole.mid(dot) : QString();
    // With a 37-character prefix and an ending of ".docx", 195 characters are kept and 5 added
    // back, 200 in all. An ending of 180 would leave 20, less than the prefix, so the plain cut is
    // used and the id survives.
    const qsizetype stem = kManagedFileNameLimit - extension.size();
    if (stem < prefix.size()) return whole.left(kManagedFileNameLimit);
    return whole.left(stem) + extension;
}

QString suggestedCopyName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        if (!isCopyNameSeparator(c) && !isControl(c)) out += c;
    // Dots are counted after the separators have gone, so "/../plan" is "..plan" by now and ends
    // as "plan".
    qsizetype dots = 0;
    while (dots < out.size() && out[dots] == u'.') ++dots;
    out.remove(0, dots);
    if (out.trimmed().isEmpty()) return QStringLiteral("Untitled");
    // The device check comes last because the steps before it can expose such a name: "..CON" has
    // become "CON" and leaves as "_CON".
    if (isReservedDeviceName(out)) out.prepend(u'_');
    return out;
}

std::optional<QString> libraryNameProblem(const QString& name) {
    if (std::any_of(name.begin(), name.end(),
                    [](QChar c) { return c == u'/' || c == u'\\' || isControl(c); }))
        return QStringLiteral("Use a name without /, \\ or control characters.");
    return std::nullopt;
}

HostSystem currentHostSystem() {
#ifdef Q_OS_WIN
    return HostSystem::Windows;
#else
    return HostSystem::Other;
#endif
}

bool opensAsProgram(const QString& path, HostSystem system) {
    const QFileInfo info(path);
    QString fileName = info.fileName();
    if (system == HostSystem::Windows) {
        // Windows drops trailing dots and spaces when it opens a path, so "run.exe. " is an
        // .exe.
        while (fileName.endsWith(u'.') || fileName.endsWith(u' ')) fileName.chop(1);
    }
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (system == HostSystem::Windows) {
        return std::any_of(std::begin(kWindowsProgramTypes), std::end(kWindowsProgramTypes),
                           [&](const char16_t* type) { return extension == QStringView(type); });
    }
    if (std::any_of(std::begin(kOtherProgramTypes), std::end(kOtherProgramTypes),
                    [&](const char16_t* type) { return extension == QStringView(type); }))
        return true;
    // Folders usually carry the executable mark too, so isFile() keeps them out.
    return info.isFile() && info.isExecutable();
}

QString programOpenQuestion(const QString& name) {
    return QStringLiteral(
               "“%1” can run as a program on this computer. Open it only if you trust where it came from.")
        .arg(name);
}
