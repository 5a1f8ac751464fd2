#include "platform/preference_file.h"

#include "platform/atomic_file.h"
#include "records/errors.h"
#include "records/stored_json.h"
#include "state/background.h"
#include "state/serial_queue.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <boost/json.hpp>

#include <cstdint>
#include <cstring>
#include <utility>

namespace json = boost::json;

namespace {

json::string_view view(const QByteArray& utf8) {
    return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
}

// Whether any of the eight bytes of `w` is a control character, a quote or a backslash.
inline bool needsEscape(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t below20 = (w - ones * 0x20) & ~w & highs;
    return below20 | hasZero(w ^ (ones * '"')) | hasZero(w ^ (ones * '\\'));
}

// Whether a text can be written between quotes as it stands.
bool plainJsonText(const QByteArray& text) {
    const char* p = text.constData();
    const char* end = p + text.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (needsEscape(w)) return false;
    }
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '"' || c == '\\') return false;
    }
    return true;
}

// Appends `text` as a JSON string. Values can be megabytes long and rarely need escapes, so
// runs of plain characters are found eight bytes at a time and copied whole.
void appendJsonString(std::string& out, const QByteArray& text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    const char* p = text.constData();
    const char* end = p + text.size();
    const char* run = p;
    for (;;) {
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (needsEscape(w)) break;
            p += 8;
        }
        if (p == end) break;
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        out.append(run, static_cast<std::size_t>(p - run));
        run = p + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
        }
        ++p;
    }
    out.append(run, static_cast<std::size_t>(end - run));
    out += '"';
}

}  // namespace

QString saveFailureMessage() {
    return QStringLiteral(
        "Brelt could not save your workspace. Check that the disk has space and try again.");
}

// The one in-memory copy of a preference file, shared by every handle on it.
class PreferenceFileCopy : public std::enable_shared_from_this<PreferenceFileCopy> {
public:
    explicit PreferenceFileCopy(QString path)
        : path_(std::move(path)),
          writer_([this](const Unit&) { return rewrite(shared_from_this()); }, [](Unit&, const Unit&) {}) {}

    const QString& path() const { return path_; }

    static constexpr qsizetype kFreeAside = 4 * 1024 * 1024;

    // One stored value: text as UTF-8 bytes, or a boolean.
    using Stored = std::variant<QByteArray, bool>;
    struct Member {
        QByteArray key;
        Stored value;
    };

    std::vector<Member>& values() {
        load();
        return values_;
    }

    const Stored* find(const QString& key) {
        const QByteArray k = key.toUtf8();
        for (const Member& m : values())
            if (m.key == k) return &m.value;
        return nullptr;
    }

    void put(const QString& key, std::optional<Stored> value) {
        const QByteArray k = key.toUtf8();
        auto& all = values();
        const auto it = std::find_if(all.begin(), all.end(), [&](const Member& m) { return m.key == k; });
        if (!value) {
            if (it != all.end()) all.erase(it);
        } else if (it != all.end()) {
            Stored previous = std::exchange(it->value, std::move(*value));
            // Giving back the pages of a large value (the workspace snapshot) takes the kernel
            // long enough to be felt on the UI thread.
            if (const auto* bytes = std::get_if<QByteArray>(&previous); bytes && bytes->size() >= kFreeAside)
                QThreadPool::globalInstance()->start(
                    [dropped = std::move(previous)]() mutable { dropped = false; });
        } else {
            all.push_back({k, std::move(*value)});
        }
    }

    // The file's text in pieces: large values that need no escapes are handed on as they
    // are (shared, not copied). Works on a copy of the members (their bytes are shared), so
    // it may run on a worker thread.
    static QList<QByteArray> serializedPieces(const std::vector<Member>& members) {
        constexpr qsizetype kLarge = 64 * 1024;
        QList<QByteArray> pieces;
        std::string current = "{";
        bool first = true;
        for (const Member& m : members) {
            if (!first) current += ',';
            first = false;
            appendJsonString(current, m.key);
            current += ':';
            if (const auto* text = std::get_if<QByteArray>(&m.value)) {
                if (text->size() >= kLarge && plainJsonText(*text)) {
                    current += '"';
                    pieces.append(QByteArray(current.data(), qsizetype(current.size())));
                    pieces.append(*text);
                    current.clear();
                    current += '"';
                } else {
                    appendJsonString(current, *text);
                }
            } else {
                current += std::get<bool>(m.value) ? "true" : "false";
            }
        }
        current += '}';
        pieces.append(QByteArray(current.data(), qsizetype(current.size())));
        return pieces;
    }

    QCoro::Task<void> flush() { return writer_.request({}); }

    QString backupPath;
    bool backupFailed = false;
    int rewrites = 0;

private:
    struct Unit {};

    void load() {
        if (loaded_) return;
        loaded_ = true;
        removeAbandonedTemporaryFiles();
        QByteArray bytes;
        if (!readWholeFile(path_, bytes) || bytes.trimmed().isEmpty()) return;
        boost::system::error_code error;
        json::value parsed = stored_json::parse(std::string_view(view(bytes)), error);
        if (!error && parsed.is_object()) {
            // Only texts and booleans are ever stored; other values are left out.
            for (const auto& member : parsed.as_object()) {
                const QByteArray key(member.key().data(), qsizetype(member.key().size()));
                if (member.value().is_string())
                    values_.push_back({key, QByteArray(member.value().get_string().data(),
                                                       qsizetype(member.value().get_string().size()))});
                else if (member.value().is_bool())
                    values_.push_back({key, member.value().get_bool()});
            }
            return;
        }
        // The whole file is unreadable. Keep a copy before the first rewrite replaces it.
        unkeptBytes_ = bytes;
        backupFailed = !keepUnreadableCopy();
    }

    // Writes the copy of the unreadable file, if one is still owed; false when it cannot be
    // written (a full disk), in which case no rewrite may replace the file.
    bool keepUnreadableCopy() {
        if (unkeptBytes_.isNull()) return true;
        const QString path =
            timestampedPathBeside(path_, QStringLiteral("unreadable"), QStringLiteral(".json"));
        try {
            writeFileAtomically(path, unkeptBytes_, saveFailureMessage());
        } catch (const BreltError&) {
            return false;
        }
        backupPath = path;
        backupFailed = false;
        unkeptBytes_ = QByteArray();
        return true;
    }

    // A writer killed between creating its temporary file and renaming it leaves that file
    // behind; it is never read, so it is removed before this process writes.
    void removeAbandonedTemporaryFiles() {
        const QFileInfo info(path_);
        QDir folder(info.absolutePath());
        for (const QString& name :
             folder.entryList({info.fileName() + QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden))
            folder.remove(name);
    }

    // Holds the copy itself, so a rewrite finishes even when every handle is gone.
    static QCoro::Task<void> rewrite(std::shared_ptr<PreferenceFileCopy> self) {
        ++self->rewrites;
        // The unreadable file is the only copy of what it held: it stays until a copy is kept.
        if (!self->keepUnreadableCopy()) throw FileSystemError(saveFailureMessage(), self->path_);
        // The scan of a large value for characters to escape runs off the UI thread too.
        std::vector<Member> members = self->values();
        const QString path = self->path_;
        auto write = [members = std::move(members), path]() {
            writeFileAtomically(path, serializedPieces(members), saveFailureMessage());
        };
        // Named, not a temporary inside the co_await: the compiler mishandles temporaries
        // with destructors in co_await expressions.
        auto written = runInBackground(std::move(write));
        co_await written;
    }

    QString path_;
    bool loaded_ = false;
    QByteArray unkeptBytes_;
    std::vector<Member> values_;
    CoalescingRunner<Unit> writer_;
};

namespace {

std::shared_ptr<PreferenceFileCopy> openCopy(const QString& path) {
    static QHash<QString, std::weak_ptr<PreferenceFileCopy>> open;
    const QString key = QFileInfo(path).absoluteFilePath();
    if (auto existing = open.value(key).lock()) return existing;
    auto copy = std::make_shared<PreferenceFileCopy>(key);
    open.insert(key, copy);
    return copy;
}

}  // namespace

PreferenceStore::PreferenceStore(const QString& path) : copy_(openCopy(path)) {}

const QString& PreferenceStore::filePath() const { return copy_->path(); }

std::optional<QByteArray> PreferenceStore::getUtf8(const QString& key) const {
    const auto* found = copy_->find(key);
    if (!found) return std::nullopt;
    const auto* text = std::get_if<QByteArray>(found);
    return text ? std::optional(*text) : std::nullopt;
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
    const auto text = getUtf8(key);
    return text ? std::optional(QString::fromUtf8(*text)) : std::nullopt;
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
    const auto* found = copy_->find(key);
    if (!found) return std::nullopt;
    const auto* flag = std::get_if<bool>(found);
    return flag ? std::optional(*flag) : std::nullopt;
}

bool PreferenceStore::contains(const QString& key) const { return copy_->find(key) != nullptr; }

QCoro::Task<void> PreferenceStore::set(const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        if (const auto* text = std::get_if<QString>(&entry.value))
            copy_->put(entry.key, text->toUtf8());
        else if (const auto* utf8 = std::get_if<QByteArray>(&entry.value))
            copy_->put(entry.key, *utf8);
        else if (const auto* flag = std::get_if<bool>(&entry.value))
            copy_->put(entry.key, *flag);
        else
            copy_->put(entry.key, std::nullopt);
    }
    return copy_->flush();
}

QCoro::Task<void> PreferenceStore::setString(const QString& key, const QString& value) {
    return set({{key, value}});
}

QCoro::Task<void> PreferenceStore::setBool(const QString& key, bool value) { return set({{key, value}}); }

QCoro::Task<void> PreferenceStore::remove(const QString& key) { return set({{key, std::monostate{}}}); }

QString PreferenceStore::unreadableBackupPath() const {
    copy_->values();
    return copy_->backupPath;
}

bool PreferenceStore::unreadableBackupFailed() const {
    copy_->values();
    return copy_->backupFailed;
}

int PreferenceStore::rewritesStarted() const { return copy_->rewrites; }
