/*
 * Builds, seals and reads back a second file holding the assistant's share of a snapshot. On the
 * way out, text() picks the assistant keys from pieces already encoded by SnapshotKeys, and
 * write() seals that text and replaces the file. On the way in, adoptInto() moves the stored keys
 * over the parsed snapshot, provided both carry the same stamp. holdsKey() filters both
 * directions, so a key missing from its list is neither stored nor adopted.
 */
#include "state/conversation_store.h"

#include "platform/atomic_file.h"
#include "platform/preference_file.h"
#include "records/errors.h"
#include "records/stored_json.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <boost/json.hpp>

#include <algorithm>
#include <array>

namespace json = boost::json;

namespace conversation_store {

namespace {

// Every key the assistant writes: a turn may change any of them.
constexpr std::array<std::string_view, 11> kKeys = {
    "assistantPreference",
    "assistantModelPreference",
    "assistantOfflineFallback",
    "assistantUploadNoticeDismissed",
    "assistant",
    "assistantConversations",
    "selectedAssistantConversationId",
    "assistantCorrections",
    "assistantContext",
    "assistantMemories",
    "assistantPendingAction",
};

}  // namespace

bool holdsKey(std::string_view key) { return std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end(); }

QString pathBeside(const QString& preferenceFile) {
    const QFileInfo file(preferenceFile);
    // Only the last suffix is replaced: "work.v2.json" gives "work.v2.conversations" in the same
    // folder.
    return file.absolutePath() + u'/' + file.completeBaseName() + QStringLiteral(".conversations");
}

std::string freshStamp() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    // Four 32-bit words make 32 hex digits, which the snapshot writer can put between quotes
    // without escaping.
    return QByteArray(reinterpret_cast<const char*>(words.data()), qsizetype(sizeof(words)))
        .toHex()
        .toStdString();
}

std::string text(const SnapshotPieces& pieces, const std::string& follows) {
    std::string out = "{\"follows\":" + json::serialize(json::string(follows)) + ",\"keys\":{";
    const auto table = snapshotKeyTable();
    // The reader keeps the last pack it unpacked, so neighbouring records of one pack unpack it
    // once. Its view lasts only until the next pack is unpacked, hence the immediate append below.
    RecordTextReader reader;
    bool first = true;
    for (std::size_t i = 0; i < pieces.heads.size() && i < table.size(); ++i) {
        // Heads stand in table order, so index i names the same key in both.
        if (!holdsKey(table[i].key)) continue;
        // Each head but the snapshot's first begins with the comma that parts it from the key
        // before.
        std::string_view head = pieces.heads[i];
        if (!head.empty() && head.front() == ',') head.remove_prefix(1);
        if (!first) out += ',';
        first = false;
        out += head;
        // A plain value is complete in its head; a list's head ends with the opening bracket, and
        // its records follow.
        if (!pieces.isList[i]) continue;
        const std::vector<RecordText>& texts = pieces.records[i];
        for (std::size_t r = 0; r < texts.size(); ++r) {
            if (r) out += ',';
            out += reader.text(texts[r]);
        }
        out += ']';
    }
    out += "}}";
    return out;
}

void write(const QString& path, const DataProtection& protection, const SnapshotPieces& pieces,
           const std::string& follows) {
    std::string buffer(DataProtection::kInPlaceHeadroom, '\0');
    buffer += text(pieces, follows);
    QByteArray sealed;
    try {
        sealed = protection.protectInPlace(std::move(buffer));
    } catch (const BreltError&) {
        // Nothing has been written yet, so a failed sealing leaves the previous store in place.
        throw FileSystemError(saveFailureMessage(), path);
    }
    writeFileAtomically(path, sealed, saveFailureMessage());
}

Found adoptInto(json::object& snapshot, const QString& path, const DataProtection& protection) {
    const json::value* stamp = snapshot.if_contains(kSnapshotStampKey);
    QByteArray stored;
    if (!readWholeFile(path, stored)) return Found::None;
    try {
        const QByteArray plain = protection.unprotect(stored);
        // Only a sealed store is ours: a plain one was put there by someone else.
        if (!DataProtection::isProtected(stored)) return Found::Unreadable;
        json::value parsed =
            stored_json::parse(std::string_view(plain.constData(), std::size_t(plain.size())));
        json::object* store = parsed.if_object();
        const json::value* follows = store ? store->if_contains("follows") : nullptr;
        json::value* keys = store ? store->if_contains("keys") : nullptr;
        if (!follows || !follows->is_string() || !keys || !keys->is_object()) return Found::Unreadable;
        // Compared before the loop below, whose insertions may move the member that `stamp` points
        // to. A snapshot without a stamp adopts nothing.
        if (!stamp || !stamp->is_string() || stamp->get_string() != follows->get_string()) return Found::None;
        // Keys the store lacks keep the snapshot's value.
        for (auto& member : keys->get_object())
            if (holdsKey(member.key())) snapshot[member.key()] = std::move(member.value());
        return Found::Adopted;
    } catch (const std::exception&) {
        return Found::Unreadable;
    }
}

}  // namespace conversation_store
