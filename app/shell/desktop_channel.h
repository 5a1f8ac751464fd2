#pragma once

// The "trusko/desktop" method channel between the application library and the host program.
//
// The host never links against the library, so everything the host touches here is either
// inline or reached through a virtual call on an object the library hands out
// (`brelt_desktop_channel`). Both sides live in one process and on one UI thread: values
// cross as QVariant and nothing is encoded. The values used are null (an invalid QVariant),
// bool, int and qlonglong, QString, QByteArray, QStringList and QVariantMap.
//
// Every call is delivered later from the event loop, never inside `invokeMethod`, and so is
// its answer; a side can therefore never be re-entered by its own call.

#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

#include "shell/app_entry.h"

// One answer to one method call.
struct DesktopMethodResult {
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    QVariant value;        // success only; null is a valid value
    QString errorCode;     // error only, a snake_case code
    QString errorMessage;  // error only; may be empty

    static DesktopMethodResult success(QVariant value = {}) {
        DesktopMethodResult r;
        r.kind = Kind::Success;
        r.value = std::move(value);
        return r;
    }
    static DesktopMethodResult error(QString code, QString message) {
        DesktopMethodResult r;
        r.kind = Kind::Error;
        r.errorCode = std::move(code);
        r.errorMessage = std::move(message);
        return r;
    }
    static DesktopMethodResult notImplemented() { return {}; }
};

// The reply handle a handler receives for one call. It is answered at most once; answering
// it again does nothing, and a handle dropped unanswered sends nothing at all.
class DesktopMethodReply {
public:
    using Sink = std::function<void(const DesktopMethodResult&)>;

    DesktopMethodReply() = default;
    explicit DesktopMethodReply(Sink sink) : sink_(std::move(sink)) {}
    DesktopMethodReply(DesktopMethodReply&& other) noexcept : sink_(std::exchange(other.sink_, {})) {}
    DesktopMethodReply& operator=(DesktopMethodReply&& other) noexcept {
        sink_ = std::exchange(other.sink_, {});
        return *this;
    }
    DesktopMethodReply(const DesktopMethodReply&) = delete;
    DesktopMethodReply& operator=(const DesktopMethodReply&) = delete;

    void success(QVariant value = {}) { send(DesktopMethodResult::success(std::move(value))); }
    void error(QString code, QString message) {
        send(DesktopMethodResult::error(std::move(code), std::move(message)));
    }
    void notImplemented() { send(DesktopMethodResult::notImplemented()); }

    // True until the handle has been answered (or when it never expected an answer).
    bool pending() const { return static_cast<bool>(sink_); }

private:
    void send(const DesktopMethodResult& result) {
        if (auto sink = std::exchange(sink_, {})) sink(result);
    }

    Sink sink_;
};

// One end of the channel. A call made on one end reaches the handler set on the other end;
// when that end has no handler the caller is answered "not implemented".
class DesktopChannelEnd {
public:
    using Handler =
        std::function<void(const QString& method, const QVariant& argument, DesktopMethodReply reply)>;

    virtual ~DesktopChannelEnd() = default;

    // Sets the handler for calls from the other end; an empty handler clears it. Calls that
    // were sent but not yet delivered go to whichever handler is set when they arrive.
    virtual void setMethodCallHandler(Handler handler) = 0;

    // Sends a call to the other end. `onReply` may be empty when no answer is wanted.
    virtual void invokeMethod(const QString& method, const QVariant& argument,
                              DesktopMethodReply::Sink onReply = {}) = 0;
};

// Signature of brelt_desktop_channel, for the host's symbol lookup.
using BreltDesktopChannelFn = DesktopChannelEnd* (*)();

extern "C" {
// The host's end of the application's one desktop channel. It lives until the process ends;
// call it on the UI thread, after the application object exists.
BRELT_APP_EXPORT DesktopChannelEnd* brelt_desktop_channel();
}

// The application's own end of the same channel (inside the library only).
BRELT_APP_EXPORT DesktopChannelEnd& appDesktopChannel();
