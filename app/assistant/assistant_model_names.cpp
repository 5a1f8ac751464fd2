/*
 * Maps model ids and preference values to fixed display texts. The menu entries take their labels
 * from the same rule as a single label lookup, so the two cannot drift apart.
 */
#include "assistant/assistant_model_names.h"

#include <QVariantMap>

QString assistantModelDisplayName(const QString& modelId) {
    // Matched as a prefix, so an id that carries a suffix still gets the plain name.
    if (modelId.startsWith(QLatin1String("gpt-5.6-velmo"))) return QStringLiteral("GPT-5.6 Velmo");
    if (modelId.startsWith(QLatin1String("gpt-5.6-kessa"))) return QStringLiteral("GPT-5.6 Kessa");
    // Replies stored by earlier versions name the local assistant by its older names.
    if (modelId == u"Trusko local" || modelId == u"Pellivane local") return QStringLiteral("Brelt local");
    return modelId;
}

QString assistantModelChoiceLabel(const QString& value) {
    if (value == u"velmo") return QStringLiteral("GPT-5.6 Velmo");
    if (value == u"kessa") return QStringLiteral("GPT-5.6 Kessa");
    return QStringLiteral("Auto · Velmo / Kessa");
}

QVariantList AssistantModels::choices() const {
    QVariantList out;
    // Each value needs its own case in assistantModelChoiceLabel, or its entry shows the Auto
    // label.
    for (const char* value : {"auto", "velmo", "kessa"})
        out.append(QVariantMap{{QStringLiteral("label"), choiceLabel(QString::fromLatin1(value))},
                               {QStringLiteral("value"), QString::fromLatin1(value)}});
    return out;
}
