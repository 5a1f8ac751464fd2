#include "state/snapshot_keys.h"

#include "core/background.h"
#include "records/stored_json.h"

#include <QtConcurrent/QtConcurrentMap>

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace json = boost::json;

namespace {

// Written in this order; read in the order of the second column.
constexpr std::array<SnapshotKeyRow, 51> kTable = {{
    {"workspaceSyncPaused", 5},
    {"inboxItems", 1},
    {"inboxRequestHistory", 2},
    {"inboxSeenIds", 3},
    {"inboxPendingReadReceipts", 4},
    {"theme", 7},
    {"vimraAppearanceVersion", 0},  // read by `accent`
    {"accent", 8},
    {"compact", 9},
    {"reduceMotion", 10},
    {"highContrast", 11},
    {"textScale", 12},
    {"showWeekends", 13},
    {"scheduleStartHour", 14},
    {"scheduleEndHour", 15},
    {"scheduleReminders", 16},
    {"teamNotifications", 17},
    {"jobNotifications", 18},
    {"weekStartsOn", 19},
    {"defaultPrivacy", 20},
    {"contactVisibility", 21},
    {"contactVisibilityScopes", 22},
    {"blockedContactIds", 23},
    {"assistantPreference", 27},
    {"assistantModelPreference", 26},
    {"assistantOfflineFallback", 24},
    {"assistantUploadNoticeDismissed", 25},
    {"readNotificationIds", 28},
    {"sessions", 29},
    {"jobs", 30},
    {"templates", 32},
    {"templateCategories", 33},
    {"templateFavouriteIds", 31},
    {"teams", 34},
    {"storageDownloads", 6},
    {"libraryItems", 35},
    {"contacts", 36},
    {"personalCode", 37},
    {"personalCodeToken", 38},
    {"previousPersonalCodeToken", 39},
    {"incomingContactRequests", 40},
    {"incomingTeamRequests", 41},
    {"networkRequestOutbox", 42},
    {"directMessages", 43},
    {"assistant", 44},
    {"assistantConversations", 45},
    {"selectedAssistantConversationId", 46},
    {"assistantCorrections", 47},
    {"assistantContext", 48},
    {"assistantMemories", 49},
    {"assistantPendingAction", 50},
}};

// Two keys with one read rank would be read in an order nobody chose; a new key must take a
// rank of its own.
constexpr bool readRanksUnique() {
    // Compares each pair of rows once. Rank 0 is exempt because it means the key has no turn of
    // its own, so several rows may carry it.
    for (std::size_t a = 0; a < kTable.size(); ++a)
        for (std::size_t b = a + 1; b < kTable.size(); ++b)
            if (kTable[a].readRank != 0 && kTable[a].readRank == kTable[b].readRank) return false;
    return true;
}
static_assert(readRanksUnique(), "two snapshot keys share a read rank");

// One record list of the snapshot, encoded in slices on the worker threads. Records are
// immutable values, so reading them from several threads at once is safe.
struct ListEncoding {
    qsizetype count = 0;
    qsizetype slice = 1;
    // Gives the text of the record at an index; called from several threads at once for different
    // indexes.
    std::function<std::string(qsizetype)> record;
    // Fills in the texts of the records unchanged since the last write, if it can.
    std::function<void(qsizetype, qsizetype, RecordText*)> reuse;
    std::vector<RecordText> texts;  // per record
};

// Atomic because slices on several worker threads add to it; it counts for the whole process, not
// per state.
std::atomic<std::uint64_t> recordsEncoded{0};

constexpr qsizetype kEncodedOnCallingThread = 16;

// Encodes every slice of every list in one parallel pass, so a list of a few heavy records
// (teams with their messages) runs beside the long lists instead of after them. Each slice
// first takes the texts of its unchanged records from the last write.
void encodeInParallel(std::vector<ListEncoding*>& lists) {
    std::vector<std::pair<std::size_t, qsizetype>> work;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        ListEncoding& list = *lists[l];
        list.texts.resize(static_cast<std::size_t>(list.count));
        const qsizetype slices = (list.count + list.slice - 1) / list.slice;
        for (qsizetype i = 0; i < slices; ++i) work.emplace_back(l, i);
    }
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto encodeSlice = [&lists, &failureLock, &failure](const std::pair<std::size_t, qsizetype>& item) {
        ListEncoding& list = *lists[item.first];
        const qsizetype begin = item.second * list.slice;
        const qsizetype end = std::min(list.count, begin + list.slice);
        try {
            if (list.reuse) list.reuse(begin, end, list.texts.data() + begin);
            // The slice's new texts go into one pack of their own.
            std::string plain;
            std::vector<std::pair<qsizetype, std::size_t>> fresh;  // record, where its text starts
            for (qsizetype i = begin; i < end; ++i) {
                if (list.texts[std::size_t(i)]) continue;
                fresh.emplace_back(i, plain.size());
                plain += list.record(i);
            }
            if (fresh.empty()) return;
            recordsEncoded += fresh.size();
            auto pack = std::make_shared<const PackedRecordTexts>(plain);
            for (std::size_t f = 0; f < fresh.size(); ++f) {
                const std::size_t at = fresh[f].second;
                const std::size_t next = f + 1 < fresh.size() ? fresh[f + 1].second : plain.size();
                list.texts[std::size_t(fresh[f].first)] = RecordText(pack, at, next - at);
            }
        } catch (...) {
            // A record that cannot be stored fails the whole write with its own sentence.
            std::lock_guard lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    // A small workspace (a new one, or one just started) is encoded on the calling thread:
    // handing a few records to the workers costs more than encoding them.
    qsizetype records = 0;
    for (const ListEncoding* list : lists) records += list->count;
    if (work.size() == 1 || records <= kEncodedOnCallingThread)
        for (const auto& item : work) encodeSlice(item);
    else if (!work.empty())
        QtConcurrent::blockingMap(writePool(), work, encodeSlice);
    if (failure) std::rethrow_exception(failure);
}

// How much a write of the texts in order would unpack: a pack is unpacked again each time
// the texts come back to it.
std::size_t unpackedToWrite(const std::vector<RecordText>& texts) {
    // Expects every text to have its pack already. Texts lying in packs A, A, B, A with plain
    // sizes 100 and 50 add up to 100 + 50 + 100 = 250.
    std::size_t total = 0;
    const PackedRecordTexts* last = nullptr;
    for (const RecordText& text : texts) {
        if (text.pack() == last) continue;
        last = text.pack();
        total += last->plainSize();
    }
    return total;
}

// Records whose kept texts are scattered over many packs (a list reordered, or edited here
// and there across many writes) would have their packs unpacked over and over by each
// write; such a list is encoded afresh instead, into packs in its own order.
void encodeScatteredAfresh(std::vector<ListEncoding*>& lists) {
    std::vector<ListEncoding*> scattered;
    for (ListEncoding* list : lists) {
        // Without reuse the list was just encoded in its own order, so each of its packs is
        // unpacked once.
        if (!list->reuse) continue;
        std::size_t size = 0;
        for (const RecordText& text : list->texts) size += text.size();
        // Allows twice the list's own text plus 1 MiB, so small lists are left alone. A list with
        // 3 MiB of text is encoded afresh only when writing it would unpack more than 7 MiB.
        if (unpackedToWrite(list->texts) <= 2 * size + (1u << 20)) continue;
        // Both resets are needed: a remaining reuse function would bring the scattered texts back,
        // and remaining texts would make the encoder skip their records. Records already encoded
        // in the first pass are counted a second time in `recordsEncoded`.
        list->reuse = nullptr;
        std::fill(list->texts.begin(), list->texts.end(), RecordText());
        scattered.push_back(list);
    }
    if (!scattered.empty()) encodeInParallel(scattered);
}

}  // namespace

std::span<const SnapshotKeyRow> snapshotKeyTable() { return kTable; }

std::uint64_t SnapshotKeys::recordsEncodedSoFar() { return recordsEncoded.load(); }

PackedRecordTexts::PackedRecordTexts(const std::string& plain) : plainSize_(plain.size()) {
    // The fastest level: a slice packs to a fifth or less of its size at it, and a write
    // packs every slice it encodes.
    QByteArray packed;
    // Texts outside this range leave `packed` empty and are stored as they are.
    if (plain.size() >= 64 && plain.size() < std::size_t(std::numeric_limits<int>::max()))
        packed = qCompress(reinterpret_cast<const uchar*>(plain.data()), qsizetype(plain.size()), 1);
    // The deflated form is kept only when it is really smaller; the flag tells `unpack` which form
    // it finds.
    deflated_ = !packed.isEmpty() && std::size_t(packed.size()) < plain.size();
    packed_ = deflated_ ? std::move(packed) : QByteArray(plain.data(), qsizetype(plain.size()));
    // Packs live on from write to write, so spare capacity would be held for just as long.
    packed_.squeeze();
}

std::string PackedRecordTexts::unpack() const {
    if (!deflated_) return std::string(packed_.constData(), std::size_t(packed_.size()));
    const QByteArray plain = qUncompress(packed_);
    // Our own memory, packed by this class: only an allocation that failed makes it short.
    if (std::size_t(plain.size()) != plainSize_) throw std::bad_alloc();
    return std::string(plain.constData(), std::size_t(plain.size()));
}

std::vector<RecordText> packRecordTexts(const std::string& plain, const std::vector<std::size_t>& starts) {
    std::vector<RecordText> texts(starts.size());
    if (starts.empty()) return texts;
    auto pack = std::make_shared<const PackedRecordTexts>(plain);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t next = i + 1 < starts.size() ? starts[i + 1] : plain.size();
        texts[i] = RecordText(pack, starts[i], next - starts[i]);
    }
    return texts;
}

// The returned view points into the reader's own buffer and holds only until a text from another
// pack is asked for. The reader remembers a pack by its address without owning it, so the packs
// must stay alive while it is in use. A record without a pack gives an empty view.
std::string_view RecordTextReader::text(const RecordText& record) {
    if (!record.pack_) return {};
    if (record.pack_.get() != unpacked_) {
        // Unpacked before the address is noted, so if unpacking throws, the reader still matches
        // the pack it held before.
        plain_ = record.pack_->unpack();
        unpacked_ = record.pack_.get();
    }
    return std::string_view(plain_).substr(record.at_, record.size_);
}

bool sameRecordText(const RecordText& a, const RecordText& b) {
    if (a.sameAs(b)) return true;
    if (a.size() != b.size()) return false;
    // Two readers, because with one the second text could overwrite the buffer the first view
    // points into.
    RecordTextReader x;
    RecordTextReader y;
    return x.text(a) == y.text(b);
}

namespace {

// The row of each key of the table. Every state registers and reads every key, each several
// times a write: by its row, a key is found without comparing it with the others.
std::optional<std::size_t> rowOf(std::string_view key) {
    static const std::unordered_map<std::string_view, std::size_t> rows = [] {
        std::unordered_map<std::string_view, std::size_t> out;
        for (std::size_t i = 0; i < kTable.size(); ++i) out.emplace(kTable[i].key, i);
        return out;
    }();
    const auto found = rows.find(key);
    if (found == rows.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// The entries stand in table order, one per row, from the first registration on; a row's
// entry counts once its writer is set.
void SnapshotKeys::add(std::string_view key, Write write, Read read) {
    const std::optional<std::size_t> row = rowOf(key);
    if (!row || !write || find(key))
        throw std::logic_error("snapshot key not in the table, without a writer, or registered twice");
    if (entries_.empty()) {
        entries_.reserve(kTable.size());
        for (const SnapshotKeyRow& each : kTable) entries_.emplace_back(each.key, Entry{});
    }
    entries_[*row].second = Entry{std::move(write), std::move(read), {}};
}

void SnapshotKeys::addDecoded(std::string_view key, Write write, Decode decode) {
    add(key, std::move(write));
    entries_[*rowOf(key)].second.decode = std::move(decode);
}

void SnapshotKeys::addStreamed(std::string_view key,
                               std::function<std::unique_ptr<StreamedRecordList>()> stream) {
    // A second registration of the same key replaces the first, and the key is not checked against
    // the table here.
    streams_[key] = std::move(stream);
}

const SnapshotKeys::Entry* SnapshotKeys::find(std::string_view key) const {
    const std::optional<std::size_t> row = rowOf(key);
    if (!row || *row >= entries_.size() || !entries_[*row].second.write) return nullptr;
    return &entries_[*row].second;
}

bool SnapshotKeys::complete() const {
    return std::all_of(kTable.begin(), kTable.end(), [this](const SnapshotKeyRow& row) {
        const Entry* entry = find(row.key);
        // A rank 0 key needs only a writer, because the read order leaves it out.
        return entry && entry->write && (entry->read || entry->decode || row.readRank == 0);
    });
}

bool SnapshotKeys::releaseKeptRecords(std::string_view key) {
    // Tries the lock instead of waiting, since an encode holds it for its whole run. A key with
    // nothing kept still returns true.
    std::unique_lock guard(caches_->lock, std::try_to_lock);
    if (!guard.owns_lock()) return false;
    const auto kept = caches_->byKey.find(key);
    if (kept != caches_->byKey.end() && kept->second) kept->second->dropRecords();
    return true;
}

json::object SnapshotKeys::object() const {
    json::object s;
    s.reserve(kTable.size());
    // Calls the writers but not `takeEdits_`, so the edits noted so far remain for the next
    // capture.
    for (const SnapshotKeyRow& row : kTable) s[row.key] = find(row.key)->write().toValue();
    return s;
}

SnapshotCapture SnapshotKeys::capture() const {
    SnapshotCapture capture;
    capture.values.reserve(kTable.size());
    for (const SnapshotKeyRow& row : kTable) {
        capture.values.push_back(find(row.key)->write());
        // Taking the edits starts a new count from this capture. If capture 4 is never encoded,
        // capture 5 has base 4 while the cache still says 3, so the edits are not trusted and the
        // records are compared, or encoded again if they were dropped.
        if (capture.values.back().takeEdits_) capture.values.back().takeEdits_();
    }
    capture.caches = caches_;
    return capture;
}

SnapshotPieces SnapshotKeys::encodePieces(const SnapshotCapture& capture) {
    const std::vector<SnapshotValue>& values = capture.values;
    RecordTextCaches& caches = *capture.caches;
    // Held to the end, so encodes sharing these caches run one after another and no kept texts are
    // replaced while workers read them.
    std::lock_guard cacheGuard(caches.lock);

    // One slot per value, plain values included, so indexes match the table. It is never resized,
    // which keeps the pointers in `lists` valid.
    std::vector<ListEncoding> encodings(values.size());
    std::vector<ListEncoding*> lists;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i].isRecordList()) continue;
        encodings[i] = {values[i].count_, values[i].slice_, values[i].recordText_, {}, {}};
        const auto kept = caches.byKey.find(kTable[i].key);
        if (values[i].reuse_ && kept != caches.byKey.end() && kept->second) {
            const RecordTextCache* previous = kept->second.get();
            encodings[i].reuse = [&value = values[i], previous](qsizetype begin, qsizetype end,
                                                                RecordText* out) {
                value.reuse_(previous, begin, end, out);
            };
        }
        lists.push_back(&encodings[i]);
    }
    encodeInParallel(lists);
    encodeScatteredAfresh(lists);

    SnapshotPieces pieces;
    pieces.heads.resize(values.size());
    pieces.records.resize(values.size());
    pieces.isList.resize(values.size());
    // Starts with the two outer braces.
    std::size_t size = 2;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string& head = pieces.heads[i];
        if (i) head += ',';
        head += json::serialize(json::string(kTable[i].key));
        head += ':';
        if (values[i].isRecordList()) {
            head += '[';
            pieces.isList[i] = true;
            const std::vector<RecordText>& texts = encodings[i].texts;
            // Counts the closing bracket and the commas between records; the opening bracket is
            // already in the head. Three records add 1 + 2 = 3.
            size += 1 + (texts.empty() ? 0 : texts.size() - 1);
            for (const RecordText& record : texts) size += record.size();
        } else {
            head += stored_json::encode(values[i].value_, 1);
        }
        size += head.size();
    }
    pieces.size = size;

    // Keep this write's texts for the next one.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i].isRecordList()) continue;
        // Must come before the move below: the cache gets a copy of the text handles, which share
        // the packs. An encode that threw never gets here, so the earlier cache stays.
        if (values[i].keep_) caches.byKey[kTable[i].key] = values[i].keep_(encodings[i].texts);
        pieces.records[i] = std::move(encodings[i].texts);
    }
    return pieces;
}

namespace {

// The stamp's member after the last key (the stamp is hex, so it needs no escapes).
std::string stampMember(const std::string& stamp, bool first) {
    if (stamp.empty()) return {};
    return std::string(first ? "" : ",") + '"' + std::string(kSnapshotStampKey) + "\":\"" + stamp + '"';
}

}  // namespace

void SnapshotPieces::setStamp(std::string text) {
    size -= stampMember(stamp, heads.empty()).size();
    stamp = std::move(text);
    size += stampMember(stamp, heads.empty()).size();
}

void SnapshotPieces::forEach(const std::function<void(std::string_view)>& piece) const {
    RecordTextReader reader;
    piece("{");
    for (std::size_t i = 0; i < heads.size(); ++i) {
        piece(heads[i]);
        if (!isList[i]) continue;
        const std::vector<RecordText>& texts = records[i];
        for (std::size_t r = 0; r < texts.size(); ++r) {
            if (r) piece(",");
            piece(reader.text(texts[r]));
        }
        piece("]");
    }
    if (!stamp.empty()) piece(stampMember(stamp, heads.empty()));
    piece("}");
}

std::string SnapshotKeys::encode(const SnapshotCapture& capture, std::size_t headroom) {
    const SnapshotPieces pieces = encodePieces(capture);
    std::string text;
    // Reserves the exact final length: a headroom of 16 and 1000 characters of JSON make 1016
    // bytes, with the opening brace at index 16.
    text.reserve(headroom + pieces.size);
    text.append(headroom, '\0');
    pieces.forEach([&text](std::string_view piece) { text += piece; });
    return text;
}

void SnapshotKeys::read(const json::object& snapshot) const { readRows(snapshot, false); }

void SnapshotKeys::readPresent(const json::object& snapshot) const { readRows(snapshot, true); }

std::vector<const SnapshotKeyRow*> SnapshotKeys::readOrder() const {
    static const std::vector<const SnapshotKeyRow*> order = [] {
        std::vector<const SnapshotKeyRow*> rows;
        for (const SnapshotKeyRow& row : kTable)
            if (row.readRank > 0) rows.push_back(&row);
        std::sort(rows.begin(), rows.end(),
                  [](const SnapshotKeyRow* a, const SnapshotKeyRow* b) { return a->readRank < b->readRank; });
        return rows;
    }();
    return order;
}

void SnapshotKeys::readRows(const json::object& snapshot, bool presentOnly) const {
    for (const SnapshotKeyRow* row : readOrder()) {
        // On a full read a missing key still reaches its reader, which decides what its absence
        // means.
        if (presentOnly && !snapshot.contains(row->key)) continue;
        const Entry& entry = *find(row->key);
        // Decodes and applies at once. Release is false because the snapshot is const and belongs
        // to the caller.
        if (entry.decode)
            entry.decode(snapshot, false)();
        else
            entry.read(snapshot);
    }
}

SnapshotDecoders SnapshotKeys::decoders() const {
    SnapshotDecoders out;
    for (const SnapshotKeyRow* row : readOrder()) {
        const Entry& entry = *find(row->key);
        // Copies the functions, so the result does not refer to `entries_`. Keys with a plain
        // reader are left out and wait for `apply`.
        if (entry.decode) out.decoders_.emplace_back(row->key, entry.decode);
    }
    out.streams_ = streams_;
    return out;
}

std::unique_ptr<StreamedRecordList> SnapshotDecoders::streamFor(std::string_view key) const {
    const auto found = streams_.find(key);
    return found == streams_.end() ? nullptr : found->second();
}

DecodedSnapshotKeys SnapshotDecoders::decode(json::object& snapshot) const {
    // With no streamed lists, every key goes through its ordinary decoder.
    Streamed none;
    return decode(snapshot, none);
}

DecodedSnapshotKeys SnapshotDecoders::decode(json::object& snapshot, Streamed& streamed) const {
    DecodedSnapshotKeys out;
    out.keys.reserve(decoders_.size());
    for (const auto& [key, decode] : decoders_) {
        // Added before decoding, so a key that fails still has an entry to hold its error.
        DecodedSnapshotKeys::Key& decoded = out.keys.emplace_back();
        decoded.key = key;
        try {
            const auto read = streamed.find(key);
            // The streamed list counts only if the snapshot also has the key; otherwise the
            // ordinary decoder deals with its absence.
            if (read != streamed.end() && snapshot.contains(key)) {
                decoded.apply = read->second->finish();
                read->second.reset();
            } else {
                decoded.apply = decode(snapshot, true);
            }
        } catch (...) {
            // Decoding goes on with the next key; the error surfaces only at this key's turn in
            // `apply`.
            decoded.failure = std::current_exception();
        }
        // Runs after a failure as well, so a decoded key never remains in the snapshot.
        snapshot.erase(key);
    }
    return out;
}

void SnapshotKeys::apply(DecodedSnapshotKeys decoded, const json::object& rest) const {
    for (const SnapshotKeyRow* row : readOrder()) {
        const Entry& entry = *find(row->key);
        // Plain readers take their turn among the decoded keys, which keeps the order the same as
        // in `read`.
        if (!entry.decode) {
            entry.read(rest);
            continue;
        }
        const auto found =
            std::find_if(decoded.keys.begin(), decoded.keys.end(),
                         [row](const DecodedSnapshotKeys::Key& k) { return k.key == row->key; });
        // Decoders taken from another state's keys cannot be handed over here.
        if (found == decoded.keys.end()) throw std::logic_error("a snapshot key was not decoded");
        // Thrown before this key is applied. If `jobs` (rank 30) failed, `sessions` (29) and all
        // earlier keys are already in place, while `templateFavouriteIds` (31) and later ones keep
        // their values.
        if (found->failure) std::rethrow_exception(found->failure);
        found->apply();
    }
}
