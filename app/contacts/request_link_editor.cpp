/*
 * Turns the link list held by QML into typed links, runs the message and link checks on them, and
 * hands back plain values. The checks report a refusal by throwing FormatError; the error methods
 * catch it and return its message, with empty text meaning accepted. Methods that alter a list
 * work on a copy and return that. A save runs in order: saveError first, then built, and placed
 * can then put the link into the list.
 */
#include "contacts/request_link_editor.h"

#include "contacts/contact_request_message.h"
#include "records/errors.h"

#include <algorithm>

QList<RequestLink> RequestLinkRules::linksOf(const QVariantList& links) {
    QList<RequestLink> list;
    list.reserve(links.size());
    // An entry that holds no RequestLink is dropped without notice, so the result can be shorter
    // than the input.
    for (const QVariant& link : links)
        if (link.canConvert<RequestLink>()) list << link.value<RequestLink>();
    return list;
}

QVariantList RequestLinkRules::variantsOf(const QList<RequestLink>& links) {
    QVariantList list;
    list.reserve(links.size());
    for (const RequestLink& link : links) list << QVariant::fromValue(link);
    return list;
}

QString RequestLinkRules::kindIcon(int kind) {
    switch (static_cast<RequestLinkKind>(kind)) {
        case RequestLinkKind::website:
            return QStringLiteral("search");
        case RequestLinkKind::document:
            return QStringLiteral("description");
        case RequestLinkKind::image:
            return QStringLiteral("image");
        case RequestLinkKind::video:
            return QStringLiteral("visibility");
        case RequestLinkKind::folder:
            return QStringLiteral("folder");
        case RequestLinkKind::other:
            return QStringLiteral("file");
    }
    // Reached when QML passes a number that matches no enumerator, since the cast above does not
    // check its range.
    return QStringLiteral("file");
}

QString RequestLinkRules::budgetLine(const QString& message, const QVariantList& links) {
    const QList<RequestLink> list = linksOf(links);
    return QStringLiteral("%1 / %2 characters including links \u00b7 %3/%4 links")
        .arg(requestCharacterCount(requestMessageDraft(message, list)))
        .arg(request_message::kMessageLimit)
        .arg(list.size())
        .arg(request_message::kLinkLimit);
}

// Measures the same draft as budgetLine, so the flag and the shown count agree. A draft exactly at
// the limit is still within budget.
bool RequestLinkRules::overBudget(const QString& message, const QVariantList& links) {
    return requestCharacterCount(requestMessageDraft(message, linksOf(links))) >
           request_message::kMessageLimit;
}

int RequestLinkRules::characterCount(const QString& text) {
    return static_cast<int>(requestCharacterCount(text));
}

QVariantList RequestLinkRules::without(const QVariantList& links, int index) {
    QVariantList list = links;
    if (index >= 0 && index < list.size()) list.removeAt(index);
    return list;
}

QVariantList RequestLinkRules::placed(const QVariantList& links, int index, const QVariant& link) {
    QVariantList list = links;
    // Every index outside the list appends, not just a negative one: with three links, index 3
    // adds a fourth.
    if (index >= 0 && index < list.size())
        list[index] = link;
    else
        list << link;
    return list;
}

QString RequestLinkRules::addressError(const QString& address) {
    try {
        // The normalised link is discarded; only whether the call throws matters here.
        normaliseRequestLink(address);
        return {};
    } catch (const FormatError& error) {
        return error.message();
    }
}

QString RequestLinkRules::messageError(const QString& message, const QVariantList& links) {
    try {
        composeRequestMessage(message, linksOf(links));
        return {};
    } catch (const FormatError& error) {
        return error.message();
    }
}

namespace {
// Clamps before the cast, so a stray number from QML still gives a real kind: -1 becomes 0 and
// anything too large becomes `other`.
RequestLinkKind kindOf(int kind) {
    return static_cast<RequestLinkKind>(std::clamp(kind, 0, static_cast<int>(RequestLinkKind::other)));
}
}  // namespace

QString RequestLinkRules::saveError(const QString& message, const QVariantList& links, int index, int kind,
                                    const QString& address, const QString& title) {
    try {
        // Building the link first means a bad address or title is reported before the message as a
        // whole is checked.
        const RequestLink candidate(address, title, kindOf(kind));
        QList<RequestLink> list = linksOf(links);
        // Replacing the old entry keeps an edited link from being counted beside its own earlier
        // version.
        if (index >= 0 && index < list.size())
            list[index] = candidate;
        else
            list << candidate;
        composeRequestMessage(message, list);
        return {};
    } catch (const FormatError& error) {
        return error.message();
    }
}

RequestLink RequestLinkRules::built(int kind, const QString& address, const QString& title) {
    try {
        return RequestLink(address, title, kindOf(kind));
    } catch (const FormatError&) {
        // A refused field yields a default link with no sentence, which is why saveError has to
        // come first.
        return {};
    }
}
