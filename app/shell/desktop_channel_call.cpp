#include "shell/desktop_channel_call.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroSignal>

#include <memory>

namespace {

class PendingAnswer : public QObject {
    Q_OBJECT

public:
    DesktopMethodResult result;

signals:
    void answered();
};

}  // namespace

QCoro::Task<std::optional<DesktopMethodResult>> callDesktopHost(QString method, QVariant argument,
                                                                std::chrono::milliseconds timeout) {
    auto pending = std::make_unique<PendingAnswer>();
    QPointer<PendingAnswer> target = pending.get();
    appDesktopChannel().invokeMethod(method, argument, [target](const DesktopMethodResult& result) {
        if (!target) return;  // the caller stopped waiting
        target->result = result;
        emit target->answered();
    });
    // The answer is delivered from the event loop, so it cannot arrive before this wait.
    const auto arrived = co_await qCoro(pending.get(), &PendingAnswer::answered, timeout);
    if (!arrived) co_return std::nullopt;
    co_return pending->result;
}

#include "desktop_channel_call.moc"
