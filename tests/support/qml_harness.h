#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace brelt::test {

// Loads a component of the app's QML module offscreen. Every QML warning seen while the
// harness lives is collected; the harness fails the running test when it is destroyed with
// warnings outstanding, so a view that binds to a missing property cannot pass.
class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();

    QQmlEngine& engine() { return *engine_; }

    // Creates the named type of the Brelt module (for example "PellivaneApp") or a component
    // given as inline QML text that may import Brelt. Returns null (and records the errors
    // as warnings) when it cannot be created. The harness owns the object.
    QObject* create(const QString& typeName, const QVariantMap& properties = {});
    QObject* createFromText(const QByteArray& qml, const QVariantMap& properties = {});

    const QStringList& warnings() const { return warnings_; }
    // Call when a test expects warnings and has checked them.
    void clearWarnings() { warnings_.clear(); }

private:
    QObject* createFrom(class QQmlComponent& component, const QVariantMap& properties);

    std::unique_ptr<QQmlEngine> engine_;
    QList<QObject*> created_;
    QStringList warnings_;
};

}  // namespace brelt::test
