/*
 * Serves a team's shared work over HTTP: messages, conversations, jobs, schedule sessions and
 * files. registerRoutes binds each path to a handler, which is given the caller from the route
 * context. Writes check the request and the actor first, then enter the store, where opening the
 * team with the workspace id and token yields the access that rights and queries rest on. Lists
 * read one page inside the store's read and then send the JSON and the page headers. Message
 * posting and the lists use openTeam, while job and session writes use openTeamOnly. Shared state,
 * the store and the rate limiters, is reached through context_.
 */
#include "core/team_work_module.h"

#include "core/activity_items.h"
#include "core/list_pages.h"
#include "core/secrets.h"
#include "core/team_access.h"
#include "core/team_conversations.h"
#include "core/team_files.h"
#include "core/team_job_rules.h"
#include "core/team_text.h"
#include "core/team_wire.h"

#include <unordered_set>
#include <vector>

namespace service {

namespace {

using Access = ApiRouter::Access;
using team::TeamAccess;

// Compared with team_text::utf16Length after trimming, so a character above U+FFFF counts twice:
// 10,000 of them fill a message.
constexpr std::size_t kMaxMessageUnits = 20000;

// Used by writes that have nothing to report: the client still gets a JSON body it can parse.
void sendEmpty(httplib::Response& res) { sendJson(res, 200, boost::json::object{}); }

// Text that does not parse becomes an empty object, so one unreadable row does not fail a whole
// list. Valid JSON of another kind is returned as it is, which is why saveJob still tests
// is_object.
boost::json::value parsedRecord(const std::string& json) {
    boost::system::error_code ec;
    auto value = boost::json::parse(json, ec);
    return ec ? boost::json::value(boost::json::object{}) : value;
}

// Reads the columns by position, so a SELECT that feeds it must begin with these seven in this
// order. listMessages adds seq behind them for paging.
boost::json::object messageJson(const SqlRow& row) {
    return {{"id", row.text(0)},          {"authorName", row.text(1)}, {"authorEmail", row.text(2)},
            {"body", row.text(3)},        {"channelId", row.text(4)},  {"replyTo", row.text(5)},
            {"createdAt", row.integer(6)}};
}

// Builds the text for a key reported by team_wire: "job" and "dueDate" give a sentence that begins
// The job's "dueDate" value.
std::string recordProblem(const char* what, const std::string& key) {
    return std::string("The ") + what + "'s \"" + key + "\" value is not in a form Brelt can read.";
}

}  // namespace

void TeamWorkModule::registerRoutes(ApiRouter& router) {
    // Turns a member function into a route handler. requireCaller is evaluated before the method
    // is entered, so a handler never runs without a Caller. The handlers hold this, so the module
    // must outlive the router's use of them.
    const auto route = [this](auto method) {
        return [this, method](const httplib::Request& req, httplib::Response& res, const RouteContext& ctx) {
            (this->*method)(req, res, ctx.requireCaller());
        };
    };
    router.addLarge("GET", "/api/team-messages", Access::Collaboration,
                    list_pages::onListThreads(route(&TeamWorkModule::listMessages)));
    router.add("POST", "/api/team-messages", Access::Collaboration, route(&TeamWorkModule::postMessage));
    router.addLarge("GET", "/api/team-channels", Access::Collaboration,
                    list_pages::onListThreads(route(&TeamWorkModule::listChannels)));
    router.addLarge("GET", "/api/team-jobs", Access::Collaboration,
                    list_pages::onListThreads(route(&TeamWorkModule::listJobs)));
    router.add("POST", "/api/team-jobs", Access::Collaboration, route(&TeamWorkModule::saveJob));
    // The pattern takes one non-empty path segment as the job id. deleteJob needs it as a fourth
    // argument, which the route helper does not pass, so this handler is written out.
    router.add("DELETE", "/api/team-jobs/([^/]+)", Access::Collaboration,
               [this](const httplib::Request& req, httplib::Response& res, const RouteContext& ctx) {
                   deleteJob(req, res, ctx.requireCaller(), ctx.match[1].str());
               });
    router.addLarge("GET", "/api/team-schedule", Access::Collaboration,
                    list_pages::onListThreads(route(&TeamWorkModule::listSessions)));
    router.add("POST", "/api/team-schedule", Access::Collaboration, route(&TeamWorkModule::saveSession));
    // A session is named by the id query parameter, not by a path segment as a job is.
    router.add("DELETE", "/api/team-schedule", Access::Collaboration, route(&TeamWorkModule::deleteSession));
    router.addLarge("GET", "/api/team-files", Access::Collaboration,
                    list_pages::onListThreads(route(&TeamWorkModule::listFiles)));
}

// Saves and deletes of jobs draw on the same limit, counted per person and team. The newline keeps
// the email and the workspace id apart in the key. Both callers come here before they enter the
// store, so a refused request takes no write.
void TeamWorkModule::requireJobWriteRate(const Caller& caller, const std::string& workspaceId) {
    if (!context_.jobWriteRate().allow(caller.email + "\n" + workspaceId))
        throw ApiError(
            429,
            "You are saving Team Jobs faster than the service takes them. Wait a minute, then try again.");
}

void TeamWorkModule::listMessages(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto request = list_pages::readRequest(req);
    list_pages::Page page;
    // Filled inside the read and used after it, as page is, so both are declared outside the
    // callback.
    std::unordered_set<std::string> hidden;
    context_.store().read([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        hidden = team_conversations::hiddenChannelIds(db, access, caller.email);
        // Only the removals of messages the caller could read are named, as only those reached it.
        list_pages::RemovalFilter mayName;
        if (!access.owner) {
            mayName = [&caller](const std::string& readers) {
                return team_conversations::listsPerson(readers, caller.email);
            };
        }
        // The two numbers are column positions: seq, which the paging goes by, is column 7 and id
        // is column 0. A change to the SELECT list has to keep them in step, along with the
        // positions messageJson reads.
        page =
            list_pages::read(db,
                             {"SELECT id, author_name, author_email, body, channel_id, reply_to, created_at, "
                              "seq FROM team_messages WHERE workspace_id = ?",
                              {access.workspace.id},
                              "seq",
                              7,
                              0,
                              {"messages:" + access.workspace.id}},
                             request, mayName);
    });
    // The reply is built on a reader of its own after the read has ended; a thread reads
    // oldest first within its page.
    boost::json::array messages;
    messages.reserve(page.rows.size());
    // Messages of hidden conversations are dropped after paging, so the reply can hold fewer
    // messages than the page has rows. The headers are still written from the page as it was read.
    // Walking the rows backwards puts the oldest first.
    for (auto row = page.rows.rbegin(); row != page.rows.rend(); ++row)
        if (hidden.empty() || !hidden.contains(row->text(4))) messages.push_back(messageJson(*row));
    sendJson(res, 200, boost::json::object{{"messages", std::move(messages)}});
    list_pages::writeHeaders(res, page);
}

namespace {

// The other person of a contact learns of a new message through their activity feed until their
// contact sync brings the thread; one unread item per contact stands for all unread messages.
void notifyContactMessage(SqlConnection& db, const std::string& contactId, const std::string& authorEmail,
                          const std::string& authorName, const std::string& text) {
    // A contact is itself a workspace, so its id finds the members here and fills both contactId
    // and workspaceId in the item. The author is left out and gets no notice of their own message.
    for (const auto& row :
         db.query("SELECT email_norm FROM members WHERE workspace_id = ? AND email_norm <> ?",
                  {contactId, authorEmail})) {
        const std::string recipient = row.text(0);
        // The removal has to come before the add. Both name the same recipient, kind and contact,
        // so in the other order the new item would be removed as well.
        removeUnreadActivity(db, recipient, "contact_message", contactId);
        addActivityItem(db, ActivityItem{recipient,
                                         "contact_message",
                                         authorName + " sent you a message",
                                         firstUtf8Chars(text, 200),
                                         contactId,
                                         authorName,
                                         authorEmail,
                                         {{"contactId", contactId},
                                          {"workspaceId", contactId},
                                          {"senderName", authorName},
                                          {"senderEmail", authorEmail}}});
    }
}

}  // namespace

// Stores one message and returns it as stored. Checks that need no database come first, then the
// rate limit. The write then looks for an earlier copy, checks the conversation and the answered
// message, inserts the row and notifies a contact. An exception at any check means that the insert
// is not reached.
void TeamWorkModule::postMessage(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto body = readJsonObject(req);
    team::requireActor(caller, textField(body, "authorEmail"), nullptr);
    const std::string text = trimmed(textField(body, "body"));
    if (text.empty()) throw ApiError(400, "Write a message before sending it.");
    if (team_text::utf16Length(text) > kMaxMessageUnits)
        throw ApiError(400, "Keep the message to 20,000 characters or fewer.");
    // The name others see is the account's own: the one the body carries is whatever the
    // sender typed, and would let anyone speak as anyone.
    const std::string author = caller.name;
    // A missing or empty channelId means the general conversation, which needs no stored channel
    // and skips the lookup further down.
    const std::string channel =
        textField(body, "channelId").empty() ? team_conversations::kGeneral : textField(body, "channelId");
    const std::string replyTo = textField(body, "replyTo");
    team_text::requireReadableId(channel, "conversation");
    team_text::requireReadableId(replyTo, "message");
    // A retry of the same message carries the same id from the author's device.
    const std::string clientId = textField(body, "messageId");
    // An empty id passes: the message is then stored without one, and a repeat of it cannot be
    // recognized.
    if (clientId.size() > team_text::kMaxIdBytes || !team_text::plainText(clientId))
        throw ApiError(400, "The message id is not in a form Brelt can read.");
    // Counted before the lookup for an earlier copy, so a retry uses up the limit too.
    if (!context_.messageRate().allow(caller.email + "\n" + textField(body, "workspaceId")))
        throw ApiError(
            429,
            "You are sending messages faster than the team can read them. Wait a minute, then send again.");

    // Selects exactly the columns messageJson reads, in its order. The retry lookup and the final
    // read each add their own WHERE.
    static const std::string selectMessage =
        "SELECT id, author_name, author_email, body, channel_id, reply_to, created_at FROM team_messages ";
    const auto message = context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        if (!clientId.empty()) {
            // An id this author has already used in this team returns the stored message, with no
            // second row and no second notice. The lookup comes before the conversation checks, so
            // a retry still gets its answer if the conversation has been removed since. The stored
            // text is returned, even if the retry carries another.
            if (const auto earlier =
                    db.queryOne(selectMessage + "WHERE workspace_id = ? AND author_email = ? "
                                                "AND client_message_id = ?",
                                {access.workspace.id, caller.email, clientId}))
                return messageJson(*earlier);
        }
        if (channel != team_conversations::kGeneral) {
            // The channel is looked up within this team, so an id from another team gives 404. One
            // that exists but is not visible to the caller gives 403.
            const auto stored = team_conversations::loadChannel(db, access.workspace.id, channel);
            if (!stored) throw ApiError(404, "This conversation is no longer available.");
            if (!team_conversations::visibleTo(*stored, access, caller.email))
                throw ApiError(403, "You cannot access this conversation.");
        }
        if (!replyTo.empty() && !db.queryOne("SELECT 1 FROM team_messages WHERE workspace_id = ? AND id = ?",
                                             {access.workspace.id, replyTo}))
            throw ApiError(400, "The message being answered is no longer there.");
        const std::string id = "message-" + randomHex(12);
        // A missing client id is stored as null, not as empty text; in SQL a null equals nothing,
        // so such a row can never match the retry lookup.
        db.exec(
            "INSERT INTO team_messages(workspace_id, id, author_name, author_email, channel_id, reply_to, "
            "body, created_at, client_message_id) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {access.workspace.id, id, author, caller.email, channel, replyTo, text, nowMs(),
             clientId.empty() ? SqlValue(nullptr) : SqlValue(clientId)});
        // Only contacts raise an activity item; messages in an ordinary team do not.
        if (access.workspace.contact())
            notifyContactMessage(db, access.workspace.id, caller.email, author, text);
        // Reading the row back gives a first send and a retry the same shape and the same stored
        // values. The row was inserted just above, so the result is used without a test.
        return messageJson(*db.queryOne(selectMessage + "WHERE id = ?", {id}));
    });
    sendJson(res, 200, boost::json::object{{"message", message}});
}

// Visibility depends on access, which lives only inside the callback, so the filter runs there and
// only finished JSON leaves it. As with messages, channels are dropped after paging, and a page
// can hold fewer entries than rows.
void TeamWorkModule::listChannels(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto request = list_pages::readRequest(req);
    boost::json::array channels;
    list_pages::Page page;
    context_.store().read([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        page = list_pages::read(db, team_conversations::channelPages(access.workspace.id), request);
        for (auto row = page.rows.rbegin(); row != page.rows.rend(); ++row) {
            const auto channel = team_conversations::channelFromRow(*row);
            if (team_conversations::visibleTo(channel, access, caller.email))
                channels.push_back(team_conversations::channelJson(channel));
        }
    });
    sendJson(res, 200, boost::json::object{{"channels", std::move(channels)}});
    list_pages::writeHeaders(res, page);
}

void TeamWorkModule::listJobs(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto request = list_pages::readRequest(req);
    list_pages::Page page;
    context_.store().read([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        // A contact keeps no jobs of its own: jobs go between contacts as shared jobs. Its
        // query finds nothing, and its reply still carries a token.
        const std::string owner = access.workspace.contact() ? std::string() : access.workspace.id;
        // Paging goes by rowid, column 2, with job_id in column 3. updated_at is selected only for
        // the sort below, which reads it as column 1.
        page = list_pages::read(
            db,
            {"SELECT job_json, updated_at, rowid, job_id FROM team_jobs WHERE workspace_id = ?",
             {owner},
             "rowid",
             2,
             3,
             {"jobs:" + owner}},
            request);
    });
    // Within a page, the most recently saved job comes first.
    std::stable_sort(page.rows.begin(), page.rows.end(), [](const SqlRow& a, const SqlRow& b) {
        // Later updated_at first, and for equal times the higher rowid first. As (updated_at,
        // rowid), the rows (100, 5), (200, 3), (200, 4) come out as (200, 4), (200, 3), (100, 5).
        return a.integer(1) != b.integer(1) ? a.integer(1) > b.integer(1) : a.integer(2) > b.integer(2);
    });
    boost::json::array jobs;
    jobs.reserve(page.rows.size());
    for (const auto& row : page.rows) jobs.push_back(parsedRecord(row.text(0)));
    sendJson(res, 200, boost::json::object{{"jobs", std::move(jobs)}});
    list_pages::writeHeaders(res, page);
}

// Creates a job or replaces a stored one. The job is not stored as sent: team_jobs::applyWrite
// receives the stored job, the incoming one and the caller's standing, and its result is what is
// both saved and returned.
void TeamWorkModule::saveJob(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto body = readJsonObject(req);
    // The background push sends no actor token; the identity headers stand for it.
    const std::string actorToken = textField(body, "actorToken");
    // A null pointer is passed only when the key is missing. A token that was sent empty is still
    // handed on to be checked.
    team::requireActor(caller, textField(body, "actorEmail"),
                       body.contains("actorToken") ? &actorToken : nullptr);
    const auto* job = body.if_contains("job");
    if (!job) throw ApiError(400, "The request carries no job.");
    // This has to come before the id is read: at and as_string throw when the key is missing or is
    // not text.
    if (const auto problem = team_wire::jobProblem(*job)) throw ApiError(400, recordProblem("job", *problem));
    // The whole id, checked before it becomes a key: one cut at a NUL would name another job.
    const std::string jobId(job->as_object().at("id").as_string());
    if (!team_text::readableId(jobId)) throw ApiError(400, recordProblem("job", "id"));
    // Only a JSON true counts. A missing key, null, 1 or the text "true" all read as false.
    const auto flag = [&](const char* key) {
        const auto* value = body.if_contains(key);
        return value && value->is_bool() && value->as_bool();
    };
    // Placed after the shape checks, so a malformed job does not use up the limit.
    requireJobWriteRate(caller, textField(body, "workspaceId"));

    const auto stored = context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeamOnly(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        // Stays empty when no job is stored under this id, or when the stored JSON is not an
        // object. applyWrite is given this to tell a new job from a change to an existing one.
        std::optional<boost::json::object> before;
        if (const auto row =
                db.queryOne("SELECT job_json FROM team_jobs WHERE workspace_id = ? AND job_id = ?",
                            {access.workspace.id, jobId})) {
            auto parsed = parsedRecord(row->text(0));
            if (parsed.is_object()) before = std::move(parsed.as_object());
        }
        team_jobs::JobWrite write;
        write.callerEmail = caller.email;
        write.callerName = caller.name;
        write.manager = access.manager();
        // Being the owner is not enough here: the access must also carry ownerToken for the write
        // to count as the owner's.
        write.owner = access.owner && access.ownerToken;
        write.reviewAction = flag("reviewAction");
        write.forceUnclaim = flag("forceUnclaim");
        write.teamId = access.workspace.id;
        write.teamName = access.workspace.name;
        // Lets the job rules look up people by email within the same write. No value means that
        // the person is unknown to the team or only invited. The function holds references to db
        // and access, so it must not be kept beyond this callback.
        write.activeMember = [&](const std::string& email) -> std::optional<team_jobs::ActiveMember> {
            const auto member = team::loadMember(db, access.workspace.id, email);
            // The owner takes part whether or not its own entry was registered.
            if (!member && email == access.workspace.ownerEmail)
                return team_jobs::ActiveMember{"Team owner", access.workspace.ownerEmail};
            // lowered also trims, so " Invited " counts as invited.
            if (!member || team_text::lowered(member->status) == "invited") return std::nullopt;
            return team_jobs::ActiveMember{member->name, member->email};
        };
        // Runs before the insert, so if the rules throw, the stored job is left as it was.
        auto result = team_jobs::applyWrite(before, job->as_object(), write);
        // The key is the pair of team and job id, so the same id in another team is a different
        // job. On a conflict the row is updated in place and keeps its rowid, which listJobs pages
        // by; a delete and a new insert could change it.
        db.exec(
            "INSERT INTO team_jobs(workspace_id, job_id, job_json, updated_at) VALUES(?, ?, ?, ?) "
            "ON CONFLICT(workspace_id, job_id) DO UPDATE SET job_json = excluded.job_json, "
            "updated_at = excluded.updated_at",
            {access.workspace.id, jobId, boost::json::serialize(result), nowMs()});
        return result;
    });
    sendJson(res, 200, boost::json::object{{"job", stored}});
}

// The job id comes from the path and the rest from query parameters. Deleting a job that is not
// there matches no row and gets the same empty reply, so a repeated delete does no harm.
void TeamWorkModule::deleteJob(const httplib::Request& req, httplib::Response& res, const Caller& caller,
                               const std::string& jobId) {
    team_text::requireReadableId(jobId, "job");
    const std::string actorToken = team::param(req, "actorToken");
    // As in saveJob, a null pointer marks a token that was not sent, as opposed to one sent empty.
    team::requireActor(caller, team::param(req, "actorEmail"),
                       req.has_param("actorToken") ? &actorToken : nullptr);
    requireJobWriteRate(caller, team::param(req, "workspaceId"));
    context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeamOnly(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        // Has to stand before the DELETE: it stops a caller without manager rights by throwing.
        team::requireManager(access, "Only an administrator or the owner can delete this Team Job.");
        db.exec("DELETE FROM team_jobs WHERE workspace_id = ? AND job_id = ?", {access.workspace.id, jobId});
    });
    sendEmpty(res);
}

void TeamWorkModule::listSessions(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto request = list_pages::readRequest(req);
    list_pages::Page page;
    context_.store().read([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        // Here rowid is column 1 and session_id column 2, and the two numbers in the query must
        // follow any change to the SELECT list.
        page = list_pages::read(
            db,
            {"SELECT session_json, rowid, session_id FROM team_sessions WHERE workspace_id = ?",
             {access.workspace.id},
             "rowid",
             1,
             2,
             {"schedule:" + access.workspace.id}},
            request);
    });
    boost::json::array sessions;
    sessions.reserve(page.rows.size());
    // The rows are walked backwards, as in listMessages, which turns the page's order around for
    // the reply.
    for (auto row = page.rows.rbegin(); row != page.rows.rend(); ++row)
        sessions.push_back(parsedRecord(row->text(0)));
    sendJson(res, 200, boost::json::object{{"sessions", std::move(sessions)}});
    list_pages::writeHeaders(res, page);
}

// Creates a session or replaces a stored one, for managers only. Unlike saveJob there is no merge
// with what was stored: the incoming record replaces the old one whole, and the last save wins.
void TeamWorkModule::saveSession(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto body = readJsonObject(req);
    const std::string actorToken = textField(body, "actorToken");
    // Unlike in saveJob, the pointer is never null, so a request without a token does not count as
    // one that may do without it.
    team::requireActor(caller, textField(body, "actorEmail"), &actorToken);
    const auto* session = body.if_contains("session");
    if (!session) throw ApiError(400, "The request carries no session.");
    if (const auto problem = team_wire::sessionProblem(*session))
        throw ApiError(400, recordProblem("session", *problem));
    // A copy, because the parsed body is const and two keys are overwritten before the session is
    // stored.
    boost::json::object entry = session->as_object();
    // sessionProblem has already shown that id is present and is text. readableId then adds what a
    // key needs, such as not being empty.
    const std::string id(entry.at("id").as_string());
    if (!team_text::readableId(id)) throw ApiError(400, recordProblem("session", "id"));

    context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeamOnly(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        team::requireManager(access, "Only an owner or admin can change the team schedule.");
        // Set over whatever the client sent, so a stored session names the team it is stored
        // under. Both keys must be set before the entry is serialized below.
        entry["teamId"] = access.workspace.id;
        entry["visibility"] = "team";
        // Saving the same id again in this team updates the row in place, so a retry adds no
        // second session.
        db.exec(
            "INSERT INTO team_sessions(workspace_id, session_id, session_json, updated_at) VALUES(?, ?, ?, "
            "?) "
            "ON CONFLICT(workspace_id, session_id) DO UPDATE SET session_json = excluded.session_json, "
            "updated_at = excluded.updated_at",
            {access.workspace.id, id, boost::json::serialize(entry), nowMs()});
    });
    sendEmpty(res);
}

void TeamWorkModule::deleteSession(const httplib::Request& req, httplib::Response& res,
                                   const Caller& caller) {
    const std::string id = team::param(req, "id");
    // An empty id passes this check and then matches no row, since saveSession refuses empty ids.
    // The reply is the same as for a session that is already gone.
    team_text::requireReadableId(id, "session");
    const std::string actorToken = team::param(req, "actorToken");
    team::requireActor(caller, team::param(req, "actorEmail"), &actorToken);
    context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeamOnly(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        // The same right that saveSession asks for, tested before anything is deleted.
        team::requireManager(access, "Only an owner or admin can change the team schedule.");
        db.exec("DELETE FROM team_sessions WHERE workspace_id = ? AND session_id = ?",
                {access.workspace.id, id});
    });
    sendEmpty(res);
}

// The read returns the page itself, and the JSON is built after it has ended.
void TeamWorkModule::listFiles(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto request = list_pages::readRequest(req);
    const auto page = context_.store().read([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        // The query comes from team_files, as does the fromRow that reads its rows below, so the
        // column order is kept in one place.
        return list_pages::read(db, team_files::pages(access.workspace.id), request);
    });
    boost::json::array files;
    files.reserve(page.rows.size());
    for (auto row = page.rows.rbegin(); row != page.rows.rend(); ++row)
        files.push_back(team_files::toJson(team_files::fromRow(*row)));
    sendJson(res, 200, boost::json::object{{"files", std::move(files)}});
    list_pages::writeHeaders(res, page);
}

}  // namespace service
