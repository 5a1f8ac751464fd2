/*
 * Collapses and splits text in one pass each, with QChar::isSpace deciding what is blank.
 */
#include "records/white_space.h"

QString collapseWhiteSpace(QStringView text) {
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        // The space waits for the next visible character, so trailing blanks add nothing.
        if (blank && !out.isEmpty()) out += u' ';
        blank = false;
        out += c;
    }
    return out;
}

QStringList whiteSpaceWords(QStringView text) {
    QStringList words;
    qsizetype start = -1;
    // Runs one past the end to close a last word.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text[i].isSpace();
        if (!blank && start < 0) start = i;
        if (blank && start >= 0) {
            words.append(text.sliced(start, i - start).toString());
            start = -1;
        }
    }
    return words;
}
