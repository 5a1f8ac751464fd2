#include "shell/app_entry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QProcessEnvironment>
#include <QQuickItem>
#include <QStringList>

#include "service/service_http.h"
#include "shell/pellivane_app_model.h"
#include "state/app_state.h"

namespace {

QString describeErrors(const QList<QQmlError>& errors) {
    QStringList lines;
    for (const auto& e : errors) lines << e.toString();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

extern "C" QQuickItem* brelt_create_root(QQmlEngine* engine, const QStringList& arguments, QString* error) {
    if (!engine) {
        if (error) *error = QStringLiteral("No UI engine was given.");
        return nullptr;
    }
    // The service address is fixed for the life of the state, so a setting that cannot be
    // used stops the start instead of failing every request later.
    const ServiceSetting service = serviceSettingFrom(arguments, QProcessEnvironment::systemEnvironment());
    QString problem = service.problem;
    if (problem.isEmpty()) problem = trustServiceCertificate(service);
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return nullptr;
    }
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));

    // The one workspace state lives as long as the root view; the root model owns it.
    auto* model = new PellivaneAppModel(new PellivaneState(service.baseUrl));
    model->state()->setParent(model);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(model->state(), QQmlEngine::CppOwnership);

    // The start-up load runs while the views compile; the loading screen shows until it is done.
    model->startInitialise();
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Brelt/PellivaneApp.qml")));
    QObject* created =
        component.createWithInitialProperties({{QStringLiteral("app"), QVariant::fromValue(model)}});
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        if (error) *error = describeErrors(component.errors());
        delete created;
        delete model;
        return nullptr;
    }
    model->setParent(item);
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}
