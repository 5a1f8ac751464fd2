/*
 * Builds QML objects for tests and gathers every warning they cause in one list. Both public
 * create calls end in createFrom, which records component errors in that list and keeps each
 * object it makes. The destructor then turns whatever is left in the list into a test failure.
 */
#include "support/qml_harness.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlError>
#include <QQmlContext>

namespace brelt::test {

QmlHarness::QmlHarness() : engine_(std::make_unique<QQmlEngine>()) {
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(engine_.get(), &QQmlEngine::warnings, engine_.get(),
                     [this](const QList<QQmlError>& list) {
                         for (const auto& e : list) warnings_ << e.toString();
                     });
}

QmlHarness::~QmlHarness() {
    // Objects go newest first and before the engine they run in. The warnings are checked last, so
    // those raised during teardown still count.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) delete *it;
    created_.clear();
    engine_.reset();
    if (!warnings_.isEmpty()) {
        ADD_FAILURE() << "QML warnings:\n" << warnings_.join(QLatin1Char('\n')).toStdString();
    }
}

QObject* QmlHarness::create(const QString& typeName, const QVariantMap& properties) {
    const QByteArray text = "import QtQuick\nimport Brelt\n" + typeName.toUtf8() + " {}\n";
    return createFromText(text, properties);
}

QObject* QmlHarness::createFromText(const QByteArray& qml, const QVariantMap& properties) {
    QQmlComponent component(engine_.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/brelt-test/Inline.qml")));
    return createFrom(component, properties);
}

QObject* QmlHarness::createFrom(QQmlComponent& component, const QVariantMap& properties) {
    if (component.isError()) {
        for (const auto& e : component.errors()) warnings_ << e.toString();
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(properties);
    if (!object) {
        for (const auto& e : component.errors()) warnings_ << e.toString();
        return nullptr;
    }
    // Explicit C++ ownership keeps the JavaScript collector from deleting an object that the
    // destructor deletes.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    created_ << object;
    return object;
}

}  // namespace brelt::test
