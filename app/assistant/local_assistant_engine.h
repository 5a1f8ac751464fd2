#pragma once

// The offline assistant's text operations: normalising a request and recognising what it
// asks for.

#include "records/assistant_records.h"

#include <QList>
#include <QString>

struct LocalIntentResolution {
    QString intent;
    double confidence = 1.0;
};

class LocalAssistantEngine {
public:
    LocalAssistantEngine() = delete;

    static QString normalize(const QString& text);
    static LocalIntentResolution resolve(const QString& text,
                                         const QList<LocalAssistantCorrection>& corrections);
};
