#pragma once

#include "state/app_state.h"
#include "state/change_areas.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The base of every screen state and view model: follows one state and recomputes when a change touched its areas
// (and once, fully, whenever the state is set). While its view is hidden (`active` false)
// it only notes the areas that changed, and recomputes for them when shown again.
class StateFollower : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(PellivaneState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    PellivaneState* state() const { return state_; }
    void setState(PellivaneState* state);
    bool active() const { return active_; }
    void setActive(bool active);
    // The areas whose change makes this model select again.
    Change::Areas areas() const { return areas_; }

signals:
    void stateChanged();
    void activeChanged();

protected:
    StateFollower(Change::Areas areas, QObject* parent);
    // `changed` holds at least one of the model's areas; Change::All after a new state.
    virtual void recompute(Change::Areas changed) = 0;

private:
    Change::Areas areas_;
    Change::Areas pending_;  // changed while hidden
    bool active_ = true;
    QPointer<PellivaneState> state_;
    QMetaObject::Connection connection_;
};
