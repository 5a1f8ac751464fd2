#include "platform/preference_file.h"

#include "platform/atomic_file.h"
#include "records/errors.h"
#include "records/stored_json.h"
#include "core/background.h"
#include "core/serial_queue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <boost/json.hpp>
#include <boost/json/basic_parser_impl.hpp>

#include <cstdint>
#include <cstring>
#include <utility>

namespace json = boost::json;

namespace {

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

    // A text that stays in the file, read again when it is needed.
    struct FileText {
        std::shared_ptr<const KeptFile> file;
        qint64 offset = 0;
        qint64 size = 0;
        bool operator==(const FileText&) const = default;
    };
    using Stream = std::shared_ptr<const PreferenceStream>;
    // A value the file held that is neither text nor a boolean (a number, null, an object or
    // a list), as JSON text. Nothing here writes one; it is kept so that a reader can tell
    // the key is present but unreadable, and so that a rewrite does not drop it.
    struct OtherJson {
        QByteArray json;
        bool operator==(const OtherJson&) const = default;
    };
    // One stored value: text as UTF-8 bytes, kept in the file or given as a stream, a
    // boolean, or any other JSON value as it was read.
    using Stored = std::variant<QByteArray, bool, Stream, FileText, OtherJson>;
    struct Member {
        QByteArray key;
        Stored value;
    };

    // Texts at least this long stay in the file once read or written.
    static constexpr qint64 kKeepInFile = 1024 * 1024;
    static constexpr qint64 kReadPiece = 1024 * 1024;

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
                releaseInBackground(std::move(previous));
        } else {
            all.push_back({k, std::move(*value)});
        }
    }

    // Hands the text of a stored value to `piece` in pieces; false for a boolean.
    static bool readPieces(const Stored& value, const std::function<void(QByteArrayView)>& piece) {
        if (const auto* bytes = std::get_if<QByteArray>(&value)) {
            piece(*bytes);
        } else if (const auto* kept = std::get_if<FileText>(&value)) {
            QByteArray buffer(std::min(kReadPiece, kept->size), Qt::Uninitialized);
            for (qint64 at = 0; at < kept->size; at += kReadPiece) {
                const qint64 n = std::min(kReadPiece, kept->size - at);
                if (!kept->file->read(kept->offset + at, buffer.data(), n))
                    throw FileSystemError(
                        QStringLiteral("Brelt could not read its saved settings. Try again."));
                piece(QByteArrayView(buffer.constData(), n));
            }
        } else if (const auto* stream = std::get_if<Stream>(&value)) {
            QByteArray whole;
            whole.reserve((*stream)->size());
            const PreferenceStream::Patch patch =
                (*stream)->writeTo([&whole](QByteArrayView bytes) { whole.append(bytes); });
            std::copy(patch.bytes.begin(), patch.bytes.end(), whole.begin() + patch.at);
            piece(whole);
        } else {
            return false;
        }
        return true;
    }

    // Where the text of a long value landed in a written file.
    struct Placed {
        std::size_t member = 0;
        qint64 offset = 0;
        qint64 size = 0;
    };

    // Writes the file's text: large values that need no escapes are written as they are, and
    // streams and texts kept in the old file straight into the new one, never held whole.
    // Works on a copy of the members (their bytes are shared), so it may run on a worker
    // thread.
    static std::vector<Placed> writeMembers(const std::vector<Member>& members, FileSink& sink) {
        constexpr qsizetype kLarge = 64 * 1024;
        std::vector<Placed> placed;
        std::string current = "{";
        const auto flush = [&] {
            sink.write(QByteArrayView(current.data(), qsizetype(current.size())));
            current.clear();
        };
        bool first = true;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Member& m = members[i];
            if (!first) current += ',';
            first = false;
            appendJsonString(current, m.key);
            current += ':';
            if (const auto* text = std::get_if<QByteArray>(&m.value)) {
                if (text->size() >= kLarge && plainJsonText(*text)) {
                    current += '"';
                    flush();
                    sink.write(*text);
                    current += '"';
                } else {
                    appendJsonString(current, *text);
                }
            } else if (const auto* flag = std::get_if<bool>(&m.value)) {
                current += *flag ? "true" : "false";
            } else if (const auto* other = std::get_if<OtherJson>(&m.value)) {
                current.append(other->json.constData(), std::size_t(other->json.size()));
            } else {
                current += '"';
                flush();
                const qint64 start = sink.position();
                if (const auto* stream = std::get_if<Stream>(&m.value)) {
                    const PreferenceStream::Patch patch =
                        (*stream)->writeTo([&sink](QByteArrayView bytes) { sink.write(bytes); });
                    if (!patch.bytes.isEmpty()) sink.patch(start + patch.at, patch.bytes);
                } else {
                    readPieces(m.value, [&sink](QByteArrayView bytes) { sink.write(bytes); });
                }
                placed.push_back({i, start, sink.position() - start});
                current += '"';
            }
        }
        current += '}';
        flush();
        return placed;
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
        if (loadKeepingLongTexts()) return;
        values_.clear();
        QByteArray bytes;
        if (!readWholeFile(path_, bytes) || bytes.trimmed().isEmpty()) return;
        // The whole file is unreadable. Keep a copy before the first rewrite replaces it.
        unkeptBytes_ = bytes;
        backupFailed = !keepUnreadableCopy();
    }

    // Reads the file's members in pieces; a long text that needs no escapes is left in the
    // file, which is kept open for it. False when the file is missing or not a JSON object.
    bool loadKeepingLongTexts();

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
        struct Written {
            std::shared_ptr<const KeptFile> file;
            std::vector<Placed> placed;
        };
        auto write = [members, path]() {
            Written written;
            written.file = writeFileAtomically(
                path, [&](FileSink& sink) { written.placed = writeMembers(members, sink); },
                saveFailureMessage(), true);
            return written;
        };
        // Named, not a temporary inside the co_await: the compiler mishandles temporaries
        // with destructors in co_await expressions.
        auto writing = runInBackground(std::move(write));
        const Written written = co_await writing;
        if (!written.file) co_return;
        // Long texts now stay in the new file: a stream is let go of, and the old file is
        // closed once nothing reads from it.
        for (const Placed& placed : written.placed) {
            const Member& sent = members[placed.member];
            for (Member& m : self->values_) {
                if (m.key != sent.key) continue;
                if (sameLongText(m.value, sent.value))
                    m.value = FileText{written.file, placed.offset, placed.size};
                break;
            }
        }
    }

    static bool sameLongText(const Stored& a, const Stored& b) {
        if (const auto* stream = std::get_if<Stream>(&a)) {
            const auto* other = std::get_if<Stream>(&b);
            return other && *other == *stream;
        }
        if (const auto* kept = std::get_if<FileText>(&a)) {
            const auto* other = std::get_if<FileText>(&b);
            return other && *other == *kept;
        }
        return false;
    }

    QString path_;
    bool loaded_ = false;
    QByteArray unkeptBytes_;
    std::vector<Member> values_;
    CoalescingRunner<Unit> writer_;
};

namespace {

// Reads the members of a preference file given in pieces. The parser hands a text that needs
// no escapes on as views into the piece it was given, so where each part lies in the file is
// known: a long text made only of such parts, one after the other, is kept as its place in
// the file instead of its bytes.
struct MemberReader {
    using Member = PreferenceFileCopy::Member;
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    std::shared_ptr<const KeptFile> file;
    std::vector<Member> members;
    bool notObject = false;
    bool readFailed = false;
    // The piece being parsed and where it starts in the file.
    const char* piece = nullptr;
    std::size_t pieceSize = 0;
    qint64 pieceOffset = 0;

    int depth = 0;
    QByteArray key;
    QByteArray text;
    qint64 start = -1;  // where the text's parts so far lie in the file, when one after another
    qint64 length = 0;
    bool kept = false;  // the text is left in the file

    // The JSON text of a member value that is neither text nor a boolean, while it is read:
    // one flag per open object or list, true until its first element.
    QByteArray other;
    std::vector<bool> otherFirst;
    bool otherAfterKey = false;
    QByteArray otherKey;
    QByteArray otherText;
    QByteArray number;

    using error_code = boost::system::error_code;
    void member(PreferenceFileCopy::Stored value) {
        for (Member& m : members)
            if (m.key == key) {
                m.value = std::move(value);
                return;
            }
        members.push_back({key, std::move(value)});
    }
    bool inOther() const { return !otherFirst.empty(); }
    // Before a value inside a kept object or list: the separator it needs.
    void otherValue() {
        if (otherAfterKey) {
            otherAfterKey = false;
            return;
        }
        if (!otherFirst.back()) other += ',';
        otherFirst.back() = false;
    }
    // A scalar member value (a number or null) is kept whole; inside a kept value it is appended.
    void otherScalar(QByteArrayView json) {
        if (depth == 1) {
            member(PreferenceFileCopy::OtherJson{json.toByteArray()});
        } else if (inOther()) {
            otherValue();
            other.append(json);
        }
    }
    void openOther(char bracket) {
        if (depth == 1) {
            other = QByteArray(1, bracket);
            otherFirst.assign(1, true);
            otherAfterKey = false;
        } else if (inOther()) {
            otherValue();
            other += bracket;
            otherFirst.push_back(true);
        }
    }
    void closeOther(char bracket) {
        if (!inOther()) return;
        other += bracket;
        otherFirst.pop_back();
        if (!inOther()) {
            member(PreferenceFileCopy::OtherJson{other});
            other = QByteArray();
        }
    }
    static void appendEscaped(QByteArray& out, const QByteArray& text) {
        std::string escaped;
        appendJsonString(escaped, text);
        out.append(escaped.data(), qsizetype(escaped.size()));
    }
    void part(json::string_view s) {
        if (s.empty()) return;
        const bool inPiece = s.data() >= piece && s.data() + s.size() <= piece + pieceSize;
        const qint64 at = pieceOffset + qint64(s.data() - piece);
        const bool follows = inPiece && (length == 0 ? true : start >= 0 && at == start + length);
        if (kept && !follows) {
            // The text needs escapes after all: its bytes are read back and held.
            text.resize(length);
            if (!file->read(start, text.data(), length)) readFailed = true;
            kept = false;
        }
        if (length == 0) start = inPiece ? at : -1;
        if (!follows) start = -1;
        length += qint64(s.size());
        if (kept) return;
        text.append(s.data(), qsizetype(s.size()));
        if (start >= 0 && file && length >= PreferenceFileCopy::kKeepInFile) {
            kept = true;
            text = QByteArray();
        }
    }
    void endText() {
        if (kept)
            member(PreferenceFileCopy::FileText{file, start, length});
        else
            member(text);
        text = QByteArray();
        start = -1;
        length = 0;
        kept = false;
    }
    void scalar() {
        if (depth == 0) notObject = true;
    }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_object_begin(error_code&) {
        openOther('{');
        ++depth;
        return true;
    }
    bool on_object_end(std::size_t, error_code&) {
        --depth;
        closeOther('}');
        return true;
    }
    bool on_array_begin(error_code&) {
        if (depth == 0) notObject = true;
        openOther('[');
        ++depth;
        return true;
    }
    bool on_array_end(std::size_t, error_code&) {
        --depth;
        closeOther(']');
        return true;
    }
    bool on_key_part(json::string_view s, std::size_t n, error_code&) {
        QByteArray& into = depth == 1 ? key : otherKey;
        if (n == s.size()) into.clear();
        if (depth == 1 || inOther()) into.append(s.data(), qsizetype(s.size()));
        return true;
    }
    bool on_key(json::string_view s, std::size_t n, error_code& e) {
        on_key_part(s, n, e);
        if (depth > 1 && inOther()) {
            if (!otherFirst.back()) other += ',';
            otherFirst.back() = false;
            appendEscaped(other, otherKey);
            other += ':';
            otherAfterKey = true;
        }
        return true;
    }
    bool on_string_part(json::string_view s, std::size_t, error_code&) {
        scalar();
        if (depth == 1)
            part(s);
        else if (inOther())
            otherText.append(s.data(), qsizetype(s.size()));
        return true;
    }
    bool on_string(json::string_view s, std::size_t, error_code&) {
        scalar();
        if (depth == 1) {
            part(s);
            endText();
        } else if (inOther()) {
            otherText.append(s.data(), qsizetype(s.size()));
            otherValue();
            appendEscaped(other, otherText);
            otherText.clear();
        }
        return true;
    }
    bool on_number_part(json::string_view s, error_code&) {
        number.append(s.data(), qsizetype(s.size()));
        return true;
    }
    bool endNumber(json::string_view s) {
        scalar();
        number.append(s.data(), qsizetype(s.size()));
        otherScalar(number);
        number.clear();
        return true;
    }
    bool on_int64(std::int64_t, json::string_view s, error_code&) { return endNumber(s); }
    bool on_uint64(std::uint64_t, json::string_view s, error_code&) { return endNumber(s); }
    bool on_double(double, json::string_view s, error_code&) { return endNumber(s); }
    bool on_bool(bool b, error_code&) {
        scalar();
        if (depth == 1)
            member(b);
        else if (inOther())
            otherScalar(b ? "true" : "false");
        return true;
    }
    bool on_null(error_code&) {
        scalar();
        otherScalar("null");
        return true;
    }
    bool on_comment_part(json::string_view, error_code&) { return true; }
    bool on_comment(json::string_view, error_code&) { return true; }
};

bool isJsonSpace(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace

bool PreferenceFileCopy::loadKeepingLongTexts() {
    QFile input(path_);
    if (!input.open(QIODevice::ReadOnly)) return false;
    json::parse_options options;
    options.max_depth = stored_json::kMaxDepth;
    json::basic_parser<MemberReader> parser(options);
    MemberReader& reader = parser.handler();
    reader.file = KeptFile::open(path_);
    QByteArray buffer(kReadPiece, Qt::Uninitialized);
    qint64 offset = 0;
    boost::system::error_code error;
    for (;;) {
        const qint64 n = input.read(buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) break;
        const QByteArrayView piece(buffer.constData(), n);
        if (parser.done()) {
            if (!isJsonSpace(piece)) return false;
        } else {
            reader.piece = piece.data();
            reader.pieceSize = std::size_t(n);
            reader.pieceOffset = offset;
            const std::size_t used = parser.write_some(true, piece.data(), std::size_t(n), error);
            if (error) return false;
            if (qint64(used) < n && !(parser.done() && isJsonSpace(piece.sliced(qsizetype(used)))))
                return false;
        }
        offset += n;
    }
    reader.piece = nullptr;
    reader.pieceSize = 0;
    if (!parser.done()) parser.write_some(false, "", 0, error);
    if (error || !parser.done() || reader.notObject || reader.readFailed) return false;
    values_ = std::move(reader.members);
    return true;
}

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
    if (const auto* bytes = std::get_if<QByteArray>(found)) return *bytes;
    QByteArray whole;
    if (!PreferenceFileCopy::readPieces(*found, [&whole](QByteArrayView piece) { whole.append(piece); }))
        return std::nullopt;
    return whole;
}

bool PreferenceStore::readUtf8(const QString& key, const std::function<void(QByteArrayView)>& piece) const {
    const auto* found = copy_->find(key);
    if (!found) return false;
    // A copy, so a write that replaces the value meanwhile does not pull it away.
    const PreferenceFileCopy::Stored value = *found;
    return PreferenceFileCopy::readPieces(value, piece);
}

std::optional<qint64> PreferenceStore::utf8Size(const QString& key) const {
    const auto* found = copy_->find(key);
    if (!found) return std::nullopt;
    if (const auto* bytes = std::get_if<QByteArray>(found)) return bytes->size();
    if (const auto* kept = std::get_if<PreferenceFileCopy::FileText>(found)) return kept->size;
    if (const auto* stream = std::get_if<PreferenceFileCopy::Stream>(found)) return (*stream)->size();
    return std::nullopt;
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

std::optional<QByteArray> PreferenceStore::nonTextJson(const QString& key) const {
    const auto* found = copy_->find(key);
    if (!found) return std::nullopt;
    if (const auto* flag = std::get_if<bool>(found)) return *flag ? QByteArray("true") : QByteArray("false");
    if (const auto* other = std::get_if<PreferenceFileCopy::OtherJson>(found)) return other->json;
    return std::nullopt;
}

QCoro::Task<void> PreferenceStore::set(const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        if (const auto* text = std::get_if<QString>(&entry.value))
            copy_->put(entry.key, text->toUtf8());
        else if (const auto* utf8 = std::get_if<QByteArray>(&entry.value))
            copy_->put(entry.key, *utf8);
        else if (const auto* flag = std::get_if<bool>(&entry.value))
            copy_->put(entry.key, *flag);
        else if (const auto* stream = std::get_if<std::shared_ptr<const PreferenceStream>>(&entry.value))
            copy_->put(entry.key, *stream);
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
