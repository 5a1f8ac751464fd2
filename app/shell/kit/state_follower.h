#pragma once

#include "state/app_state.h"
#include "state/change_areas.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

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
    // While `recompute` runs: the only jobs its change of Change::Jobs touched, or null when
    // any job may have changed (a change that named none, a new state, or a change that named
    // none among those noted while hidden).
    const QStringList* changedJobIds() const { return jobIds_ ? &*jobIds_ : nullptr; }

private:
    void recomputeFor(Change::Areas changed, std::optional<QStringList> jobIds);

    Change::Areas areas_;
    Change::Areas pending_;                                     // changed while hidden
    std::optional<QStringList> pendingJobIds_ = QStringList();  // named by the jobs changes noted
    std::optional<QStringList> jobIds_;
    bool active_ = true;
    QPointer<PellivaneState> state_;
    QMetaObject::Connection connection_;
};
