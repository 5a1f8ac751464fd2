#pragma once

// Readers of online-service replies shared by every caller of the collaboration transport.

#include <QByteArray>
#include <QList>
#include <QString>

#include <boost/json.hpp>

#include <optional>

// The reply object of a JSON request: an empty body gives an empty object. A body that is
// not JSON, or JSON that is not an object, fails with an HttpError whose sentence depends
// on the status (a 404 means the service is being updated).
boost::json::object decodeCollaborationResponse(const QString& body, int status);
// The sentence for a reply that cannot be read as the service's answer.
QString invalidServerResponseSentence();

// The object elements of a JSON list, in order; anything that is not a list gives none.
QList<boost::json::object> safeMapList(const boost::json::value& value);

// Milliseconds since 1970 from a number or a text of decimal digits. Anything else gives
// `fallback`, or the current time when none is given.
qint64 safeEpoch(const boost::json::value& value, std::optional<qint64> fallback = std::nullopt);

// The text form of a JSON value, as an error sentence or a name read from a reply is
// shown: a text as it stands, a number in decimal, anything else in its JSON form.
QString jsonValueText(const boost::json::value& value);

// The value of `key` as text, or nothing when the key is absent or null.
std::optional<QString> jsonTextField(const boost::json::object& object, std::string_view key);

// Parses UTF-8 JSON text; throws FormatError on malformed text.
boost::json::value parseJsonText(const QByteArray& utf8);
