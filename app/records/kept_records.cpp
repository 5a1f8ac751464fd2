/*
 * Reads stored objects into records that carry the whole object beside the few members taken from
 * it, and writes them back without losing the rest. fromJson fills stored first and derives the
 * members from it. toJson checks the members against what stored yields and returns stored as it
 * is when they agree; otherwise it lays the members over a copy. Changing a record therefore means
 * changing its members and leaving stored alone, as it is both the yardstick and the base.
 */
#include "records/kept_records.h"

#include "records/errors.h"
#include "records/json_read.h"

#include <cstdint>
#include <limits>

namespace json = boost::json;

namespace {

const json::object& objectOf(const json::value& value, const char* what) {
    if (!value.is_object()) throw FormatError(QStringLiteral("%1 is not a map.").arg(QLatin1String(what)));
    return value.get_object();
}

// The text form of a member; none when it is absent or null.
std::optional<QString> textFormOrNone(const json::object& o, std::string_view key) {
    const json::value* v = o.if_contains(key);
    if (!v || v->is_null()) return std::nullopt;
    return json_read::textFormOf(*v);
}

json::value textOrNull(const std::optional<QString>& text) {
    return text ? json_write::text(*text) : json::value(nullptr);
}

}  // namespace

StorageDownload StorageDownload::fromJson(const json::value& json) {
    StorageDownload d;
    d.stored = objectOf(json, "A download record");
    d.id = textFormOrNone(d.stored, "id").value_or(QString());
    d.name = textFormOrNone(d.stored, "name");
    d.path = textFormOrNone(d.stored, "path");
    // A real size loses its fraction, so 12.7 reads as 12. NaN fails both comparisons and ends up
    // as unreadable.
    if (const json::value* size = d.stored.if_contains("size"); size && !size->is_null()) {
        // A number beyond the range of a size is kept as it stands, like a size that is no
        // number, rather than converted into some other size.
        if (size->is_int64())
            d.size = size->get_int64();
        else if (size->is_uint64() && size->get_uint64() <= std::uint64_t(std::numeric_limits<qint64>::max()))
            d.size = static_cast<qint64>(size->get_uint64());
        else if (size->is_double() && size->get_double() > -9.2233720368547758e18 &&
                 size->get_double() < 9.2233720368547758e18)
            d.size = static_cast<qint64>(size->get_double());
        else
            d.sizeUnreadable = true;
    }
    d.savedAt = textFormOrNone(d.stored, "savedAt").value_or(QString());
    return d;
}

json::object StorageDownload::toJson() const {
    // Rereading stored shows whether a member was changed. An unchanged size of 12.7 is thus
    // written back as 12.7, not 12. An empty stored is excluded so that a new record with default
    // members still writes its keys.
    if (!stored.empty() && *this == fromJson(stored)) return stored;
    json::object o = stored;
    o["id"] = json_write::text(id);
    o["name"] = textOrNull(name);
    o["path"] = textOrNull(path);
    // An unreadable size keeps its stored value, since size is none then and would overwrite it
    // with null.
    if (!sizeUnreadable) o["size"] = size ? json::value(*size) : json::value(nullptr);
    o["savedAt"] = json_write::text(savedAt);
    return o;
}

// Stricter than fromJson, which also reads a numeric id or a missing path.
bool StorageDownload::listable(const json::object& stored) {
    const json::value* path = stored.if_contains("path");
    const json::value* id = stored.if_contains("id");
    return path && path->is_string() && id && id->is_string();
}

template <class Kind>
KeptRecord<Kind> KeptRecord<Kind>::fromJson(const json::value& json) {
    KeptRecord r;
    r.stored = objectOf(json, "A stored record");
    r.id = textFormOrNone(r.stored, "id").value_or(QString());
    return r;
}

template <class Kind>
json::object KeptRecord<Kind>::toJson() const {
    // The comparison is on text forms, so a stored numeric id 7 that still reads "7" is written
    // back as a number.
    if (textFormOrNone(stored, "id").value_or(QString()) == id) return stored;
    json::object o = stored;
    o["id"] = json_write::text(id);
    return o;
}

// The template bodies exist only here, and the header declares these instantiations extern. A new
// kind needs its line in both places, or other files won't link.
template struct KeptRecord<kept_kind::InboxItem>;
template struct KeptRecord<kept_kind::InboxRequest>;
template struct KeptRecord<kept_kind::IncomingContactRequest>;
template struct KeptRecord<kept_kind::IncomingTeamRequest>;
template struct KeptRecord<kept_kind::NetworkRequest>;
template struct KeptRecord<kept_kind::Automation>;
template struct KeptRecord<kept_kind::AutomationRun>;
