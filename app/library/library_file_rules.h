#pragma once

// The rules that turn Library names into file names and decide how a file may be opened.
// Each lives here once: the Library operations, the Library screen and the team file tabs
// all call these.

#include <QString>
#include <QStringList>

#include <optional>

// "PDF", "Document", "Spreadsheet", "Image", "Archive", the extension upper-cased, or "File".
QString libraryContentType(const QString& name);
// Tags suggested by words in the name ("Fire safety", "Fire doors", "Risk assessment"...).
QStringList librarySuggestedTags(const QString& name);

// Every UTF-16 unit other than an ASCII letter or digit, ".", "_", " " or "-" becomes "_".
QString sanitisedLibraryFileName(const QString& name);
// The file name of a managed copy: the item id, "_" and the sanitised name, cut to 200
// characters keeping the extension.
QString managedLibraryFileName(const QString& id, const QString& name);
inline constexpr int kManagedFileNameLimit = 200;

// The name proposed for "Save a copy": the item's name without separators, control
// characters or leading dots, never a reserved device name.
QString suggestedCopyName(const QString& name);

// The refusal for a folder or item name that holds "/", "\" or a control character, or
// nothing when the name may be used. Takes the name as it will be stored (trimmed).
std::optional<QString> libraryNameProblem(const QString& name);

enum class HostSystem { Windows, Other };
HostSystem currentHostSystem();

// Whether opening the file with its default application would run it as a program or a
// script: on Windows by type, elsewhere also any file marked executable. Such a file is only
// opened after the user has answered `programOpenQuestion`.
bool opensAsProgram(const QString& path, HostSystem system = currentHostSystem());
// The question asked first, naming the file.
QString programOpenQuestion(const QString& name);
