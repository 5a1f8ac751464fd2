#pragma once

// What a change of the central state touched. Besides `changed()`, the state announces the
// areas of each change so a list model recomputes only when one of its areas moved, and a
// refresh that found nothing new wakes no model at all.

#include <QFlags>
#include <QObject>

namespace Change {
Q_NAMESPACE

enum Area : quint32 {
    None = 0,
    Jobs = 1u << 0,            // jobs, their forms and audit trails
    Sessions = 1u << 1,        // schedule entries
    Templates = 1u << 2,       // form templates, categories, favourites
    Teams = 1u << 3,           // teams, members, conversations, team files and jobs
    Contacts = 1u << 4,        // contacts and direct messages
    Inbox = 1u << 5,           // inbox items, requests, outbox, read receipts
    Library = 1u << 6,         // Library items and folder
    Settings = 1u << 7,        // appearance, schedule and notification settings
    Assistant = 1u << 8,       // assistant conversations, context and progress
    Storage = 1u << 9,         // storage notice, busy flag, downloads, reset flags
    Account = 1u << 10,        // profile, sign-in, session, personal identity
    Notifications = 1u << 11,  // read marks of the notification centre
    Training = 1u << 12,       // learning progress and own training records
    All = 0xFFFFFFFFu,
};
Q_DECLARE_FLAGS(Areas, Area)
Q_FLAG_NS(Areas)

}  // namespace Change

Q_DECLARE_OPERATORS_FOR_FLAGS(Change::Areas)
