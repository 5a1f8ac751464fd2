#pragma once

// Calls the host over the desktop channel from a coroutine (application side only).

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

#include "shell/desktop_channel.h"

// The host's answer, or none when `timeout` passed first; a negative timeout waits for as
// long as it takes. An answer that arrives after the time-out is dropped.
QCoro::Task<std::optional<DesktopMethodResult>> callDesktopHost(
    QString method, QVariant argument, std::chrono::milliseconds timeout = std::chrono::milliseconds{-1});
