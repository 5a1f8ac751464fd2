#pragma once

// The host's end of the desktop channel: the team file chooser, file drop on the main
// window and PDF pages rendered by the render program (pdf_render_process.h). Everything
// here runs on the UI thread; only the renders themselves run elsewhere.

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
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
// Every PDF here came from outside (the Library's imports, team files), so a render that
// has not answered in time is killed and answered with its sentence. Both limits are below
// the application's own waits (15 s and 30 s), so the host's sentence arrives first.
inline constexpr std::chrono::milliseconds thumbnailRenderLimit{10'000};
inline constexpr std::chrono::milliseconds pageRenderLimit{20'000};
// The longest the host's shutdown waits for killed renders to end before it leaves them.
inline constexpr std::chrono::milliseconds shutdownWait{2'000};

// An integer argument of a request: a 32-bit value as it is, a 64-bit value only between
// 0 and 50,000; missing, out of range or of another kind gives -1.
int IntArgument(const QVariantMap& map, const QString& key);

// One render in flight and the call waiting for it.
struct PendingPdfJob {
    std::unique_ptr<QProcess> process;
    QDeadlineTimer deadline;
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
    // Stops serving and kills every running render; their calls get no answer. Waits at
    // most `shutdownWait` for the renders to end.
    ~DesktopServices() override;

    bool fileDropEnabled() const { return fileDropEnabled_; }
    bool chooserOpen() const { return chooserOpen_; }
    int pendingRenders() const { return static_cast<int>(pending_.size()); }
    bool polling() const { return pollTimer_.isActive(); }
    // Killed renders not yet ended.
    int stoppingRenders() const { return static_cast<int>(stopping_.size()); }
    // Shortens both render limits so tests need not sit through them.
    void setRenderLimitForTesting(std::chrono::milliseconds limit) { renderLimitForTesting_ = limit; }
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
    static void answerTooSlow(PendingPdfJob& job);

    DesktopChannelEnd* channel_;
    QPointer<QQuickWindow> viewWindow_;
    QPointer<QQmlEngine> engine_;
    bool fileDropEnabled_ = false;
    bool chooserOpen_ = false;
    std::unique_ptr<TeamFilesDialog> chooser_;
    std::vector<PendingPdfJob> pending_;  // in request order, at most four
    // Renders killed at their limit, kept until they have ended; a process object is never
    // destroyed while its process runs, since that waits for it.
    std::vector<std::unique_ptr<QProcess>> stopping_;
    std::chrono::milliseconds renderLimitForTesting_{0};
    QTimer pollTimer_;
};

}  // namespace host
