#pragma once

// What the details of one Inbox entry show, as the page's rules make them.

#include "contacts/request_links.h"

#include <QList>
#include <QString>

// One "label: value" line of a request's details.
struct InboxDetailLine {
    QString label;
    QString value;
    bool operator==(const InboxDetailLine&) const = default;
};

// The values behind `InboxDetail`. `type` is "message", "welcome" or "request"; an entry that
// is gone is not `found`.
struct InboxDetailValues {
    bool found = false;
    QString type;
    QString id;
    QString sourceId;
    QString title;
    QString senderEmail;
    QString time;
    QString body;
    bool canOpen = false;
    QString paneTitle;
    QString icon;
    QString categoryLabel;
    QString statusLabel;
    bool pending = false;
    bool decided = false;
    bool accepted = false;
    QString badge;
    QString senderName;
    QString bodyHeading;
    QList<RequestLink> links;
    QList<InboxDetailLine> lines;
    QString notice;
    QString blockedLine;
    QString invitationLine;
    QString error;
    QString outcome;
    QString acceptLabel;
    bool busy = false;
    bool canRespond = false;
    QString destination;
    QString destinationLabel;
    bool canDismiss = false;
    bool noAction = false;
    bool operator==(const InboxDetailValues&) const = default;
};
