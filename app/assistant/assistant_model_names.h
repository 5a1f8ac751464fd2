#pragma once

// What the person sees of the online models: the display name of a reported model id and
// the choices of the model drop-down. Shared by the Assistant page and its settings.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// "GPT-5.6 Velmo" for an id beginning with "gpt-5.6-velmo", "GPT-5.6 Kessa" for one beginning
// with "gpt-5.6-kessa", "Brelt local" for the older local reply labels, else the id itself.
QString assistantModelDisplayName(const QString& modelId);
// The menu label of a preference value ("auto", "velmo", "kessa"); the Auto label otherwise.
QString assistantModelChoiceLabel(const QString& value);

// The same rule and the drop-down's entries for the views.
class AssistantModels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{"label", "value"}] in menu order: auto, velmo, kessa.
    Q_PROPERTY(QVariantList choices READ choices CONSTANT)

public:
    using QObject::QObject;
    Q_INVOKABLE QString displayName(const QString& modelId) const {
        return assistantModelDisplayName(modelId);
    }
    // The menu label of a preference value ("auto", "velmo", "kessa"); the Auto label otherwise.
    Q_INVOKABLE QString choiceLabel(const QString& value) const { return assistantModelChoiceLabel(value); }
    QVariantList choices() const;
};
