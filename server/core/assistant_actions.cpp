/*
 * Keeps one table of named actions with typed parameters and uses it in two ways: it becomes JSON
 * schemas that describe the actions to a model, and it is the yardstick for the action a model
 * sends back. Both ways read the same rows, so the names a model is offered are the names the
 * check looks up. A proposed action passes through name lookup, parsing of text arguments, and a
 * walk over the declared parameters that rejects, drops or converts values. The table and the
 * schema list are built on first use and only read afterwards, so callers can share the returned
 * references.
 */
#include "core/assistant_actions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace service::assistant_actions {

namespace json = boost::json;

namespace {

// Each value needs a case in two switches: schemaOf, which tells the model the type, and
// validatedAction, which checks it. A value missing from the second would leave `fits` false and
// refuse every action that uses it.
enum class Type { Text, Integer, Number, Boolean, TextList, ObjectList };

// One argument of an action. The pointers refer to string literals in the table, so they stay
// valid for the whole run and nothing has to free them.
struct Parameter {
    const char* name;
    Type type;
    bool required;
    const char* description;
};

struct Action {
    const char* name;
    const char* description;
    std::vector<Parameter> parameters;
};

// Stand for true and false in the `required` column of the table below. A required argument that
// is absent or null makes validatedAction refuse the whole action, while an optional one is simply
// left out.
constexpr bool R = true;
constexpr bool O = false;

// The order of the rows is the order of the tool definitions. Limits written in the descriptions,
// such as lengths and ranges, reach the model as text; validatedAction itself looks at presence
// and type. The static local is initialised once even when several threads make the first call
// together.
const std::vector<Action>& catalogue() {
    static const std::vector<Action> actions{
        {"create_job",
         "Create a personal job, or a job of a team.",
         {{"title", Type::Text, R, "Job title, at most 160 characters."},
          {"description", Type::Text, O, "At most 8,000 characters."},
          {"due_date", Type::Text, O, "ISO 8601 date or date-time."},
          {"priority", Type::Text, O, "low, normal or high."},
          {"price", Type::Number, O, "Price as a number."},
          {"team_id", Type::Text, O, "Id of the team the job belongs to."},
          {"assignee_emails", Type::TextList, O, "E-mails of members of that team."},
          {"template_ids", Type::TextList, O, "Ids of existing form templates."},
          {"document_body", Type::Text, O, "Initial document text, at most 50,000 characters."}}},
        {"update_job",
         "Change a job.",
         {{"job_id", Type::Text, R, "Id of the job."},
          {"status", Type::Text, O, "ready, active or archived."},
          {"title", Type::Text, O, ""},
          {"description", Type::Text, O, ""},
          {"due_date", Type::Text, O, "ISO 8601."},
          {"priority", Type::Text, O, ""},
          {"price", Type::Number, O, ""},
          {"team_id", Type::Text, O, ""},
          {"assignee_emails", Type::TextList, O, ""}}},
        {"delete_job", "Remove one of the user's own jobs.", {{"job_id", Type::Text, R, ""}}},
        {"create_schedule",
         "Create a schedule entry, optionally repeating.",
         {{"title", Type::Text, R, ""},
          {"date", Type::Text, R, "ISO 8601 date."},
          {"start_minutes", Type::Integer, R, "Minutes after midnight, 0 to 1439."},
          {"duration_minutes", Type::Integer, O, "5 to 1440, 60 by default."},
          {"visibility", Type::Text, O, "private, contacts or selected."},
          {"repeat", Type::Text, O, "none, daily, weekly, fortnightly, monthly or quarterly."},
          {"repeat_until", Type::Text, O, "ISO 8601 date."},
          {"location", Type::Text, O, ""},
          {"type", Type::Text, O, "Planning by default."}}},
        {"update_schedule",
         "Change a schedule entry.",
         {{"schedule_id", Type::Text, R, ""},
          {"date", Type::Text, O, "ISO 8601 date."},
          {"start_minutes", Type::Integer, O, ""},
          {"duration_minutes", Type::Integer, O, ""},
          {"visibility", Type::Text, O, ""},
          {"title", Type::Text, O, ""},
          {"location", Type::Text, O, ""},
          {"type", Type::Text, O, ""}}},
        {"delete_schedule", "Remove a schedule entry.", {{"schedule_id", Type::Text, R, ""}}},
        {"create_template",
         "Create a form template.",
         {{"name", Type::Text, R, "At most 160 characters."},
          {"sections", Type::ObjectList, R,
           "Sections {title, numbered, fields: [{label, type (text, textarea, paragraph, checkbox, dropdown, "
           "file, "
           "table), required, options, columns, row_count}]}."},
          {"description", Type::Text, O, ""},
          {"category", Type::Text, O, ""}}},
        {"update_template",
         "Change a form template; new sections replace the old ones.",
         {{"template_id", Type::Text, R, ""},
          {"name", Type::Text, O, ""},
          {"description", Type::Text, O, ""},
          {"category", Type::Text, O, ""},
          {"sections", Type::ObjectList, O, "As for create_template."}}},
        {"create_template_category",
         "Create a template category.",
         {{"name", Type::Text, R, "1 to 60 characters."}}},
        {"duplicate_template",
         "Copy a form template.",
         {{"template_id", Type::Text, R, ""}, {"name", Type::Text, O, ""}, {"category", Type::Text, O, ""}}},
        {"delete_template", "Remove a form template.", {{"template_id", Type::Text, R, ""}}},
        {"attach_template",
         "Attach a form template to a job.",
         {{"job_id", Type::Text, R, ""}, {"template_id", Type::Text, R, ""}}},
        {"detach_template",
         "Detach a form template from a job.",
         {{"job_id", Type::Text, R, ""}, {"template_id", Type::Text, R, ""}}},
        {"append_job_document",
         "Add text to the end of a job's document.",
         {{"job_id", Type::Text, R, ""}, {"content", Type::Text, R, ""}}},
        {"replace_job_document",
         "Replace a job's document.",
         {{"job_id", Type::Text, R, ""}, {"content", Type::Text, R, ""}}},
        {"clear_job_document", "Empty a job's document.", {{"job_id", Type::Text, R, ""}}},
        {"set_job_template_values",
         "Fill in answers of a job's forms.",
         {{"job_id", Type::Text, R, ""},
          {"responses", Type::ObjectList, R,
           "At most 200 answers {template_id, field_id, and checked, text_value or table_rows}."}}},
        {"create_team", "Create a team.", {{"name", Type::Text, R, ""}, {"description", Type::Text, O, ""}}},
        {"update_team",
         "Rename or describe a team.",
         {{"team_id", Type::Text, R, ""}, {"name", Type::Text, O, ""}, {"description", Type::Text, O, ""}}},
        {"delete_team", "Remove a team the user owns.", {{"team_id", Type::Text, R, ""}}},
        {"invite_team_member",
         "Invite someone to a team.",
         {{"team_id", Type::Text, R, ""},
          {"name", Type::Text, R, ""},
          {"email", Type::Text, R, ""},
          {"role", Type::Text, O, "Member by default."}}},
        {"send_direct_message",
         "Keep a private note for a team member.",
         {{"member_id", Type::Text, R, ""}, {"body", Type::Text, R, ""}}},
        {"create_contact_invitation",
         "Invite someone to connect as a contact.",
         {{"name", Type::Text, R, ""}, {"email", Type::Text, R, ""}}},
        {"request_contact_by_code",
         "Ask to connect with the holder of a personal code.",
         {{"code", Type::Text, R, "A QDU- code."}}},
        {"request_team_join", "Ask to join a team by its code.", {{"code", Type::Text, R, "A QDT1- code."}}},
        {"send_team_message",
         "Post a message in a team's conversation.",
         {{"team_id", Type::Text, R, ""}, {"body", Type::Text, R, ""}}},
    };
    return actions;
}

// Compares the whole name, case included, so "Create_Job" finds nothing. The pointer leads into
// the static table and therefore stays valid after the call; null means the name is unknown.
const Action* find(std::string_view name) {
    for (const Action& action : catalogue())
        if (name == action.name) return &action;
    return nullptr;
}

// Lists describe only the kind of their items. The inner shape of an object list, such as the
// fields of a section, is told to the model through the parameter's description instead.
json::object schemaOf(Type type) {
    switch (type) {
        case Type::Text:
            return {{"type", "string"}};
        case Type::Integer:
            return {{"type", "integer"}};
        case Type::Number:
            return {{"type", "number"}};
        case Type::Boolean:
            return {{"type", "boolean"}};
        case Type::TextList:
            return {{"type", "array"}, {"items", {{"type", "string"}}}};
        case Type::ObjectList:
            return {{"type", "array"}, {"items", {{"type", "object"}}}};
    }
    // Reached only by a value outside the enumeration; every named type has returned by now.
    return {};
}

// A number from a number, or from a text that holds one (models often quote numbers).
std::optional<json::value> numberFrom(const json::value& value, bool integer) {
    double number = 0;
    // Whole JSON numbers are returned as they are, without a detour through double, which would
    // round large ones. This holds for both numeric types, so a price of 20 stays the integer 20.
    if (value.is_int64()) return value;
    if (value.is_uint64()) return value;
    if (value.is_double()) {
        number = value.get_double();
    } else if (value.is_string()) {
        const std::string_view text = value.get_string();
        const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
        // The entire text must be the number: "12" passes, while "12 days", " 12" and an empty
        // text give none. A text too large for a double is refused here too, through the error
        // code.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // from_chars also reads "inf" and "nan", which JSON cannot express, so they are turned away
    // after parsing.
    if (!std::isfinite(number)) return std::nullopt;
    if (integer) {
        // 90.0 and "90" become the integer 90, while 90.5 gives none rather than being rounded.
        // The bound of 9.0e15 lies just under 2^53, up to which a double holds every whole number
        // exactly, and it also keeps the cast within int64 range.
        if (number != std::trunc(number) || std::fabs(number) > 9.0e15) return std::nullopt;
        return json::value(static_cast<std::int64_t>(number));
    }
    return json::value(number);
}

// True for an empty list, since no item has the wrong kind. A single item of another kind fails
// the whole list.
bool listOf(const json::value& value, json::kind kind) {
    if (!value.is_array()) return false;
    const auto& list = value.get_array();
    return std::all_of(list.begin(), list.end(),
                       [kind](const json::value& item) { return item.kind() == kind; });
}

// Section fields carry a row count that must be a whole number as well.
void coerceRowCounts(json::value& sections) {
    // Works on the sections in place and is lenient: anything without the expected shape is passed
    // over, not refused. A row_count of "3" becomes 3, whereas "three" stays as the model wrote
    // it.
    if (!sections.is_array()) return;
    for (json::value& section : sections.get_array()) {
        if (!section.is_object()) continue;
        json::value* fields = section.get_object().if_contains("fields");
        if (!fields || !fields->is_array()) continue;
        for (json::value& field : fields->get_array()) {
            if (!field.is_object()) continue;
            json::value* rows = field.get_object().if_contains("row_count");
            if (!rows) continue;
            // numberFrom returns a value of its own, so overwriting the field it was read from is
            // sound.
            if (auto number = numberFrom(*rows, true)) *rows = *number;
        }
    }
}

}  // namespace

bool isActionName(std::string_view name) { return find(name) != nullptr; }

// The list is built once from the table, and later calls return the same array. Callers that put
// it into a request copy it, as the shared array is const.
const json::array& toolDefinitions() {
    static const json::array tools = [] {
        json::array list;
        for (const Action& action : catalogue()) {
            json::object properties;
            json::array required;
            for (const Parameter& parameter : action.parameters) {
                json::object schema = schemaOf(parameter.type);
                // Tests the first character, so an empty description adds no "description" key to
                // the schema.
                if (*parameter.description) schema["description"] = parameter.description;
                properties[parameter.name] = std::move(schema);
                if (parameter.required) required.emplace_back(parameter.name);
            }
            list.emplace_back(json::object{
                {"type", "function"},
                {"function", json::object{{"name", action.name},
                                          {"description", action.description},
                                          {"parameters", json::object{{"type", "object"},
                                                                      {"properties", std::move(properties)},
                                                                      {"required", std::move(required)}}}}}});
        }
        return list;
    }();
    return tools;
}

// Checks the declared parameters one by one and gives up at the first that does not fit; no partly
// valid action is returned. Arguments the table does not declare are neither checked nor removed,
// and stay in the result.
std::optional<json::object> validatedAction(std::string_view name, const json::value& given) {
    const Action* action = find(name);
    if (!action) return std::nullopt;
    json::value parsed = given;
    // Models may send the arguments as JSON text inside a string. That text is parsed with an
    // error code, so malformed JSON gives none instead of an exception.
    if (given.is_string()) {
        boost::system::error_code ec;
        parsed = json::parse(given.get_string(), ec);
        if (ec) return std::nullopt;
    }
    if (!parsed.is_object()) return std::nullopt;
    json::object arguments = std::move(parsed.get_object());
    for (const Parameter& parameter : action->parameters) {
        json::value* value = arguments.if_contains(parameter.name);
        // An explicit null counts as absent. For a required argument that ends the check; for an
        // optional one the key is erased, so the receiver sees either a value of the right type or
        // no key. Erasing a key that was never there does nothing.
        if (!value || value->is_null()) {
            if (parameter.required) return std::nullopt;
            arguments.erase(parameter.name);
            continue;
        }
        bool fits = false;
        switch (parameter.type) {
            case Type::Text:
                fits = value->is_string();
                break;
            case Type::Integer:
            case Type::Number:
                // The converted number replaces the original value, so "45" for start_minutes
                // leaves here as 45. The same case serves both numeric types; only Integer insists
                // on a whole number.
                if (auto number = numberFrom(*value, parameter.type == Type::Integer)) {
                    *value = *number;
                    fits = true;
                }
                break;
            case Type::Boolean:
                fits = value->is_bool();
                break;
            case Type::TextList:
                fits = listOf(*value, json::kind::string);
                break;
            case Type::ObjectList:
                fits = listOf(*value, json::kind::object);
                // Runs only once every section is known to be an object. It is tied to the
                // parameter name because row_count occurs inside "sections", not in other object
                // lists such as "responses".
                if (fits && std::string_view(parameter.name) == "sections") coerceRowCounts(*value);
                break;
        }
        if (!fits) return std::nullopt;
    }
    return json::object{{"name", action->name}, {"arguments", std::move(arguments)}};
}

}  // namespace service::assistant_actions
