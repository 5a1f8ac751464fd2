/*
 * Turns a copy of the workspace into one JSON file. buildAccountDataExport gathers the records
 * into an object, and writeAccountDataExport redacts that object, has prettyJson turn it into text
 * and writes the text to disk. Redaction happens only in that last step, so the object from the
 * builder and any text made straight from it still hold the original values.
 */
#include "state/storage_export.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "state/storage_files.h"
#include "state/storage_repository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <boost/json.hpp>

#include <charconv>
#include <cmath>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

template <typename T>
boost::json::array records(const QList<T>& list) {
    boost::json::array out;
    for (const T& item : list) out.push_back(item.toJson());
    return out;
}

boost::json::array objects(const QList<boost::json::object>& list) {
    boost::json::array out;
    for (const auto& item : list) out.push_back(item);
    return out;
}

boost::json::array texts(const QStringList& list) {
    boost::json::array out;
    for (const QString& item : list) out.push_back(json_read::toJsonString(item));
    return out;
}

// Writes a double so that it still reads as a fraction: 2 becomes 2.0, 0.5 stays 0.5, and a form
// with an exponent is left alone. JSON has no infinity or NaN, so those become null.
void writeNumber(std::string& out, double number) {
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale. That text is well under 64 characters, so the result needs no error
    // check.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    out += text;
}

// Appends `value` at nesting level `depth`. The caller has already indented the place where it
// starts, so only inner lines and the closing bracket are indented here: at depth 1, members get
// four spaces and the closing brace two.
void writePretty(std::string& out, const boost::json::value& value, int depth) {
    const auto indent = [&](int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); };
    switch (value.kind()) {
        case boost::json::kind::object: {
            const auto& object = value.as_object();
            // An empty object stays on one line as {}, as an empty array does as [].
            if (object.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            bool first = true;
            for (const auto& [key, member] : object) {
                if (!first) out += ",\n";
                first = false;
                indent(depth + 1);
                // The key goes through the serializer as a string value, so quotes and control
                // characters in it are escaped.
                out += boost::json::serialize(boost::json::value(boost::json::string(key)));
                out += ": ";
                writePretty(out, member, depth + 1);
            }
            out += "\n";
            indent(depth);
            out += "}";
            return;
        }
        case boost::json::kind::array: {
            const auto& array = value.as_array();
            if (array.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            bool first = true;
            for (const auto& element : array) {
                if (!first) out += ",\n";
                first = false;
                indent(depth + 1);
                writePretty(out, element, depth + 1);
            }
            out += "\n";
            indent(depth);
            out += "]";
            return;
        }
        // Doubles take their own path because the library's serializer writes them with an
        // exponent, such as 1E0 for 1.
        case boost::json::kind::double_:
            writeNumber(out, value.as_double());
            return;
        // Strings, integers, booleans and null have no layout of their own, so the compact form
        // serves.
        default:
            out += boost::json::serialize(value);
            return;
    }
}

}  // namespace

// A JSON object keeps its keys in insertion order, so the order of the assignments below is the
// order in the file; moving a line moves its key.
boost::json::object buildAccountDataExport(const AccountDataExportSource& s, const QString& exportedAt) {
    boost::json::object preferences;
    preferences["theme"] = json_read::toJsonString(s.theme);
    preferences["accent"] = json_read::toJsonString(s.accent);
    preferences["compact"] = s.compact;
    preferences["reduceMotion"] = s.reduceMotion;
    preferences["highContrast"] = s.highContrast;
    preferences["textScale"] = static_cast<double>(s.textScale);
    preferences["weekStartsOn"] = json_read::toJsonString(s.weekStartsOn);
    preferences["defaultPrivacy"] = json_read::toJsonString(s.defaultPrivacy);
    preferences["contactVisibility"] = s.contactVisibility.toJson();
    // The pairs become members of one object, so if a detail occurs twice, the later audience
    // wins.
    boost::json::object scopes;
    for (const auto& [detail, audience] : s.contactVisibilityScopes)
        scopes[json_read::toJsonString(detail)] = json_read::toJsonString(audience);
    preferences["contactVisibilityScopes"] = std::move(scopes);

    // Keyed by thread, each with its messages as an array; a repeated thread keeps only its last
    // list.
    boost::json::object direct;
    for (const auto& [thread, messages] : s.directMessages)
        direct[json_read::toJsonString(thread)] = records(messages);

    boost::json::object out;
    out["exportedAt"] = json_read::toJsonString(exportedAt);
    out["profile"] = s.profile.toJson();
    out["preferences"] = std::move(preferences);
    out["sessions"] = records(s.sessions);
    out["jobs"] = records(s.jobs);
    out["templates"] = records(s.templates);
    out["teams"] = records(s.teams);
    out["libraryItems"] = records(s.libraryItems);
    out["contacts"] = records(s.contacts);
    out["directMessages"] = std::move(direct);
    out["assistantConversations"] = records(s.assistantConversations);
    out["assistantMessages"] = records(s.assistantMessages);
    out["assistantMemories"] = texts(s.assistantMemories);
    out["assistantCorrections"] = records(s.assistantCorrections);
    out["storageDownloads"] = objects(s.storageDownloads);
    out["inbox"] = objects(s.inbox);
    out["inboxRequestHistory"] = objects(s.inboxRequestHistory);
    out["inboxSeenIds"] = texts(s.inboxSeenIds);
    out["automations"] = objects(s.automations);
    out["automationRuns"] = objects(s.automationRuns);
    out["incomingContactRequests"] = objects(s.incomingContactRequests);
    out["incomingTeamRequests"] = objects(s.incomingTeamRequests);
    out["networkRequestOutbox"] = objects(s.networkRequestOutbox);
    return out;
}

QByteArray prettyJson(const boost::json::value& value) {
    std::string out;
    writePretty(out, value, 0);
    return QByteArray::fromStdString(out);
}

QString writeAccountDataExport(const QString& path, const boost::json::object& exportObject) {
    storage_files::makeFolders(QFileInfo(path).absolutePath());
    // Text is built in full before the file is opened, so an error while redacting or formatting
    // leaves an existing file untouched.
    const QByteArray text = prettyJson(redactVimraExportSecrets(exportObject));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileSystemError(QStringLiteral("The export could not be written: %1.").arg(file.errorString()),
                              path);
    // A failed write returns -1 and a partial one a smaller count; comparing sizes catches both.
    if (file.write(text) != text.size())
        throw FileSystemError(QStringLiteral("The export could not be written: %1.").arg(file.errorString()),
                              path);
    // Flush hands Qt's buffer to the system before fsync asks for it to reach the disk. Both need
    // the open handle, so they come before close.
    file.flush();
#if defined(Q_OS_UNIX)
    ::fsync(file.handle());
#endif
    file.close();
    return QFileInfo(path).absoluteFilePath();
}
