#pragma once

// The changes the online assistant may propose to the app: their names, the tool
// definitions that describe them to a model, and the check that an action a model chose is
// well formed before it goes back to the app.

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace service::assistant_actions {

// Whether the name is one of the changes the app knows.
bool isActionName(std::string_view name);

// The tool definitions ({"type": "function", "function": {name, description, parameters}})
// of every action, in a fixed order.
const boost::json::array& toolDefinitions();

// The action {name, arguments} when `name` is known and `arguments` (the model's JSON text
// or object) holds every required argument with the right type; numeric texts of the
// numeric arguments become numbers. None otherwise.
std::optional<boost::json::object> validatedAction(std::string_view name,
                                                   const boost::json::value& arguments);

}  // namespace service::assistant_actions
