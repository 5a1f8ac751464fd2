#pragma once

// The small texts that the assistant's turn, its online protocol, its action executor and its
// change preview share: the progress label and confirmation title of a change, the clock text
// of a minute of the day, and the clipping of long texts. Pure functions.

#include <QString>
#include <QStringView>

// The third progress stage shown while the named change is made.
QString assistantActionProgressLabel(QStringView actionName);
// The confirmation title of a reply that made the named change.
QString assistantOutcomeTitle(QStringView actionName);
// "HH:MM" for a minute of the day; the hours are not wrapped at 24 (1,500 gives "25:00").
QString formatAssistantMinutes(int minutes);
// The text, or its first `limit` UTF-16 units followed by a line feed and "[truncated]".
QString assistantClip(const QString& text, qsizetype limit);
