/*
 * Turns library items, user profiles, contact connections and visibility settings into JSON
 * objects and back, and makes changed copies of the first three. A record enters through fromJson,
 * which picks its fields out by key, and leaves through toJson under the same keys. Nothing links
 * the two key lists, so a new field needs a line in both or it is lost on the next round trip. The
 * copyWith methods leave the original untouched.
 */
#include "records/library_records.h"

#include "records/json_read.h"

using namespace json_read;

// ---- LibraryItem -----------------------------------------------------------------------------

LibraryItem LibraryItem::fromJson(const value& json) {
    const object& o = requireMap(json, "Library item");
    LibraryItem item;
    item.id = strictText(o, "id");
    item.name = textOr(o, "name", QStringLiteral("Untitled"));
    item.kind = textOr(o, "kind", QStringLiteral("file"));
    // addedAt is a plain RecordTime and has to end up with a value, while updatedAt below is
    // optional and can stay unset; toJson mirrors this with date for one and optionalDate for the
    // other.
    item.addedAt = dateBOrNow(o, "addedAt");
    item.parentId = optionalText(o, "parentId");
    item.path = optionalText(o, "path");
    item.size = wholeNumberOr(o, "size", 0);
    item.owner = textOr(o, "owner", QString());
    item.updatedAt = dateB(o, "updatedAt");
    item.contentType = textOr(o, "contentType", QString());
    item.tags = textList(o, "tags");
    item.sharedWith = textList(o, "sharedWith");
    item.collection = textOr(o, "collection", QStringLiteral("mine"));
    item.lastActivity = textOr(o, "lastActivity", QString());
    return item;
}

object LibraryItem::toJson() const {
    using namespace json_write;
    object o;
    // Matches the fourteen emplace calls below; raise it when adding a field. Boost.JSON keeps
    // insertion order, so the order of the calls is the order of the keys in the output.
    o.reserve(14);
    o.emplace("id", text(id));
    o.emplace("name", text(name));
    o.emplace("kind", text(kind));
    o.emplace("addedAt", date(addedAt));
    o.emplace("parentId", optionalText(parentId));
    o.emplace("path", optionalText(path));
    o.emplace("size", size);
    o.emplace("owner", text(owner));
    o.emplace("updatedAt", optionalDate(updatedAt));
    o.emplace("contentType", text(contentType));
    o.emplace("tags", textList(tags));
    o.emplace("sharedWith", textList(sharedWith));
    o.emplace("collection", text(collection));
    o.emplace("lastActivity", text(lastActivity));
    return o;
}

// Kind, path, size, owner, tags and the other fields outside Changes carry over as they are.
// updatedAt does not advance by itself: a caller that renames an item has to pass the new time as
// well if the rename should count as an update.
LibraryItem LibraryItem::copyWith(const Changes& c) const {
    LibraryItem copy = *this;
    if (c.name) copy.name = *c.name;
    // clearParent is tested first because an unset parentId already means no change and cannot
    // also mean no parent. With clearParent true and parentId "a", the copy has no parent.
    if (c.clearParent)
        copy.parentId.reset();
    else if (c.parentId)
        copy.parentId = c.parentId;
    if (c.updatedAt) copy.updatedAt = c.updatedAt;
    if (c.sharedWith) copy.sharedWith = *c.sharedWith;
    if (c.lastActivity) copy.lastActivity = *c.lastActivity;
    return copy;
}

// ---- AccountProfile --------------------------------------------------------------------------

AccountProfile AccountProfile::fromJson(const value& json) {
    const object& o = requireMap(json, "profile");
    AccountProfile profile;
    profile.name = textOr(o, "name", QStringLiteral("Brelt user"));
    profile.email = textOr(o, "email", QString());
    profile.displayName = textOr(o, "displayName", QString());
    profile.jobTitle = textOr(o, "jobTitle", QString());
    profile.company = textOr(o, "company", QString());
    profile.phone = textOr(o, "phone", QString());
    profile.location = textOr(o, "location", QString());
    profile.timeZone = textOr(o, "timeZone", QString());
    profile.avatarPath = textOr(o, "avatarPath", QString());
    return profile;
}

object AccountProfile::toJson() const {
    using json_write::text;
    object o;
    o.reserve(9);
    o.emplace("name", text(name));
    o.emplace("email", text(email));
    o.emplace("displayName", text(displayName));
    o.emplace("jobTitle", text(jobTitle));
    o.emplace("company", text(company));
    o.emplace("phone", text(phone));
    o.emplace("location", text(location));
    o.emplace("timeZone", text(timeZone));
    o.emplace("avatarPath", text(avatarPath));
    return o;
}

// A set but empty string counts as a change: email holding "" erases the address, while an unset
// email keeps it.
AccountProfile AccountProfile::copyWith(const Changes& c) const {
    AccountProfile copy = *this;
    if (c.name) copy.name = *c.name;
    if (c.email) copy.email = *c.email;
    if (c.displayName) copy.displayName = *c.displayName;
    if (c.jobTitle) copy.jobTitle = *c.jobTitle;
    if (c.company) copy.company = *c.company;
    if (c.phone) copy.phone = *c.phone;
    if (c.location) copy.location = *c.location;
    if (c.timeZone) copy.timeZone = *c.timeZone;
    if (c.avatarPath) copy.avatarPath = *c.avatarPath;
    return copy;
}

QString AccountProfile::displayLabel() const {
    // Trimming comes before the emptiness test so that a display name of blanks alone falls back
    // to name: "   " gives name, " Ops " gives "Ops".
    const QString chosen = displayName.trimmed();
    return chosen.isEmpty() ? name : chosen;
}

// ---- ContactChannel --------------------------------------------------------------------------

ContactChannel ContactChannel::fromJson(const value& json) {
    const object& o = requireMap(json, "contact");
    ContactChannel contact;
    contact.id = strictText(o, "id");
    contact.token = strictText(o, "token");
    contact.memberToken = optionalText(o, "memberToken");
    contact.role = textOr(o, "role", QStringLiteral("member"));
    contact.peerName = textOr(o, "peerName", QStringLiteral("Brelt contact"));
    contact.peerEmail = textOr(o, "peerEmail", QString());
    contact.status = textOr(o, "status", QStringLiteral("pending"));
    contact.invitedEmail = optionalText(o, "invitedEmail");
    contact.peerProfile = map(o, "peerProfile");
    return contact;
}

object ContactChannel::toJson() const {
    using namespace json_write;
    object o;
    o.reserve(9);
    o.emplace("id", text(id));
    o.emplace("token", text(token));
    o.emplace("memberToken", optionalText(memberToken));
    o.emplace("role", text(role));
    o.emplace("peerName", text(peerName));
    o.emplace("peerEmail", text(peerEmail));
    o.emplace("status", text(status));
    o.emplace("invitedEmail", optionalText(invitedEmail));
    // The object is copied in as it is, without going through AccountProfile, so keys that
    // AccountProfile lacks are written out too.
    o.emplace("peerProfile", peerProfile);
    return o;
}

// Only the peer's details and the status can change; id, both tokens, role and invitedEmail stay
// those of the original connection. A new peerProfile replaces the whole object and is not merged
// key by key.
ContactChannel ContactChannel::copyWith(const Changes& c) const {
    ContactChannel copy = *this;
    if (c.peerName) copy.peerName = *c.peerName;
    if (c.peerEmail) copy.peerEmail = *c.peerEmail;
    if (c.status) copy.status = *c.status;
    if (c.peerProfile) copy.peerProfile = *c.peerProfile;
    return copy;
}

// ---- ContactVisibility -----------------------------------------------------------------------

ContactVisibility ContactVisibility::fromJson(const value& json) {
    const object& o = requireMap(json, "contact visibility");
    ContactVisibility v;
    v.professionalDetails = boolOr(o, "professionalDetails", true);
    v.email = boolOr(o, "email", true);
    // phone is the only flag with a fallback of false: settings stored without this key keep the
    // number hidden, while a missing email key leaves the address visible.
    v.phone = boolOr(o, "phone", false);
    v.location = boolOr(o, "location", true);
    v.localTime = boolOr(o, "localTime", true);
    v.sharedTeams = boolOr(o, "sharedTeams", true);
    v.sharedJobs = boolOr(o, "sharedJobs", true);
    v.onlineStatus = boolOr(o, "onlineStatus", true);
    v.activity = boolOr(o, "activity", true);
    return v;
}

object ContactVisibility::toJson() const {
    object o;
    o.reserve(9);
    o.emplace("professionalDetails", professionalDetails);
    o.emplace("email", email);
    o.emplace("phone", phone);
    o.emplace("location", location);
    o.emplace("localTime", localTime);
    o.emplace("sharedTeams", sharedTeams);
    o.emplace("sharedJobs", sharedJobs);
    o.emplace("onlineStatus", onlineStatus);
    o.emplace("activity", activity);
    return o;
}
