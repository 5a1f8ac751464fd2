#pragma once

// The host's end of the desktop channel: the team file chooser, file drop on the main
// window and PDF pages rendered on worker threads. Everything here runs on the UI thread;
// only the renders themselves run elsewhere.

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <vector>

#include "pdf_renderer.h"
#include "shell/desktop_channel.h"

class QQmlEngine;
class QQuickWindow;

namespace host {

class TeamFilesDialog;

inline constexpr int maxRendersInFlight = 4;
inline constexpr int pollIntervalMs = 50;

// An integer argument of a request: a 32-bit value as it is, a 64-bit value only between
// 0 and 50,000; missing, out of range or of another kind gives -1.
int IntArgument(const QVariantMap& map, const QString& key);

// One render in flight and the call waiting for it.
struct PendingPdfJob {
    QFuture<VimraPdfPage> future;
    DesktopMethodReply reply;
    bool thumbnail = false;
};

class DesktopServices : public QObject {
    Q_OBJECT

public:
    // Serves `channel` from now on. `viewWindow` is the window that accepts dropped files
    // and owns the chooser; `engine` builds the chooser.
    DesktopServices(DesktopChannelEnd* channel, QQuickWindow* viewWindow, QQmlEngine* engine,
                    QObject* parent = nullptr);
    // Stops serving, then waits for every running render; their calls get no answer.
    ~DesktopServices() override;

    bool fileDropEnabled() const { return fileDropEnabled_; }
    bool chooserOpen() const { return chooserOpen_; }
    int pendingRenders() const { return static_cast<int>(pending_.size()); }
    bool polling() const { return pollTimer_.isActive(); }
    // The open chooser's dialog item, or null.
    QObject* openChooserDialog() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HandleMethodCall(const QString& method, const QVariant& argument, DesktopMethodReply reply);
    void pickTeamFiles(const QVariant& argument, DesktopMethodReply reply);
    void startRender(const QString& path, int page, int width, bool thumbnail, DesktopMethodReply reply);
    void PollPreviews();
    static void answer(PendingPdfJob& job);

    DesktopChannelEnd* channel_;
    QPointer<QQuickWindow> viewWindow_;
    QPointer<QQmlEngine> engine_;
    bool fileDropEnabled_ = false;
    bool chooserOpen_ = false;
    std::unique_ptr<TeamFilesDialog> chooser_;
    std::vector<PendingPdfJob> pending_;  // in request order, at most four
    QThreadPool renderPool_;
    QTimer pollTimer_;
};

}  // namespace host
