#include "platform/preference_file.h"

#include "platform/atomic_file.h"
#include "records/errors.h"
#include "state/background.h"
#include "state/serial_queue.h"

#include <QFileInfo>
#include <QHash>

#include <boost/json.hpp>

namespace json = boost::json;

namespace {

json::string_view view(const QByteArray& utf8) {
    return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
}

}  // namespace

QString saveFailureMessage() {
    return QStringLiteral("Brelt could not save your workspace. Check that the disk has space and try again.");
}

// The one in-memory copy of a preference file, shared by every handle on it.
class PreferenceFileCopy : public std::enable_shared_from_this<PreferenceFileCopy> {
public:
    explicit PreferenceFileCopy(QString path)
        : path_(std::move(path)),
          writer_([this](const Unit&) { return rewrite(shared_from_this()); }, [](Unit&, const Unit&) {}) {}

    const QString& path() const { return path_; }

    json::object& values() {
        load();
        return values_;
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
        QByteArray bytes;
        if (!readWholeFile(path_, bytes) || bytes.trimmed().isEmpty()) return;
        boost::system::error_code error;
        json::value parsed = json::parse(view(bytes), error);
        if (!error && parsed.is_object()) {
            values_ = std::move(parsed.as_object());
            return;
        }
        // The whole file is unreadable. Keep a copy before the first rewrite replaces it.
        backupPath = timestampedPathBeside(path_, QStringLiteral("unreadable"), QStringLiteral(".json"));
        try {
            writeFileAtomically(backupPath, bytes, saveFailureMessage());
        } catch (const BreltError&) {
            backupPath.clear();
            backupFailed = true;
        }
    }

    // Holds the copy itself, so a rewrite finishes even when every handle is gone.
    static QCoro::Task<void> rewrite(std::shared_ptr<PreferenceFileCopy> self) {
        ++self->rewrites;
        auto text = std::make_shared<std::string>(json::serialize(self->values()));
        const QString path = self->path_;
        auto write = [text, path]() {
            writeFileAtomically(path, QByteArray::fromRawData(text->data(), static_cast<qsizetype>(text->size())),
                                saveFailureMessage());
        };
        // Named, not a temporary inside the co_await: the compiler mishandles temporaries
        // with destructors in co_await expressions.
        auto written = runInBackground(std::move(write));
        co_await written;
    }

    QString path_;
    bool loaded_ = false;
    json::object values_;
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

const QString& PreferenceStore::filePath() const {
    return copy_->path();
}

std::optional<QByteArray> PreferenceStore::getUtf8(const QString& key) const {
    const json::value* found = copy_->values().if_contains(view(key.toUtf8()));
    if (!found || !found->is_string()) return std::nullopt;
    const json::string& text = found->get_string();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
    const json::value* found = copy_->values().if_contains(view(key.toUtf8()));
    if (!found || !found->is_string()) return std::nullopt;
    const json::string& text = found->get_string();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
    const json::value* found = copy_->values().if_contains(view(key.toUtf8()));
    if (!found || !found->is_bool()) return std::nullopt;
    return found->get_bool();
}

bool PreferenceStore::contains(const QString& key) const {
    return copy_->values().contains(view(key.toUtf8()));
}

QCoro::Task<void> PreferenceStore::set(const std::vector<Entry>& entries) {
    json::object& values = copy_->values();
    for (const Entry& entry : entries) {
        const QByteArray key = entry.key.toUtf8();
        if (const auto* text = std::get_if<QString>(&entry.value)) {
            values[view(key)] = json::string(view(text->toUtf8()));
        } else if (const auto* utf8 = std::get_if<QByteArray>(&entry.value)) {
            values[view(key)] = json::string(view(*utf8));
        } else if (const auto* flag = std::get_if<bool>(&entry.value)) {
            values[view(key)] = *flag;
        } else {
            values.erase(view(key));
        }
    }
    return copy_->flush();
}

QCoro::Task<void> PreferenceStore::setString(const QString& key, const QString& value) {
    return set({{key, value}});
}

QCoro::Task<void> PreferenceStore::setBool(const QString& key, bool value) {
    return set({{key, value}});
}

QCoro::Task<void> PreferenceStore::remove(const QString& key) {
    return set({{key, std::monostate{}}});
}

QString PreferenceStore::unreadableBackupPath() const {
    copy_->values();
    return copy_->backupPath;
}

bool PreferenceStore::unreadableBackupFailed() const {
    copy_->values();
    return copy_->backupFailed;
}

int PreferenceStore::rewritesStarted() const {
    return copy_->rewrites;
}
