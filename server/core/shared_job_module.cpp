/*
 * Lets one person send a job to a connected contact, and lets the two work on it through a single
 * stored row. That row holds the job as JSON, with the work status and the offer status also kept
 * as columns, which win when the job is listed. The recipient answers the offer and pushes work,
 * the sender reviews it, and each change merges into the stored copy so that neither side can
 * overwrite what belongs to the other. Evidence uploads take a streamed path: they are admitted,
 * judged once their fields are known, and recorded after the bytes have arrived.
 */
#include "core/shared_job_module.h"

#include "core/list_pages.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <set>

#include "core/activity_items.h"
#include "core/multipart_reader.h"
#include "core/secrets.h"
#include "core/storage_limits.h"
#include "core/team_access.h"
#include "core/team_files.h"
#include "core/team_text.h"
#include "core/team_wire.h"

namespace service {

namespace {

using Access = ApiRouter::Access;
using boost::json::array;
using boost::json::object;
using boost::json::value;

const char* const kWrongToken = "The personal token does not match this account.";
const char* const kNotFound = "That shared Job could not be found.";
const char* const kTooLarge = "Evidence files are limited to 50 MB.";

// What stays as the sender wrote it whatever the recipient sends: the offer itself.
constexpr const char* kSenderOwned[] = {
    "id",    "title",   "description", "createdByName",     "createdByEmail",   "sharedId",         "origin",
    "price", "dueDate", "templateIds", "templateSnapshots", "counterpartyName", "counterpartyEmail"};
constexpr const char* kApprovalFields[] = {"approvalStatus", "approvedAt", "approvedByName",
                                           "approvedByEmail"};

// Gates the status wherever one comes from a client. Sending and pushing answer 400 to other
// words, while an accepted answer keeps the stored status instead.
bool workStatus(const std::string& status) {
    return status == "ready" || status == "active" || status == "archived";
}

// A missing key and a value that is not a string both read as empty, so callers need no type check
// of their own.
std::string textOf(const object& o, const char* key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// The moment as the job's dates are written: ISO-8601 in UTC with milliseconds.
std::string isoTime(std::int64_t ms) {
    // Whole seconds go through the calendar and the remainder is printed as three digits: 1500 ms
    // gives second 1 and remainder 500, so "1970-01-01T00:00:01.500Z".
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

// Gives back a copy, so the caller can overwrite fields without touching the request body. A
// missing job and one with an unreadable value both end in a 400.
object readJob(const object& body) {
    const auto* job = body.if_contains("job");
    if (!job) throw ApiError(400, "The request carries no job.");
    if (const auto problem = team_wire::jobProblem(*job))
        throw ApiError(400, "The job's \"" + *problem + "\" value is not in a form Brelt can read.");
    return job->as_object();
}

// Stored text that does not parse, or is not an object, becomes an empty object, so one bad row
// does not make a whole listing fail.
object parsedJob(const std::string& json) {
    boost::system::error_code ec;
    auto parsed = boost::json::parse(json, ec);
    return !ec && parsed.is_object() ? std::move(parsed.as_object()) : object{};
}

// The recipient's copy over the stored one: their work, answers and status, with the offer's
// own fields as the sender wrote them, approval only ever asked for (never given), and an
// audit trail that only grows.
object recipientWrite(const object& stored, const object& incoming, const std::string& callerEmail) {
    // Starts from the recipient's copy, so a field not handled below is taken as they sent it. A
    // new field that belongs to the sender has to be added to kSenderOwned, or the recipient can
    // change it.
    object job = incoming;
    for (const char* key : kSenderOwned) {
        if (const auto* kept = stored.if_contains(key)) {
            job[key] = *kept;
        } else {
            // A field the stored offer lacks is removed as well; otherwise a recipient could add a
            // price to an offer that was sent without one.
            job.erase(key);
        }
    }
    job["syncToken"] = nullptr;
    // Asking for approval clears the previous decision, so a job that was approved earlier does
    // not keep its old approver while it waits again. With another value the stored approval
    // fields are put back, so a recipient who sends "approved" changes nothing.
    if (textOf(incoming, "approvalStatus") == "pending") {
        job["approvalStatus"] = "pending";
        job["approvedAt"] = nullptr;
        job["approvedByName"] = nullptr;
        job["approvedByEmail"] = nullptr;
    } else {
        for (const char* key : kApprovalFields) {
            if (const auto* kept = stored.if_contains(key)) {
                job[key] = *kept;
            } else {
                job.erase(key);
            }
        }
    }
    // A review note is the reviewer's to write.
    if (const auto* note = stored.if_contains("reviewNote")) {
        job["reviewNote"] = *note;
    } else {
        job.erase("reviewNote");
    }
    const auto trailOf = [](const object& o) {
        const auto* v = o.if_contains("auditTrail");
        return v && v->is_array() ? v->as_array() : array{};
    };
    // Starting from the stored entries means the recipient can neither drop nor edit one. With
    // stored ids a and b, an incoming trail of b (altered) and c gives a, b (as stored) and c.
    array trail = trailOf(stored);
    std::set<std::string> known;
    for (const auto& entry : trail)
        known.insert(
            boost::json::serialize(entry.as_object().contains("id") ? entry.as_object().at("id") : entry));
    // The insert fails for an entry already known, which also drops repeats inside the incoming
    // trail. Entries are matched by id, or by their whole content when they have none.
    for (const auto& entry : trailOf(incoming)) {
        object added = entry.as_object();
        if (!known.insert(boost::json::serialize(added.contains("id") ? added.at("id") : value(added)))
                 .second)
            continue;
        // A new entry is credited to the authenticated caller, whatever address it arrived with.
        added["actorEmail"] = callerEmail;
        trail.push_back(std::move(added));
    }
    job["auditTrail"] = std::move(trail);
    return job;
}

}  // namespace

void SharedJobModule::registerRoutes(ApiRouter& router) {
    // Adapts a member function to the router's handler form. requireCaller runs before the method,
    // so the handlers can rely on having a caller.
    const auto route = [this](auto method) {
        return [this, method](const httplib::Request& req, httplib::Response& res, const RouteContext& ctx) {
            (this->*method)(req, res, ctx.requireCaller());
        };
    };
    router.add("POST", "/api/shared-jobs", Access::Collaboration, route(&SharedJobModule::send));
    router.addLarge("GET", "/api/shared-jobs", Access::Collaboration,
                    list_pages::onListThreads(route(&SharedJobModule::list)));
    router.add("PATCH", "/api/shared-jobs", Access::Collaboration, route(&SharedJobModule::update));
    // A multipart upload is streamed before it gets here; one that arrives whole was not one.
    router.add("POST", "/api/shared-job-files", Access::Collaboration,
               [](const httplib::Request&, httplib::Response&, const RouteContext&) {
                   throw ApiError(400, "The upload carries no file.");
               });
}

// Returning null means the request is not streamed here and is left to its ordinary route. For a
// match, the three hooks run the upload: admit looks at the account, judge at the form fields, and
// complete records the finished file.
std::unique_ptr<HttpServer::BodySink> SharedJobModule::openUpload(const httplib::Request& req) {
    if (req.method != "POST" || req.path != "/api/shared-job-files") return nullptr;
    const auto boundary = MultipartReader::boundaryOf(req.get_header_value("Content-Type"));
    if (!boundary) return nullptr;
    UploadHooks hooks;
    hooks.admit = [this](const httplib::Request& r) {
        storage_limits::admitUpload(context_, r, authenticate_(r).email);
    };
    // The shared job must be the caller's before a byte of its evidence is stored.
    hooks.judge = [this](const httplib::Request& r, const std::map<std::string, std::string>& fields) {
        // The hooks are handed the request and not a caller, so each one authenticates for itself.
        const Caller caller = authenticate_(r);
        const auto found = fields.find("jobId");
        const std::string sharedId = found == fields.end() ? std::string() : found->second;
        team_text::requireReadableId(sharedId, "shared Job");
        // The allowance returned here is a first answer, taken before the file is stored.
        // completeEvidence asks again, since other uploads may finish in between.
        return context_.store().read([&](SqlConnection& db) {
            const auto row =
                db.queryOne("SELECT sender_email, recipient_email FROM shared_jobs WHERE id = ?", {sharedId});
            // Someone else's job gets the same 404 as an id that does not exist, so the reply does
            // not tell the two apart.
            if (sharedId.empty() || !row || (row->text(0) != caller.email && row->text(1) != caller.email))
                throw ApiError(404, kNotFound);
            return storage_limits::allowance(db, context_.config(), caller.email);
        });
    };
    hooks.complete = [this](const httplib::Request& r, const StreamedUpload& upload, httplib::Response& res) {
        completeEvidence(r, upload, res);
    };
    return openStreamedUpload(context_.config().dataDir, *boundary, kMaxEvidenceBytes, kTooLarge,
                              std::move(hooks));
}

// Checks the sender and the body first, then overwrites the identity and state fields inside the
// job, so what is stored comes from the authenticated caller and not from the client's copy.
void SharedJobModule::send(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto body = readJsonObject(req);
    const std::string senderToken = textField(body, "senderToken");
    team::requireActor(caller, textField(body, "senderEmail"), &senderToken);
    const std::string id = textField(body, "id");
    if (!team_text::readableId(id)) throw ApiError(400, "The shared Job id is not in the expected form.");
    const std::string recipient = team::email(textField(body, "recipientEmail"));
    object job = readJob(body);
    // A status that is missing, empty or not a string becomes "ready"; other text has to be one of
    // the three work statuses.
    const std::string status = textOf(job, "status").empty() ? "ready" : textOf(job, "status");
    if (!workStatus(status))
        throw ApiError(400, "The job's \"status\" value is not in a form Brelt can read.");
    // The sender's personal token rides in the job the app builds; it is the sender's credential
    // and never goes to the other person.
    job["syncToken"] = nullptr;
    // The recipient sees the job as coming from whoever sent it, not from whoever it names.
    job["createdByName"] = caller.name;
    job["createdByEmail"] = caller.email;
    // Both id fields take the shared id, so the job's own id from the sender's app is replaced in
    // the stored copy.
    job["id"] = id;
    job["sharedId"] = id;
    job["status"] = status;
    job["offerStatus"] = "pending";
    job["origin"] = "sent";

    // The contact check, the duplicate check, the insert and the activity item share one write.
    // The store has a single writer, so no other write can end the connection or take the id
    // between the check and the insert.
    context_.store().write([&](SqlConnection& db) {
        // The connection counts in both directions, which is why the two addresses are bound twice
        // in swapped order. The EXISTS clause also wants the contact listed as a member, so a
        // contact workspace whose member has no member row does not count as connected.
        const auto connected = db.queryOne(
            "SELECT 1 FROM workspaces w WHERE w.kind = 'contact' AND w.deleted_at IS NULL AND "
            "((w.owner_email = ? AND w.member_email = ?) OR (w.owner_email = ? AND w.member_email = ?)) AND "
            "EXISTS(SELECT 1 FROM members m WHERE m.workspace_id = w.id AND m.email_norm = w.member_email)",
            {caller.email, recipient, recipient, caller.email});
        if (!connected) throw ApiError(403, "A Job can only be sent to a connected contact.");
        if (db.queryOne("SELECT 1 FROM shared_jobs WHERE id = ?", {id}))
            throw ApiError(409, "That shared Job id is already in use.");
        const auto now = context_.now();
        db.exec(
            "INSERT INTO shared_jobs(id, sender_email, recipient_email, status, offer_status, job_json, "
            "created_at, "
            "updated_at) VALUES(?, ?, ?, ?, 'pending', ?, ?, ?)",
            {id, caller.email, recipient, status, boost::json::serialize(job), now, now});
        const std::string& senderName = caller.name;
        // The item is filed under the recipient's address, so the offer appears in their activity
        // and not in the sender's.
        addActivityItem(db, ActivityItem{recipient,
                                         "job_offer",
                                         senderName + " sent you a Job",
                                         textOf(job, "title"),
                                         id,
                                         senderName,
                                         caller.email,
                                         {{"sharedId", id},
                                          {"jobId", id},
                                          {"senderName", senderName},
                                          {"senderEmail", caller.email},
                                          {"title", textOf(job, "title")}}});
    });
    sendJson(res, 200, object{});
}

// Reads one page of the jobs the caller sent or received, and rebuilds each job from its JSON with
// the row's columns laid over it.
void SharedJobModule::list(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    if (team::email(team::param(req, "email")) != caller.email)
        throw ApiError(403, "Shared Jobs can only be read for your own account.");
    // The personal token is asked for in the query as well, on top of the authentication that
    // already produced the caller.
    if (!constantTimeEquals(team::param(req, "token"), caller.token)) throw ApiError(403, kWrongToken);
    const auto request = list_pages::readRequest(req);
    // The positions used below follow this SELECT, from s.id at 0 to s.rowid at 7, so a column
    // added in the middle shifts them. The LEFT JOIN keeps jobs whose sender has no account row;
    // their name comes back as null.
    const auto page = context_.store().read([&](SqlConnection& db) {
        return list_pages::read(
            db,
            {"SELECT s.id, s.sender_email, s.recipient_email, s.status, s.offer_status, s.job_json, a.name, "
             "s.rowid FROM shared_jobs s LEFT JOIN accounts a ON a.email_norm = s.sender_email WHERE "
             "(s.sender_email = ? OR s.recipient_email = ?)",
             {caller.email, caller.email},
             "s.rowid",
             7,
             0,
             {"shared:" + caller.email}},
            request);
    });
    array jobs;
    jobs.reserve(page.rows.size());
    {
        for (const auto& row : page.rows) {
            const bool sender = row.text(1) == caller.email;
            object job = parsedJob(row.text(5));
            job["syncToken"] = nullptr;
            // The columns replace the copies inside the JSON, so the two states are right even
            // when the JSON failed to parse and is empty.
            job["status"] = row.text(3);
            job["offerStatus"] = row.text(4);
            // Each side sees the other person as the counterparty.
            if (sender) {
                // Just the address is set for the sender; a counterparty name stays as it was
                // stored in the job.
                job["counterpartyEmail"] = row.text(2);
            } else {
                // The account's current name is preferred, so a sender who renames themselves is
                // shown by the new name. Without an account row, the name saved when the job was
                // sent stands in.
                job["counterpartyName"] = row.isNull(6) ? textOf(job, "createdByName") : row.text(6);
                job["counterpartyEmail"] = row.text(1);
            }
            jobs.push_back(object{{"id", row.text(0)},
                                  {"role", sender ? "sender" : "recipient"},
                                  {"status", row.text(3)},
                                  {"offerStatus", row.text(4)},
                                  {"job", std::move(job)}});
        }
    }
    sendJson(res, 200, object{{"jobs", std::move(jobs)}});
    list_pages::writeHeaders(res, page);
}

// Serves three kinds of change through one route, told apart by the fields present. The body is
// checked first; then one write loads the row, checks the caller's role and the current state, and
// saves the merged job.
void SharedJobModule::update(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto body = readJsonObject(req);
    if (!constantTimeEquals(textField(body, "token"), caller.token)) throw ApiError(403, kWrongToken);
    const std::string id = textField(body, "id");
    team_text::requireReadableId(id, "shared Job");
    enum class Shape { Answer, Push, Review };
    // The order matters: a body with both approvalStatus and status is a review, and status
    // without approvalStatus is a push. A body holding just an offerStatus, with or without a job,
    // is an answer.
    const Shape shape = body.contains("approvalStatus") ? Shape::Review
                        : body.contains("status")       ? Shape::Push
                                                        : Shape::Answer;
    // Everything the body must hold is read before the store is touched.
    std::optional<object> incoming;
    // A push must carry a job, and readJob throws when it does not, so the write below can
    // dereference incoming for a push without testing it. An answer may leave the job out.
    if (shape == Shape::Push || (shape == Shape::Answer && body.contains("job"))) incoming = readJob(body);
    const std::string offer = textField(body, "offerStatus");
    const std::string status = textField(body, "status");
    const std::string approval = textField(body, "approvalStatus");
    if (shape == Shape::Answer && offer != "accepted" && offer != "declined")
        throw ApiError(400, "Answer the Job request with accept or decline.");
    if (shape == Shape::Push && !workStatus(status))
        throw ApiError(400, "The job's \"status\" value is not in a form Brelt can read.");
    if (shape == Shape::Review) {
        team::requireActor(caller, textField(body, "reviewerEmail"), nullptr);
        if (approval != "approved" && approval != "changes_requested")
            throw ApiError(400, "A review either approves the work or requests changes.");
    }

    context_.store().write([&](SqlConnection& db) {
        // The row is read inside the write, so the state checks and the update see the same
        // version and two answers sent at once cannot both pass.
        const auto row = db.queryOne(
            "SELECT sender_email, recipient_email, status, offer_status, job_json FROM shared_jobs WHERE id "
            "= ?",
            {id});
        if (id.empty() || !row || (row->text(0) != caller.email && row->text(1) != caller.email))
            throw ApiError(404, kNotFound);
        const bool sender = row->text(0) == caller.email;
        const object stored = parsedJob(row->text(4));
        std::string nextOffer = row->text(3);
        std::string nextStatus = row->text(2);
        object next = stored;
        const auto now = context_.now();

        if (shape == Shape::Review) {
            if (!sender) throw ApiError(403, "Only the sender of this Job can review it.");
            // Deciding a review moves the value off "pending", so a repeated review gets the 409
            // until the recipient asks for approval again.
            if (textOf(stored, "approvalStatus") != "pending")
                throw ApiError(409, "This Job is not waiting for a review.");
            const std::string note = trimmed(textField(body, "reviewNote"));
            std::string reviewer = trimmed(textField(body, "reviewerName"));
            // A reviewer name that is empty, too long or unreadable does not fail the review; the
            // account's name is used in its place.
            if (reviewer.empty() || team_text::utf16Length(reviewer) > team_text::kMaxNameUnits ||
                !team_text::readableName(reviewer))
                reviewer = caller.name;
            const bool approve = approval == "approved";
            // Approval closes the work, while requested changes reopen it for the recipient. For
            // example, "changes_requested" on an archived job makes it active again and clears the
            // approver fields below.
            nextStatus = approve ? "archived" : "active";
            next["status"] = nextStatus;
            next["approvalStatus"] = approval;
            next["approvedAt"] = approve ? value(isoTime(now)) : value(nullptr);
            next["approvedByName"] = approve ? value(reviewer) : value(nullptr);
            next["approvedByEmail"] = approve ? value(caller.email) : value(nullptr);
            next["reviewNote"] = note;
            next["updatedAt"] = isoTime(now);
            array trail;
            if (const auto* v = stored.if_contains("auditTrail"); v && v->is_array()) trail = v->as_array();
            // The service writes this entry itself, because the sender's review carries no audit
            // trail. An empty note gets a fixed sentence, so the details are not left blank.
            trail.push_back(object{
                {"id", "audit-" + randomHex(12)},
                {"action", approval},
                {"actorName", reviewer},
                {"actorEmail", caller.email},
                {"details", note.empty() ? (approve ? "Completion approved." : "Changes requested.") : note},
                {"createdAt", isoTime(now)}});
            next["auditTrail"] = std::move(trail);
        } else {
            if (sender) throw ApiError(403, "Only the recipient can answer or update this Job.");
            if (shape == Shape::Answer) {
                // An offer is answered once: after "accepted" or "declined" the stored value is no
                // longer "pending", and a second answer is refused.
                if (nextOffer != "pending") throw ApiError(409, "This Job request was already answered.");
                nextOffer = offer;
                // A job sent along with a decline is ignored, so the stored copy keeps its
                // contents and just the offer status changes.
                if (offer == "accepted" && incoming) {
                    next = recipientWrite(stored, *incoming, caller.email);
                    const std::string given = textOf(next, "status");
                    // An unknown status in the accepted job is passed over: with "ready" stored
                    // and "done" sent, the job stays "ready".
                    if (workStatus(given)) nextStatus = given;
                }
            } else {
                if (nextOffer == "declined") throw ApiError(409, "This Job request was declined.");
                next = recipientWrite(stored, *incoming, caller.email);
                // The status field of the body decides, not the one inside the pushed job, which
                // is overwritten below.
                nextStatus = status;
            }
            next["status"] = nextStatus;
        }
        // Set after the merge, because the recipient's copy may carry an offerStatus of its own
        // that must not replace the decision made above.
        next["offerStatus"] = nextOffer;
        next["syncToken"] = nullptr;
        // The columns and the JSON are saved in one statement from the same values, which keeps
        // them in step.
        db.exec(
            "UPDATE shared_jobs SET status = ?, offer_status = ?, job_json = ?, updated_at = ? WHERE id = ?",
            {nextStatus, nextOffer, boost::json::serialize(next), now, id});
    });
    sendJson(res, 200, object{});
}

// Runs after the bytes are stored, and repeats the ownership and space checks because both were
// judged earlier, outside this write.
void SharedJobModule::completeEvidence(const httplib::Request& req, const StreamedUpload& upload,
                                       httplib::Response& res) {
    const Caller caller = authenticate_(req);
    const auto field = [&](const char* key) {
        const auto found = upload.fields.find(key);
        return found == upload.fields.end() ? std::string() : found->second;
    };
    // The fields come from a form and not from parsed JSON, so their encoding is checked here
    // before they are compared or stored.
    for (const auto& [key, text] : upload.fields)
        if (!team_text::validUtf8(text)) throw ApiError(400, "The upload could not be read.");
    if (!constantTimeEquals(field("token"), caller.token)) throw ApiError(403, kWrongToken);
    const std::string fieldKey = field("fieldKey");
    // The limit counts bytes, not characters, so a key in a script with multi-byte letters reaches
    // it sooner.
    if (fieldKey.empty() || fieldKey.size() > 1000 || !team_text::plainText(fieldKey))
        throw ApiError(400, "The evidence file must name the question it answers.");
    const std::string name = team_files::sanitiseName(upload.fileName);
    const std::string sharedId = field("jobId");
    team_text::requireReadableId(sharedId, "shared Job");
    context_.store().write([&](SqlConnection& db) {
        const auto row =
            db.queryOne("SELECT sender_email, recipient_email FROM shared_jobs WHERE id = ?", {sharedId});
        if (sharedId.empty() || !row || (row->text(0) != caller.email && row->text(1) != caller.email))
            throw ApiError(404, kNotFound);
        // Counted within the write, so uploads that finish together are judged one after the
        // other. With 10 MB left and two files of 8 MB, the first is recorded and the second finds
        // 2 MB and is refused.
        const auto left = storage_limits::allowance(db, context_.config(), caller.email);
        if (upload.size > left.bytes) throw ApiError(left.status, left.sentence);
        // The row ties the stored blob to its job and question. The uploader is the authenticated
        // caller, and the name is the sanitised one, not the raw name from the upload.
        db.exec(
            "INSERT INTO shared_job_files(id, shared_job_id, field_key, uploader_email, file_name, size, "
            "blob_id, "
            "created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
            {"evidence-" + randomHex(12), sharedId, fieldKey, caller.email, name, upload.size, upload.blobId,
             context_.now()});
    });
    sendJson(res, 200, object{});
}

}  // namespace service
