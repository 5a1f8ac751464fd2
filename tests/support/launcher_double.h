#pragma once

// A stand-in for the platform launcher: it records every target it is handed and answers
// with `succeeds`. Installed for as long as it lives.

#include "platform/launcher.h"

#include <QList>
#include <QUrl>

namespace brelt::test {

class LauncherDouble : public Launcher {
public:
    explicit LauncherDouble(bool succeeds = true) : succeeds(succeeds) { Launcher::setForTesting(this); }
    ~LauncherDouble() override { Launcher::setForTesting(nullptr); }

    bool launch(const QUrl& target) override {
        launched.append(target);
        return succeeds;
    }

    bool succeeds;
    QList<QUrl> launched;
};

}  // namespace brelt::test
