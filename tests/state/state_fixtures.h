#pragma once

// Helpers shared by the state tests: the preference file of the test's application-data
// folder, and records small enough to read at a glance.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <boost/json.hpp>

#include "platform/atomic_file.h"
#include "platform/data_protection.h"
#include "records/models.h"
#include "support/temp_app_data.h"

namespace state_test {

inline QString prefsFolder() { return brelt::test::appDataDir() + "/data/Trusko/Pellivane"; }
inline QString prefsPath() { return prefsFolder() + "/workspace_preferences.json"; }

inline boost::json::object readPrefs() {
    QByteArray bytes;
    if (!readWholeFile(prefsPath(), bytes)) return {};
    return boost::json::parse(bytes.toStdString()).as_object();
}

inline void writePrefs(const boost::json::object& prefs) {
    QDir().mkpath(prefsFolder());
    QFile file(prefsPath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QByteArray::fromStdString(boost::json::serialize(prefs)));
}

// The snapshot stored in the preference file, unprotected.
inline boost::json::object storedSnapshot() {
    const auto prefs = readPrefs();
    const auto& stored = prefs.at("pellivane.state").as_string();
    const QByteArray plain = DataProtection(prefsFolder() + "/workspace_preferences.key")
                                 .unprotect(QByteArray(stored.data(), qsizetype(stored.size())));
    return boost::json::parse(plain.toStdString()).as_object();
}

// A written snapshot's text without the stamp of its write (random, and no key of the state).
inline std::string withoutWriteStamp(std::string text) {
    const std::string member = ",\"workspaceWriteStamp\":\"";
    const std::size_t at = text.rfind(member);
    if (at == std::string::npos) return text;
    const std::size_t end = text.find('"', at + member.size());
    if (end != std::string::npos) text.erase(at, end + 1 - at);
    return text;
}

// A preference file whose snapshot is the given JSON text, stored in the clear as older
// versions did.
inline void writePlainSnapshot(const std::string& snapshotText) {
    boost::json::object prefs;
    prefs["pellivane.state"] = snapshotText;
    writePrefs(prefs);
}

inline JobItem job(const QString& id, const QString& title) {
    JobItem j;
    j.id = id;
    j.title = title;
    j.status = QStringLiteral("open");
    j.createdAt = RecordTime::fromUtc(2026, 3, 1, 9, 30);
    return j;
}

inline TeamMessage message(const QString& id, const QString& body) {
    TeamMessage m;
    m.id = id;
    m.sender = QStringLiteral("Ana");
    m.body = body;
    m.sentAt = RecordTime::fromUtc(2026, 3, 1, 10, 0);
    return m;
}

inline AssistantChatMessage chat(const QString& id, const QString& role, const QString& body) {
    AssistantChatMessage m;
    m.id = id;
    m.role = role;
    m.body = body;
    m.sentAt = RecordTime::fromUtc(2026, 3, 1, 11, 0);
    return m;
}

inline QStringList filesUnder(const QString& root) {
    QStringList found;
    QDir dir(root);
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (info.isDir())
            found << filesUnder(info.absoluteFilePath());
        else
            found << info.absoluteFilePath();
    }
    return found;
}

}  // namespace state_test
