#include "shell/desktop_channel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace {

// The two ends share one context object that lives on the UI thread; every delivery is
// posted to it, so a call or an answer always arrives from the event loop.
class ChannelEnd final : public DesktopChannelEnd {
public:
    ChannelEnd(QObject* context) : context_(context) {}

    void connectTo(ChannelEnd* peer) { peer_ = peer; }

    void setMethodCallHandler(Handler handler) override { handler_ = std::move(handler); }

    void invokeMethod(const QString& method, const QVariant& argument,
                      DesktopMethodReply::Sink onReply) override {
        ChannelEnd* peer = peer_;
        QObject* context = context_;
        QMetaObject::invokeMethod(
            context_,
            [peer, context, method, argument, onReply = std::move(onReply)]() mutable {
                DesktopMethodReply reply;
                if (onReply) {
                    reply = DesktopMethodReply([context, onReply](const DesktopMethodResult& result) {
                        QMetaObject::invokeMethod(
                            context, [onReply, result] { onReply(result); }, Qt::QueuedConnection);
                    });
                }
                // Copy the handler: it may replace itself while it runs.
                if (Handler handler = peer->handler_) {
                    handler(method, argument, std::move(reply));
                } else {
                    reply.notImplemented();
                }
            },
            Qt::QueuedConnection);
    }

private:
    QObject* context_;
    ChannelEnd* peer_ = nullptr;
    Handler handler_;
};

struct Channel {
    Channel() : app(&context), host(&context) {
        app.connectTo(&host);
        host.connectTo(&app);
        if (auto* core = QCoreApplication::instance()) context.moveToThread(core->thread());
    }
    QObject context;
    ChannelEnd app;
    ChannelEnd host;
};

// Created at first use and kept for the life of the process: replies may still be queued
// while the application shuts down.
Channel& channel() {
    static Channel* instance = new Channel;
    return *instance;
}

}  // namespace

extern "C" DesktopChannelEnd* brelt_desktop_channel() { return &channel().host; }

DesktopChannelEnd& appDesktopChannel() { return channel().app; }
