#include "contacts/contact_request_message.h"

#include "records/errors.h"

#include <QSet>

QString normaliseRequestLineEndings(const QString& text) {
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    return normalised.trimmed();
}

void validateRequestLinks(const QList<RequestLink>& links) {
    if (links.size() > request_message::kLinkLimit)
        throw FormatError(QStringLiteral("Attach up to 3 links to each request."));
    QSet<QString> seen;
    for (const RequestLink& link : links) {
        normaliseRequestLink(link.uri());
        cleanRequestLinkTitle(link.title());
        const QString key = link.duplicateKey();
        if (seen.contains(key)) throw FormatError(QStringLiteral("That link is already attached."));
        seen.insert(key);
    }
}

QString requestMessageDraft(const QString& message, const QList<RequestLink>& links) {
    const QString text = normaliseRequestLineEndings(message);
    if (links.isEmpty()) return text;
    QStringList blocks;
    for (const RequestLink& link : links) blocks << link.wireText();
    QString draft = text.isEmpty() ? QString() : text + QStringLiteral("\n\n");
    return draft + QStringLiteral("Shared links:\n") + blocks.join(QStringLiteral("\n\n"));
}

QString composeRequestMessage(const QString& message, const QList<RequestLink>& links) {
    validateRequestLinks(links);
    const QString draft = requestMessageDraft(message, links);
    if (requestCharacterCount(draft) > request_message::kMessageLimit)
        throw FormatError(
            QStringLiteral("Keep your message and links together to 1,000 characters or fewer."));
    return normaliseContactRequestMessage(draft);
}

QString normaliseContactRequestMessage(const QString& text) {
    const QString normalised = normaliseRequestLineEndings(text);
    if (requestCharacterCount(normalised) > request_message::kMessageLimit)
        throw FormatError(QStringLiteral("Keep your message to 1,000 characters or fewer."));
    return normalised;
}
