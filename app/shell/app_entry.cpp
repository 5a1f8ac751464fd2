#include "shell/app_entry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStringList>

namespace {

QString describeErrors(const QList<QQmlError>& errors) {
    QStringList lines;
    for (const auto& e : errors) lines << e.toString();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

extern "C" QQuickItem* brelt_create_root(QQmlEngine* engine, const QStringList& arguments,
                                         QString* error) {
    Q_UNUSED(arguments);
    if (!engine) {
        if (error) *error = QStringLiteral("No UI engine was given.");
        return nullptr;
    }
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Brelt/PellivaneApp.qml")));
    QObject* created = component.create();
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        if (error) *error = describeErrors(component.errors());
        delete created;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}
