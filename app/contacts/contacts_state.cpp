/*
 * Builds the contacts' part of the state with its five operation groups and ties three of its
 * fields to snapshot keys. Each key pairs a function that turns the field into JSON with one that
 * refills it from a loaded snapshot. Open conversations get no key, so they last only as long as
 * the running program.
 */
#include "contacts/contacts_state.h"

#include "contacts/contact_invitations.h"
#include "contacts/network_request_refresh.h"
#include "contacts/shared_jobs.h"
#include "contacts/contact_messages.h"
#include "contacts/contact_sync.h"

#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

namespace json = boost::json;

namespace {
// Only the newest messages of a thread are written; the thread in memory keeps them all.
constexpr qsizetype kStoredThreadMessages = 100;
}  // namespace

// The first two groups receive this object while it is still being built, so their constructors
// must not reach for groups declared after them.
ContactsState::ContactsState(StateCore& core)
    : StateGroup(core),
      sync_(std::make_unique<ContactSync>(core, *this)),
      messages_(std::make_unique<ContactMessages>(core, *this)),
      invitations_(std::make_unique<ContactInvitations>(core)),
      sharedJobs_(std::make_unique<SharedJobs>(core)),
      networkRequests_(std::make_unique<NetworkRequestRefresh>(core)) {}

// Defined here because the header only forward-declares the group classes, and unique_ptr needs
// their complete types to delete them.
ContactsState::~ContactsState() = default;

// The callbacks capture this object, so they must not run after it is destroyed.
void ContactsState::registerKeys(SnapshotKeys& keys) {
    keys.add(
        "blockedContactIds", [this] { return json::value(json_write::textList(blockedContactIds_)); },
        [this](const json::object& s) {
            blockedContactIds_ = snapshot_read::withoutDuplicates(
                snapshot_read::textEntriesStrict(s, "blockedContactIds").value_or(QStringList()));
        });
    keys.add(
        "contacts", [this] { return SnapshotValue::records(contacts_, 256); },
        [this](const json::object& s) {
            contacts_ = snapshot_read::recordListInParallel<ContactChannel>(s, "contacts", 256);
        });
    keys.add(
        "directMessages",
        [this] {
            json::object threads;
            // A thread of 130 messages is written as 100, so restoring that snapshot loses the 30
            // oldest.
            for (auto it = directMessages_.cbegin(); it != directMessages_.cend(); ++it)
                threads[json_read::toJsonString(it.key())] =
                    json_write::recordList(snapshot_read::newest(it.value(), kStoredThreadMessages));
            return json::value(std::move(threads));
        },
        [this](const json::object& s) {
            // Emptied first, since inserting alone would keep threads that the snapshot doesn't
            // hold.
            directMessages_.clear();
            const json::object& threads = snapshot_read::objectOrEmpty(s, "directMessages");
            for (const auto& member : threads)
                directMessages_.insert(json_read::toQString(std::string_view(member.key())),
                                       json_read::recordList<TeamMessage>(threads, member.key()));
        });
}
