#pragma once

// Opens the template designer over the window of any screen.

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class PellivaneState;

class TemplateDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The designer on the template `templateId`, or on a new template when it is empty or
    // names no template. Its `finished(id)` fires once it has closed, with the id of the
    // template it saved (or the given one), or an empty text when nothing was stored.
    Q_INVOKABLE QObject* showTemplateEditor(QQuickItem* context, PellivaneState* state,
                                            const QString& templateId);
};

// The field types as the designer's menus and lists name them: [{type, label}].
class TemplateTypes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // "Add field" of a section: all seven.
    Q_INVOKABLE QVariantList sectionMenu() const;
    // "Field type" of a field: all seven.
    Q_INVOKABLE QVariantList typeList() const;
    // "Add follow-up": six, without long text.
    Q_INVOKABLE QVariantList followUpMenu() const;
};
