/*
 * Opens the template editor as a workspace dialog and supplies its field type menus, each built by
 * running the same list of types through a different naming function.
 */
#include "templates/template_dialogs.h"

#include "shell/kit/workspace_motion.h"
#include "state/app_state.h"
#include "templates/template_rules.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>

QObject* TemplateDialogs::showTemplateEditor(QQuickItem* context, PellivaneState* state,
                                             const QString& templateId) {
    // A click outside the designer never closes it.
    return openWorkspaceDialog(
        QStringLiteral("TemplateEditorDialog.qml"), context,
        {{QStringLiteral("state"), QVariant::fromValue(state)}, {QStringLiteral("templateId"), templateId}},
        false);
}

namespace {

// The naming function also decides membership: a type for which it returns an empty label is left
// out. That is how one loop can give a shorter follow-up menu, with the order of
// templateFieldTypes kept.
QVariantList typeRows(QString (*name)(const QString&)) {
    QVariantList out;
    for (const QString& type : templateFieldTypes()) {
        const QString label = name(type);
        if (!label.isEmpty())
            out << QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("label"), label}};
    }
    return out;
}

}  // namespace

QVariantList TemplateTypes::sectionMenu() const { return typeRows(templateFieldMenuName); }
QVariantList TemplateTypes::typeList() const { return typeRows(templateFieldTypeName); }
QVariantList TemplateTypes::followUpMenu() const { return typeRows(templateFollowUpMenuName); }
