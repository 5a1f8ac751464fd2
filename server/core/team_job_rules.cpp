/*
 * Works out the job to store from the stored job, the incoming one and the facts about the caller,
 * without touching the database or changing its inputs. applyWrite takes one of three paths: a
 * forced release, a new job or an update. The last two start from a copy of the incoming job,
 * overwrite what the caller may not decide, settle who holds the claim and then merge the audit
 * trail. A refused write throws before anything is returned, so there is no partial result to
 * store.
 */
#include "core/team_job_rules.h"

#include <set>

#include "core/http_core.h"
#include "core/team_access.h"
#include "core/team_wire.h"

namespace service::team_jobs {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// Put back from the stored job on each update, except when a manager edits a job that nobody has
// claimed.
constexpr const char* kProtected[] = {"title",           "description", "templateIds", "templateSnapshots",
                                      "documentStarted", "dueDate",     "price",       "createdByName",
                                      "createdByEmail"};
// Put back when an update is neither a review nor a hand-in, so an ordinary edit cannot carry an
// approval along.
constexpr const char* kApproval[] = {"approvalStatus", "approvedAt", "approvedByName", "approvedByEmail",
                                     "reviewNote"};

const char* const kReviewers = "Only a manager or the Job creator can review this work.";
const char* const kAssigners = "Only the team owner or an administrator can assign this Job to someone else.";
const char* const kInactive = "Choose an active team member.";

// Addresses pass through team::email so that they compare equal to callerEmail. A missing address
// gives an empty string, so callers test for empty before they compare two of them.
std::string emailOf(const object& job, const char* key) {
    const auto text = team_wire::optionalText(job, key);
    return text ? team::email(*text) : std::string();
}

// The address alone makes a claim; a name in claimedBy without one counts for nothing.
bool claimed(const object& job) { return !emailOf(job, "claimedByEmail").empty(); }

std::string textOf(const object& job, const char* key) {
    return team_wire::optionalText(job, key).value_or(std::string());
}

// A key missing from the source is set to null in the target, so a value the client sent under it
// cannot survive.
void copyKey(object& to, const object& from, const char* key) {
    if (const auto* value = from.if_contains(key)) {
        to[key] = *value;
    } else {
        to[key] = nullptr;
    }
}

// Anything but an array counts as an empty list. The result is a copy, free to be changed.
array listOf(const object& job, const char* key) {
    const auto* value = job.if_contains(key);
    return value && value->is_array() ? value->as_array() : array{};
}

// The stored entries, then each entry the write adds, in the writer's name.
array mergedTrail(const object* stored, const object& incoming, const std::string& callerEmail) {
    array trail = stored ? listOf(*stored, "auditTrail") : array{};
    // An entry is known by its id or, without one, by its action, details and time together. The
    // prefixes keep an id from matching such a combined text.
    const auto key = [](const object& entry) {
        const auto id = team_wire::optionalText(entry, "id").value_or("");
        if (!id.empty()) return "id:" + id;
        return "entry:" + boost::json::serialize(entry.contains("action") ? entry.at("action") : value()) +
               "|" + boost::json::serialize(entry.contains("details") ? entry.at("details") : value()) + "|" +
               boost::json::serialize(entry.contains("createdAt") ? entry.at("createdAt") : value());
    };
    std::set<std::string> known;
    for (const auto& entry : trail)
        if (entry.is_object()) known.insert(key(entry.as_object()));
    for (const auto& entry : listOf(incoming, "auditTrail")) {
        if (!entry.is_object()) continue;
        object added = entry.as_object();
        // The key is taken before the actor is overwritten, and inserting it also catches repeats
        // within one write. With a and b stored, an incoming a, an altered b under the same id,
        // and c twice give a, b, c, with b as it was stored.
        if (!known.insert(key(added)).second) continue;
        added["actorEmail"] = callerEmail;
        trail.push_back(std::move(added));
    }
    return trail;
}

// A set, so repeated addresses and their order do not matter when assignments are compared.
std::set<std::string> emailsOf(const object& job, const char* key) {
    std::set<std::string> emails;
    for (const auto& entry : listOf(job, key))
        if (entry.is_string()) emails.insert(team::email(entry.as_string()));
    return emails;
}

// Who holds the claim after the write. A new claim names an active member, in the name the team
// knows them by; the claim as stored keeps its stored name; no claim holds no name either.
void settleClaim(object& job, const object* stored, const JobWrite& write) {
    const std::string claimant = emailOf(job, "claimedByEmail");
    if (claimant.empty()) {
        job["claimedBy"] = nullptr;
        job["claimedByEmail"] = nullptr;
        return;
    }
    // An unchanged holder is not looked up again, so a job can still be updated after its claimant
    // has stopped being an active member.
    if (stored && claimant == emailOf(*stored, "claimedByEmail")) {
        copyKey(job, *stored, "claimedBy");
        copyKey(job, *stored, "claimedByEmail");
        return;
    }
    const auto member = write.activeMember(claimant);
    if (!member) throw ApiError(400, kInactive);
    // Both values come from the member list, so a client cannot claim under a made-up name.
    job["claimedBy"] = member->name;
    job["claimedByEmail"] = member->email;
}

// Someone who does not manage the team claims and releases only for themselves: the claim is
// theirs or nobody's, and the assignees are the ones stored, or themselves.
void requireOwnAssignment(const object& job, const object* stored, const JobWrite& write) {
    const std::string claimant = emailOf(job, "claimedByEmail");
    if (!claimant.empty() && claimant != write.callerEmail) throw ApiError(403, kAssigners);
    // With A stored and B calling, the lists A and B, B alone and an empty one all pass, while any
    // list with C is refused. Only additions are limited, not removals.
    const std::set<std::string> kept = stored ? emailsOf(*stored, "assigneeEmails") : std::set<std::string>{};
    for (const auto& email : emailsOf(job, "assigneeEmails"))
        if (email != write.callerEmail && !kept.contains(email)) throw ApiError(403, kAssigners);
}

void clearCompletion(object& job) {
    job["completedAt"] = nullptr;
    job["completedByName"] = nullptr;
    job["completedByEmail"] = nullptr;
    job["completionNote"] = "";
}

void clearApproval(object& job) {
    job["approvalStatus"] = "not_required";
    job["approvedAt"] = nullptr;
    job["approvedByName"] = nullptr;
    job["approvedByEmail"] = nullptr;
    job["reviewNote"] = "";
}

}  // namespace

// The order of steps matters: permissions are judged on the stored job, protected fields are
// restored next, and only then are the claim, the approval and the trail settled on what is left.
object applyWrite(const std::optional<object>& stored, const object& incoming, const JobWrite& write) {
    object job = incoming;
    job["teamId"] = write.teamId;
    job["teamName"] = write.teamName;
    job["origin"] = "team";

    // Comes first because a release follows its own rule: only ownership counts, and the checks on
    // claims and archived work below do not apply.
    if (write.forceUnclaim) {
        if (!write.owner) throw ApiError(403, "Only the team owner can release another member's claim.");
        if (!stored) throw ApiError(404, "This Job is no longer available. Refresh the team.");
        if (!claimed(*stored)) throw ApiError(409, "This Job is not claimed by anyone.");
        // A release changes the claim and nothing else.
        object released = *stored;
        released["teamId"] = write.teamId;
        released["teamName"] = write.teamName;
        released["origin"] = "team";
        released["status"] = "ready";
        released["claimedBy"] = nullptr;
        released["claimedByEmail"] = nullptr;
        released["assigneeNames"] = array{};
        released["assigneeEmails"] = array{};
        // The only value taken from the request; if it is missing, null is stored.
        copyKey(released, incoming, "updatedAt");
        return released;
    }

    if (!stored) {
        // Whoever sends a new job created it.
        job["createdByName"] = write.callerName;
        job["createdByEmail"] = write.callerEmail;
        // The first assignee takes the claim.
        const array assignees = listOf(job, "assigneeEmails");
        // Set before the assignment check, so the check sees the claim that will really be stored.
        // It replaces any claimant the client named itself.
        if (!assignees.empty()) job["claimedByEmail"] = team::email(assignees.front().as_string());
        if (!write.manager) requireOwnAssignment(job, nullptr, write);
        settleClaim(job, nullptr, write);
        // A claimed job starts as active whatever status was sent. An unclaimed one keeps its
        // status, except that archived becomes ready, since no work has been done yet.
        if (claimed(job)) {
            job["status"] = "active";
        } else if (textOf(job, "status") == "archived") {
            job["status"] = "ready";
        }
        // Completion and approval come from work done on the job, never with a new one.
        clearCompletion(job);
        clearApproval(job);
        job["auditTrail"] = mergedTrail(nullptr, incoming, write.callerEmail);
        return job;
    }

    const object& before = *stored;
    const bool review = write.reviewAction;
    // The test for empty matters: a job without a recorded creator belongs to nobody.
    const bool creator =
        !emailOf(before, "createdByEmail").empty() && emailOf(before, "createdByEmail") == write.callerEmail;
    const bool mine = claimed(before) && emailOf(before, "claimedByEmail") == write.callerEmail;
    // Judged by the stored claim and the incoming one together: nobody held the job, and the
    // caller now names themselves.
    const bool claiming = !claimed(before) && emailOf(job, "claimedByEmail") == write.callerEmail;
    const bool managesUnclaimed = write.manager && !claimed(before);

    // A review is the one way to write to an archived job, which is how requested changes can
    // reopen it.
    if (textOf(before, "status") == "archived" && !review)
        throw ApiError(409, "Completed work is read-only. Request changes to reopen it.");
    if (review && !write.manager && !creator) throw ApiError(403, kReviewers);
    // Being a manager is not enough once someone has claimed the job: outside a review, only the
    // claimant can then write to it.
    if (!review && !mine && !claiming && !managesUnclaimed)
        throw ApiError(403, "Only the person who claimed this Job can complete its work.");
    if (claiming) {
        const array assigned = listOf(before, "assigneeEmails");
        // A job without assignees is open to any claimant; otherwise the caller must be on the
        // stored list. The incoming list is not asked, since the client could have added itself
        // there.
        bool mineToClaim = assigned.empty();
        for (const auto& email : assigned)
            mineToClaim =
                mineToClaim || (email.is_string() && team::email(email.as_string()) == write.callerEmail);
        if (!mineToClaim) throw ApiError(403, "This Job is assigned to another person.");
    }
    if (!managesUnclaimed) {
        for (const char* key : kProtected) copyKey(job, before, key);
    }
    // The creator is who sent the job first, whoever writes it later.
    copyKey(job, before, "createdByName");
    copyKey(job, before, "createdByEmail");
    if (review && !write.manager) {
        // A creator's review judges the work; it moves nobody.
        for (const char* key : {"claimedBy", "claimedByEmail", "assigneeNames", "assigneeEmails"})
            copyKey(job, before, key);
    } else if (!write.manager) {
        requireOwnAssignment(job, &before, write);
    }
    // Runs after the fields are restored and the assignment is checked, so a creator's review ends
    // up with the stored claim.
    settleClaim(job, &before, write);

    const std::string status = textOf(job, "status");
    const std::string approval = textOf(job, "approvalStatus");
    if (review) {
        if (approval != "approved" && approval != "changes_requested")
            throw ApiError(400, "A review either approves the work or requests changes.");
        if (approval == "approved") {
            // Only the address is stamped here; the approver's name and the time stay as sent.
            job["approvedByEmail"] = write.callerEmail;
        } else {
            job["approvedAt"] = nullptr;
            job["approvedByName"] = nullptr;
            job["approvedByEmail"] = nullptr;
        }
    } else if (status == "archived" && (mine || claiming)) {
        // The claimant hands in the work: it waits for a review, unless the claimant created
        // the job and so signs it off themselves. A review note is the reviewer's to write.
        job["reviewNote"] = "";
        // Waiting for a review means that nobody has approved yet, so any approver sent along is
        // wiped.
        if (approval == "pending") {
            job["approvedAt"] = nullptr;
            job["approvedByName"] = nullptr;
            job["approvedByEmail"] = nullptr;
        } else if (creator) {
            // The creator may close their own work without a review, and an approval then carries
            // their address.
            if (approval == "approved") job["approvedByEmail"] = write.callerEmail;
        } else {
            // A claimant who did not create the job can hand it in only as pending; any other
            // approval value is refused here.
            throw ApiError(403, kReviewers);
        }
    } else {
        for (const char* key : kApproval) copyKey(job, before, key);
    }
    // Built from the stored trail and the raw incoming one, so entries the client left out stay in
    // place.
    job["auditTrail"] = mergedTrail(&before, incoming, write.callerEmail);
    return job;
}

}  // namespace service::team_jobs
