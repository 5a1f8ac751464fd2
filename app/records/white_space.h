#pragma once

// White space in text that a person sees or that is written to a file: every Unicode white
// space counts (no-break, ideographic, line and paragraph separators and the like), not only
// the ASCII blanks that a plain `\s` pattern knows, so a name pasted with a no-break space
// reads as two words and a run of ideographic spaces collapses like any other.

#include <QString>
#include <QStringList>
#include <QStringView>

// The text with leading and trailing white space removed and every run inside it one space.
QString collapseWhiteSpace(QStringView text);

// The words between the runs of white space, none empty.
QStringList whiteSpaceWords(QStringView text);
