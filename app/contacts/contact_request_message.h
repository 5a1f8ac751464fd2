#pragma once

// The request message: a free-text message with up to three shared links, sent as one
// plain text whose links follow a "Shared links:" line. Contact requests, team join
// requests and team invitations all carry it.

#include "contacts/request_links.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>

// Replaces CR LF and lone CR by LF, then trims.
QString normaliseRequestLineEndings(const QString& text);

// Checks a list of links: at most 3, each address and title still valid, no link twice.
// Fails with a FormatError carrying the user's sentence.
void validateRequestLinks(const QList<RequestLink>& links);

// The message and its "Shared links:" block exactly as it would be sent; nothing checked.
QString requestMessageDraft(const QString& message, const QList<RequestLink>& links);

// The checked wire text of a request message: the links, then the whole at most 1,000
// characters. Fails with a FormatError carrying the user's sentence.
QString composeRequestMessage(const QString& message, const QList<RequestLink>& links);

// Line endings normalised and trimmed; more than 1,000 characters fails with a FormatError.
QString normaliseContactRequestMessage(const QString& text);

// A received request message split into its message and its links.
struct RequestMessageParts {
    QString message;
    QList<RequestLink> links;
};

// Splits a received request text into its message and its shared links. Never fails on bad
// input: a text that does not follow the format (or is longer than 4,000 code units) comes
// back whole, line endings normalised and trimmed, with no links.
RequestMessageParts parseRequestMessage(const QString& text);

// The raw message of a stored request: its "message", else its "body", whichever first is a
// text that is not blank, with line endings normalised; else the empty text.
QString contactRequestMessageFrom(const boost::json::object& request);
