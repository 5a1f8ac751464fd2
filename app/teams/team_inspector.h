#pragma once

// The attached inspector's layout rule and the member profile's week preview, for the views.

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class TeamInspector : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // {wide, panelWidth} for the space an open team has and the text scale.
    Q_INVOKABLE QVariantMap layout(double availableWidth, double textScale) const;
    // Five days, each {firstTop, firstHeight, second, secondTop, secondHeight}.
    Q_INVOKABLE QVariantList weekPreview(const QString& memberId, double dayHeight) const;
};
