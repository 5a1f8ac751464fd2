#pragma once

// The one rule for telling two e-mail addresses apart.

#include <QString>

// The key that identifies an account by its e-mail address wherever two addresses are
// compared or an account's data is filed: the address trimmed and lower-cased.
inline QString accountKey(const QString& email) { return email.trimmed().toLower(); }
