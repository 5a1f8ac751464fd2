#pragma once

// The request message: a free-text message with up to three shared links, sent as one
// plain text whose links follow a "Shared links:" line. Contact requests, team join
// requests and team invitations all carry it.

#include "contacts/request_links.h"

#include <QList>
#include <QString>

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
