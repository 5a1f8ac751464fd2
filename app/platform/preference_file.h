#pragma once

// A key-value preference store kept as one JSON object file. The file is read once, at the
// first use of a key, into one in-memory copy that every handle on the same file shares.
// Every change updates that copy and rewrites the whole file atomically; rewrites never
// overlap, and changes made while one runs are written together by the next rewrite.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class PreferenceFileCopy;

// A long text written to the file in pieces instead of being held whole (the workspace
// snapshot). Its text is ASCII without quotes, backslashes or control characters.
class PreferenceStream {
public:
    virtual ~PreferenceStream() = default;
    struct Patch {
        qsizetype at = 0;  // from the start of the text
        QByteArray bytes;
    };
    // Writes the text through `write` in order, on a worker thread, once for each rewrite
    // until one is on disk; the returned patch then replaces the bytes at its place.
    virtual Patch writeTo(const std::function<void(QByteArrayView)>& write) const = 0;
    // The length of the text.
    virtual qint64 size() const = 0;
};

class PreferenceStore {
public:
    // A value stored under a key: text (given as QString, as UTF-8 bytes, or as a stream) or
    // a boolean; `std::monostate` removes the key.
    using Value =
        std::variant<std::monostate, QString, QByteArray, bool, std::shared_ptr<const PreferenceStream>>;
    struct Entry {
        QString key;
        Value value;
    };

    // A handle on the file at `path` (absolute, with its extension).
    explicit PreferenceStore(const QString& path);

    const QString& filePath() const;

    std::optional<QString> getString(const QString& key) const;
    // The text of a key as UTF-8 bytes, without a conversion; for large values.
    std::optional<QByteArray> getUtf8(const QString& key) const;
    // The same in pieces, never held whole: a long text stays in the file until it is read
    // (where files can be kept open), so the workspace snapshot is not kept in memory. False
    // when the key holds no text. Both throw FileSystemError when the file cannot be read.
    bool readUtf8(const QString& key, const std::function<void(QByteArrayView)>& piece) const;
    // The length of the text of a key in UTF-8 bytes.
    std::optional<qint64> utf8Size(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    bool contains(const QString& key) const;
    // The JSON form of a value that is present but is not text (a boolean, a number, null, an
    // object or a list), so that a reader that wants text can keep it aside as unreadable;
    // nothing for text or a missing key.
    std::optional<QByteArray> nonTextJson(const QString& key) const;

    // Each change is in the shared copy at once; the returned task completes when a rewrite
    // that holds it is on disk. It fails with a FileSystemError whose message is the
    // save-failure sentence when the file cannot be written; the copy keeps the change and
    // the next successful rewrite stores it.
    QCoro::Task<void> setString(const QString& key, const QString& value);
    QCoro::Task<void> setBool(const QString& key, bool value);
    QCoro::Task<void> remove(const QString& key);
    // Several changes in one rewrite.
    QCoro::Task<void> set(const std::vector<Entry>& entries);

    // When the file held text that was not a JSON object, it was copied aside before any
    // write: the path of that copy, or an empty string when none was needed or none could be
    // kept yet. While no copy could be kept, `unreadableBackupFailed` is true and every
    // rewrite first tries again and fails when it still cannot keep one.
    QString unreadableBackupPath() const;
    bool unreadableBackupFailed() const;

    // The number of rewrites started on this file in this process (for tests and benchmarks).
    int rewritesStarted() const;

private:
    std::shared_ptr<PreferenceFileCopy> copy_;
};

// The sentence of every failed write of the workspace to disk.
QString saveFailureMessage();
