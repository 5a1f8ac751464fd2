/*
 * Answers a question to the assistant by checking the caller, turning the app's conversation and
 * files into a chat completion request, and passing it to the configured model server. The checks
 * run on the request's thread and end in an ApiError when they fail; the slow upstream call runs
 * later on a separate pool and replies through a sender. An atomic count limits how many forwards
 * are in flight, and a shared guard gives the place back on every path out. The model's reply is
 * then reduced to a text and at most one validated change, which the app applies itself. The pool
 * must be joined before the module goes, since its work uses the module.
 */
#include "core/assistant_module.h"

#include "core/assistant_actions.h"
#include "service/identity_kdf.h"

#include <boost/asio/post.hpp>

#include <cstdlib>
#include <memory>
#include <regex>

namespace service {

namespace json = boost::json;

namespace {

const char* const kSignInAgain = "Online AI needs you to sign in again.";
const char* const kUnreadableRequest = "Brelt AI could not read this request.";
const char* const kNotSetUp =
    "Online AI is not set up on this Brelt service. Switch the assistant to Offline in its settings, or ask "
    "whoever runs the service to connect a model.";
const char* const kTooSlow = "Brelt AI took too long to reply.";
const char* const kNoResponse = "Brelt AI could not respond.";
const char* const kBusyAccount = "Online AI is busy for your account. Please wait a minute and try again.";
const char* const kBusyService = "Online AI is busy. Please wait a minute and try again.";
// Takes the place of the model's text when it proposed changes and none passed the check, so the
// person is not told of a change that does not exist.
const char* const kUnusableChange =
    "I could not prepare that change in a form Brelt can apply. Nothing was changed.";
const char* const kFirstChangeOnly =
    "I prepared only the first of the changes I proposed; the others were not prepared. Ask for them one at "
    "a time.";

// Forwards in flight at once; each waits for the model on a thread of its own.
constexpr int kMaxForwarding = 16;
// Compared with the size in bytes, so text in a script with multi-byte characters reaches it after
// fewer characters.
constexpr std::size_t kLastTextLimit = 140;

// Must end right where the workspace JSON begins, because answer appends the serialised appData
// directly to it. The rule to call exactly one tool matches respond, which hands on one action and
// counts the rest as dropped.
const char* const kSystemRules =
    "You are Brelt, the assistant of a desktop workspace for health-and-safety and compliance work: jobs "
    "built from form templates, a schedule, teams, contacts and documents. Answer in the user's language, "
    "briefly and plainly. The JSON after these rules is the user's workspace; use it to answer questions "
    "about jobs, schedule entries, templates, teams and contacts, and refer to records by their titles. "
    "When the user asks for a change, call exactly one of the tools with valid arguments (ids taken from "
    "the workspace, numbers as JSON numbers, dates as ISO 8601); the app shows the change for review and "
    "applies it. Never claim that a change was made: the app confirms changes itself. When you cannot "
    "make a change with the tools, say so.\n\nWorkspace:\n";

// The tier for a preference of "auto": the light model for a short text without files and
// without a request for a change, the capable one otherwise.
std::string tierFor(const std::string& preference, const std::string& lastText, bool files) {
    // A named tier is obeyed as it is; any other text, not just "auto", falls through to the
    // choice below.
    if (preference == "velmo" || preference == "kessa") return preference;
    // Matches whole words in any case: "Add a job" matches, "address" does not. Words that are
    // also nouns count as well, so "What is on my schedule?" goes to the capable tier although it
    // asks for no change. The pattern is compiled once, as building a regex is costly.
    static const std::regex changeVerbs(
        R"(\b(create|make|add|edit|update|change|remove|delete|assign|send|schedule|plan|draft|write)\b)",
        std::regex::icase);
    if (!files && lastText.size() < kLastTextLimit && !std::regex_search(lastText, changeVerbs))
        return "velmo";
    return "kessa";
}

// Matches the type exactly, so one with a parameter, such as "text/plain; charset=utf-8", is not
// taken as text and the file is not passed on.
bool textLikeDocument(const std::string& mimeType) {
    static const char* const kinds[] = {
        "text/plain",       "text/markdown", "text/csv", "text/tab-separated-values",
        "application/json", "text/html",     "text/xml", "application/xml"};
    for (const char* kind : kinds)
        if (mimeType == kind) return true;
    return false;
}

// Standard base64 to bytes; none when the text is not base64.
std::optional<std::string> decodeBase64(std::string_view text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        // Padding may only stand at the end, so a further character after '=' makes the text
        // invalid. Spaces and line breaks are refused as well, since they are not in the alphabet.
        if (padding > 0) return std::nullopt;
        const auto index = alphabet.find(c);
        if (index == std::string::npos) return std::nullopt;
        // Older bits run off the top of the unsigned buffer, which is harmless: at most the lowest
        // 12 bits are still needed here.
        buffer = (buffer << 6) | std::uint32_t(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((buffer >> bits) & 0xFF));
        }
    }
    if (padding > 2) return std::nullopt;
    return out;
}

// Lets the JSON parser judge the encoding. Serialising escapes quotes and control characters, so
// bad UTF-8 is what remains for the parser to refuse. This matters because the text later becomes
// part of a JSON payload.
bool validUtf8(const std::string& text) {
    boost::system::error_code ec;
    json::parse(json::serialize(json::value(json::string_view(text))), ec);
    return !ec;
}

// A tier without a model of its own uses the general one, so a service can run with just
// assistantModel set.
std::string modelFor(const ServiceConfig& config, const std::string& tier) {
    const std::string& specific = tier == "velmo" ? config.assistantModelVelmo : config.assistantModelKessa;
    return specific.empty() ? config.assistantModel : specific;
}

}  // namespace

AssistantModule::AssistantModule(ServiceContext& context, ApiRouter::Authenticator authenticate)
    : context_(context),
      authenticate_(std::move(authenticate)),
      perAccount_(context.config().assistantPerMinute, std::chrono::minutes(1)),
      // Without a model server no question is forwarded.
      forwards_(context.config().assistantUrl.empty() ? 1 : kMaxForwarding) {}

// Forwards capture `this` and use the context and the pool, so the destructor waits for them
// before any member is destroyed.
AssistantModule::~AssistantModule() { finishForwards(); }

// May wait as long as a running upstream call takes; respond gives that call a check of
// context_.stopping() so that it can learn of a shutdown.
void AssistantModule::finishForwards() { forwards_.join(); }

void AssistantModule::registerRoutes(ApiRouter& router) {
    // The caller is named in the body, not in the collaboration headers.
    router.addPublicPrefix("/api/assistant");
    // Public here means that the router does not establish the caller; answer does so through
    // identify before it uses anything else from the body. The handler holds `this`, so the module
    // has to outlive the router's use of the route.
    router.add("POST", "/api/assistant", ApiRouter::Access::Public,
               [this](const httplib::Request& req, httplib::Response& res, const RouteContext&) {
                   answer(req, res);
               });
}

// Needs both a valid e-mail and token and the personal code stored for that account. A missing or
// non-text field reads as empty, and each kind of mismatch ends in the same 401, so the reply does
// not tell which part was wrong.
Caller AssistantModule::identify(const json::object& body) {
    const auto text = [&](std::string_view key) {
        const json::value* value = body.if_contains(key);
        return value && value->is_string() ? std::string(value->get_string()) : std::string();
    };
    // The same check as every collaboration request, with the body's e-mail and token.
    httplib::Request identity;
    identity.set_header("X-Brelt-Email", text("email"));
    identity.set_header("X-Brelt-Token", text("token"));
    Caller caller;
    try {
        caller = authenticate_(identity);
    } catch (const ApiError&) {
        throw ApiError(401, kSignInAgain);
    }
    const std::string code = trimmed(text("code"));
    const auto registered = context_.store().read([&](SqlConnection& db) {
        return db.queryOne("SELECT code FROM network_profiles WHERE account_id = ?", {caller.accountId});
    });
    // The test for an empty code is needed on its own: without it, a body without a code would
    // match a profile whose stored code is empty.
    if (code.empty() || !registered || registered->text(0) != code) throw ApiError(401, kSignInAgain);
    return caller;
}

// The order of the steps decides which error a person sees: identity comes before configuration,
// and the shape of the whole request comes before the limits. Nothing is forwarded until all of
// them have passed.
void AssistantModule::answer(const httplib::Request& req, httplib::Response& res) {
    json::object body;
    try {
        body = readJsonObject(req);
    } catch (const ApiError&) {
        throw ApiError(400, kUnreadableRequest);
    }
    const Caller caller = identify(body);
    const ServiceConfig& config = context_.config();
    if (config.assistantUrl.empty()) throw ApiError(503, kNotSetUp);

    const json::value* conversation = body.if_contains("conversation");
    const json::value* appData = body.if_contains("appData");
    const json::value* preference = body.if_contains("modelPreference");
    const json::value* attachments = body.if_contains("attachments");
    // Attachments may be left out, but when the key is there it must hold an array; an explicit
    // null is refused.
    if (!conversation || !conversation->is_array() || !appData || !appData->is_object() || !preference ||
        !preference->is_string() || (attachments && !attachments->is_array()))
        throw ApiError(400, kUnreadableRequest);

    // The conversation as chat messages; the last user text decides the tier of "auto".
    json::array messages;
    messages.emplace_back(
        json::object{{"role", "system"}, {"content", kSystemRules + json::serialize(*appData)}});
    std::string lastUserText;
    // Zero can mean "no user message yet" because index 0 always holds the system message. For
    // user, assistant, user the messages sit at 1, 2 and 3, and this ends as 3.
    std::size_t lastUser = 0;
    for (const json::value& item : conversation->get_array()) {
        const json::object* message = item.if_object();
        const json::value* role = message ? message->if_contains("role") : nullptr;
        const json::value* content = message ? message->if_contains("content") : nullptr;
        if (!role || !role->is_string() || !content || !content->is_string())
            throw ApiError(400, kUnreadableRequest);
        // Only these two roles are taken from the body, so the system message built above stays
        // the only one.
        if (role->get_string() != "user" && role->get_string() != "assistant")
            throw ApiError(400, kUnreadableRequest);
        if (role->get_string() == "user") {
            lastUserText = std::string(content->get_string());
            // Read before the message is appended, so the size is the index the message is about
            // to get.
            lastUser = messages.size();
        }
        messages.emplace_back(json::object{{"role", role->get_string()}, {"content", content->get_string()}});
    }
    if (lastUser == 0) throw ApiError(400, kUnreadableRequest);

    // Files go with the last question: images as data addresses, text-like documents as
    // text. Other kinds are not passed on and not counted, so the app says they were not read.
    std::int64_t passed = 0;
    const bool files = attachments && !attachments->get_array().empty();
    if (files) {
        json::array parts;
        // With files the content becomes a list of parts instead of a plain text, so the question
        // itself has to go in as the first part.
        parts.emplace_back(json::object{{"type", "text"}, {"text", lastUserText}});
        for (const json::value& item : attachments->get_array()) {
            const json::object* file = item.if_object();
            const json::value* name = file ? file->if_contains("name") : nullptr;
            const json::value* mime = file ? file->if_contains("mimeType") : nullptr;
            const json::value* data = file ? file->if_contains("data") : nullptr;
            if (!name || !name->is_string() || !mime || !mime->is_string() || !data || !data->is_string())
                throw ApiError(400, kUnreadableRequest);
            const std::string mimeType(mime->get_string());
            if (mimeType == "image/png" || mimeType == "image/jpeg" || mimeType == "image/webp" ||
                mimeType == "image/gif") {
                // Decoded only to check it; the image is forwarded in the base64 form it came in.
                if (!decodeBase64(data->get_string())) throw ApiError(400, kUnreadableRequest);
                parts.emplace_back(
                    json::object{{"type", "image_url"},
                                 {"image_url", json::object{{"url", "data:" + mimeType + ";base64," +
                                                                        std::string(data->get_string())}}}});
                ++passed;
            } else if (textLikeDocument(mimeType)) {
                const auto decoded = decodeBase64(data->get_string());
                if (!decoded) throw ApiError(400, kUnreadableRequest);
                // A file that claims to be text but is, say, Latin-1 with accented letters is
                // skipped without failing the question. It is not counted, so attachmentsReceived
                // comes out lower than the number sent.
                if (!validUtf8(*decoded)) continue;
                parts.emplace_back(
                    json::object{{"type", "text"},
                                 {"text", "File " + std::string(name->get_string()) + ":\n" + *decoded}});
                ++passed;
            }
        }
        // Replaces the content of the last user message only. The index still holds because
        // messages were only appended, and earlier turns keep their plain text.
        messages[lastUser].get_object()["content"] = std::move(parts);
    }

    // Comes after the shape checks, so a malformed request never reaches the account's limit. A
    // question refused just below for want of a free place has already passed through it.
    if (!perAccount_.allow(caller.email)) throw ApiError(429, kBusyAccount);
    // Adding first and looking at the previous value makes taking a place one atomic step: with 15
    // in flight the caller gets 15 back and goes on, with 16 it gets 16, undoes its own addition
    // and is refused. A separate read and add could let two callers share the last place.
    if (forwarding_.fetch_add(1) >= kMaxForwarding) {
        forwarding_.fetch_sub(1);
        throw ApiError(503, kBusyService);
    }
    // Held until the forward's reply is made, wherever that happens.
    struct Release {
        explicit Release(std::atomic<int>& held) : count(held) {}
        ~Release() { count.fetch_sub(1); }
        std::atomic<int>& count;
    };
    // From here on the count falls when the last owner lets go, also if building the request
    // throws. Shared ownership lets the guard travel through the nested callbacks below.
    auto release = std::make_shared<Release>(forwarding_);

    const std::string tier = tierFor(std::string(preference->get_string()), lastUserText, files);
    const std::string model = modelFor(config, tier);
    json::object request{{"model", model},
                         {"messages", std::move(messages)},
                         {"tools", assistant_actions::toolDefinitions()},
                         {"tool_choice", "auto"}};
    // getenv gives null for an unset variable, which is replaced by empty text before the endpoint
    // is built.
    const char* key = config.assistantKeyEnv.empty() ? nullptr : std::getenv(config.assistantKeyEnv.c_str());
    UpstreamEndpoint endpoint{config.assistantUrl, key ? key : ""};

    // The model may take minutes: the question waits for it on a thread of its own, holding no
    // request worker and no large-body turn, and everything but what goes to the model is let go.
    replyLater([this, endpoint = std::move(endpoint), payload = json::serialize(request), model, passed,
                release](ReplySender send) mutable {
        boost::asio::post(forwards_, [this, endpoint = std::move(endpoint), payload = std::move(payload),
                                      model, passed, release = std::move(release),
                                      send = std::move(send)]() mutable {
            httplib::Response reply;
            // This runs on a pool thread, outside the router's own error handling, so errors are
            // turned into a reply here; otherwise the person would get no answer.
            try {
                respond(endpoint, payload, model, passed, reply);
            } catch (const ApiError& error) {
                // The cause goes to the log and only the general message to the person. Errors
                // below 500 are answered without a log entry.
                if (error.status() >= 500)
                    context_.log("POST /api/assistant answered " + std::to_string(error.status()) + ": " +
                                 (error.cause().empty() ? error.what() : error.cause()));
                sendError(reply, error.status(), error.what());
            } catch (const std::exception& error) {
                context_.log(std::string("POST /api/assistant answered 500: ") + error.what());
                sendError(reply, 500, "The Brelt service could not complete the request. Please try again.");
            }
            payload = std::string();
            // The place is given back before the reply is sent, so sending does not keep others
            // waiting for it.
            release.reset();
            send(std::move(reply));
        });
    });
}

void AssistantModule::respond(const UpstreamEndpoint& endpoint, const std::string& payload,
                              const std::string& model, std::int64_t passed, httplib::Response& res) {
    const ServiceConfig& config = context_.config();
    UpstreamReply upstream;
    try {
        upstream = postChatCompletion(endpoint, payload, config.assistantTimeout,
                                      [this] { return context_.stopping(); });
    } catch (const UpstreamError& error) {
        // Timeouts are told apart as 504 with their own message; any other transport failure
        // becomes 502. The third argument is the cause that the forward writes to the log.
        if (error.kind() == UpstreamError::Kind::Timeout) throw ApiError(504, kTooSlow, error.what());
        throw ApiError(502, kNoResponse, error.what());
    }
    // A model server that is busy is what the person waits out, as when this service is.
    if (upstream.status == 429)
        throw ApiError(503, kBusyService, "the model server answered with status 429");
    if (upstream.status < 200 || upstream.status > 299)
        throw ApiError(502, kNoResponse,
                       "the model server answered with status " + std::to_string(upstream.status));

    boost::system::error_code ec;
    const json::value parsed = json::parse(upstream.body, ec);
    // Each step down to the message yields null when the one before is missing or of the wrong
    // type, so a single test at the end covers broken JSON, an empty choices list and a missing
    // message.
    const json::object* completion = ec ? nullptr : parsed.if_object();
    const json::value* choices = completion ? completion->if_contains("choices") : nullptr;
    const json::object* first = choices && choices->is_array() && !choices->get_array().empty()
                                    ? choices->get_array().front().if_object()
                                    : nullptr;
    const json::value* messageValue = first ? first->if_contains("message") : nullptr;
    const json::object* message = messageValue ? messageValue->if_object() : nullptr;
    if (!message) throw ApiError(502, kNoResponse, "the model server's reply has no message");

    std::string reply;
    // Content may be null or absent when the model only calls a tool; the reply then stays empty
    // for now.
    if (const json::value* content = message->if_contains("content"); content && content->is_string())
        reply = trimmed(content->get_string());
    std::optional<json::object> action;
    std::int64_t proposed = 0;
    if (const json::value* calls = message->if_contains("tool_calls"); calls && calls->is_array()) {
        for (const json::value& call : calls->get_array()) {
            // Counted before any check, so malformed calls and those after the accepted one are
            // included. With three valid calls the first becomes the action, proposed is 3 and
            // dropped comes out as 2.
            ++proposed;
            if (action) continue;
            const json::object* function = nullptr;
            if (const json::object* c = call.if_object())
                if (const json::value* f = c->if_contains("function")) function = f->if_object();
            const json::value* name = function ? function->if_contains("name") : nullptr;
            const json::value* arguments = function ? function->if_contains("arguments") : nullptr;
            if (!name || !name->is_string() || !arguments) continue;
            action = assistant_actions::validatedAction(name->get_string(), *arguments);
        }
    }
    // Whenever a proposed change is dropped the person hears that, and never the model's own
    // words, which may tell of the change as made.
    const std::int64_t dropped = proposed - (action ? 1 : 0);
    if (!action && proposed > 0) reply = kUnusableChange;
    if (action && dropped > 0) reply = kFirstChangeOnly;
    // An empty text is acceptable beside an action, which the app can show by itself. With neither
    // there is nothing to answer.
    if (reply.empty() && !action) throw ApiError(502, kNoResponse, "the model server's reply was empty");

    std::string reported = model;
    // The name the server reports wins over the one requested, as a server may resolve an alias to
    // another name.
    if (const json::value* named = completion->if_contains("model");
        named && named->is_string() && !named->get_string().empty())
        reported = std::string(named->get_string());
    json::object out{{"reply", reply},
                     {"action", action ? json::value(std::move(*action)) : json::value(nullptr)},
                     {"model", reported},
                     {"attachmentsReceived", passed}};
    // The action was moved from above, but the optional still counts as holding a value, so this
    // test works. When no change was usable the key is absent and the reply text alone says so.
    if (action && dropped > 0) out["droppedChanges"] = dropped;
    sendJson(res, 200, out);
}

}  // namespace service
