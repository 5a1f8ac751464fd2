/*
 * Turns named channel calls into a file chooser, a switch for file drops and PDF renders, and
 * sends dropped files the other way as a `filesDropped` call. A render is a child process that
 * gets its request on standard input; the call's reply waits beside it in `pending_` until the
 * poll timer finds the process ended or its deadline passed. Renders killed at their deadline move
 * to `stopping_`, and the timer runs on until both lists are empty. Drops arrive through an event
 * filter on the view window, which takes no drag or drop until a call has switched them on.
 */
#include "desktop_services.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <exception>

#include "pdf_render_process.h"
#include "team_files_dialog.h"

namespace host {

namespace {

const QString previewArguments = QStringLiteral("preview_arguments");
const QString previewUnavailable = QStringLiteral("preview_unavailable");
const QString collectFailed = QStringLiteral("The PDF preview could not be completed.");
// The application's own sentence for a preview that does not come in time.
const QString tooSlow =
    QStringLiteral("This PDF is taking too long to preview. Try again or open the original.");

// Checks the type first because `toBool()` also converts other kinds: the number 1 or the text
// "true" would otherwise count as a yes.
bool isTrue(const QVariant& value) { return value.metaType().id() == QMetaType::Bool && value.toBool(); }

// Links that are not local files are left out, so a mixed drop yields just its files. No mime data
// gives an empty list, which the event filter treats as nothing to accept.
QStringList localPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime) return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace

// Callers can use -1 as "invalid" because their accepted ranges start at 0 or higher. A 32-bit
// value is not range-checked here, so -7 comes back as -7 and the caller must still test its
// bounds.
int IntArgument(const QVariantMap& map, const QString& key) {
    const auto found = map.constFind(key);
    if (found == map.constEnd()) return -1;
    switch (found->metaType().id()) {
        case QMetaType::Int:
            return found->toInt();
        case QMetaType::LongLong: {
            const qlonglong value = found->toLongLong();
            // The range is tested before the cast, so a large 64-bit value cannot wrap into a
            // valid-looking int: 4,294,967,297 gives -1, not 1.
            return value >= 0 && value <= 50'000 ? static_cast<int>(value) : -1;
        }
        default:
            return -1;
    }
}

DesktopServices::DesktopServices(DesktopChannelEnd* channel, QQuickWindow* viewWindow, QQmlEngine* engine,
                                 QObject* parent)
    : QObject(parent), channel_(channel), viewWindow_(viewWindow), engine_(engine) {
    pollTimer_.setInterval(pollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &DesktopServices::PollPreviews);
    if (viewWindow_) viewWindow_->installEventFilter(this);
    if (channel_) {
        // The handler holds a bare `this`, so the destructor has to take it off the channel before
        // anything else is torn down.
        channel_->setMethodCallHandler(
            [this](const QString& method, const QVariant& argument, DesktopMethodReply reply) {
                HandleMethodCall(method, argument, std::move(reply));
            });
    }
}

DesktopServices::~DesktopServices() {
    // No further call may reach this object, and nothing may leave it from here on.
    if (channel_) channel_->setMethodCallHandler({});
    pollTimer_.stop();
    fileDropEnabled_ = false;
    if (viewWindow_) viewWindow_->removeEventFilter(this);
    chooser_.reset();
    // A render only reads its file, so it is killed, not waited for; the replies go unanswered.
    for (PendingPdfJob& job : pending_) {
        job.process->kill();
        // Moving the process out leaves the job with a null pointer, so clearing `pending_` below
        // destroys no process that may still be running.
        stopping_.push_back(std::move(job.process));
    }
    pending_.clear();
    // A killed process ends at once unless the system holds it; the exit waits for that only
    // so long, then leaves the process object undestroyed, since destroying it would wait again.
    const QDeadlineTimer bound(shutdownWait);
    for (std::unique_ptr<QProcess>& process : stopping_) {
        if (process->state() == QProcess::NotRunning) continue;
        // All processes share one deadline. If the first uses up the full 2,000 ms, each later one
        // still gets a 1 ms wait, enough to notice that it has already ended.
        if (!process->waitForFinished(static_cast<int>(std::max<qint64>(bound.remainingTime(), 1))))
            process.release();
    }
    stopping_.clear();
}

QObject* DesktopServices::openChooserDialog() const { return chooser_ ? chooser_->dialog() : nullptr; }

void DesktopServices::HandleMethodCall(const QString& method, const QVariant& argument,
                                       DesktopMethodReply reply) {
    if (method == QLatin1String("pickTeamFiles")) {
        pickTeamFiles(argument, std::move(reply));
    } else if (method == QLatin1String("setFileDropEnabled")) {
        fileDropEnabled_ = isTrue(argument);
        reply.success();
    } else if (method == QLatin1String("pdfThumbnail")) {
        if (argument.metaType().id() != QMetaType::QString) {
            // A thumbnail has no error path for a bad argument: the empty success reads the same
            // as a PDF that gave no picture.
            reply.success();
            return;
        }
        startRender(argument.toString(), 0, thumbnailWidth, true, std::move(reply));
    } else if (method == QLatin1String("pdfPreviewPage")) {
        if (argument.metaType().id() != QMetaType::QVariantMap) {
            reply.error(previewArguments, QStringLiteral("Invalid preview request."));
            return;
        }
        const QVariantMap request = argument.toMap();
        const QVariant path = request.value(QStringLiteral("path"));
        const int page = IntArgument(request, QStringLiteral("page"));
        const int width = IntArgument(request, QStringLiteral("width"));
        // Pages count from 0. A missing or mistyped number arrives as -1 and fails `page < 0` or
        // `width < 320`; a page of 50,000 passes `IntArgument` but is refused here.
        if (path.metaType().id() != QMetaType::QString || path.toString().isEmpty() || page < 0 ||
            page > 49'999 || width < 320 || width > 2'400) {
            reply.error(previewArguments, QStringLiteral("Invalid PDF path, page or render size."));
            return;
        }
        startRender(path.toString(), page, width, false, std::move(reply));
    } else {
        reply.notImplemented();
    }
}

void DesktopServices::pickTeamFiles(const QVariant& argument, DesktopMethodReply reply) {
    if (chooserOpen_) {
        reply.error(QStringLiteral("picker_busy"),
                    QStringLiteral("A file chooser is already open. Finish it first."));
        return;
    }
    // Anything but a map holding a real boolean true means a single file.
    const bool allowMultiple = argument.metaType().id() == QMetaType::QVariantMap &&
                               isTrue(argument.toMap().value(QStringLiteral("allowMultiple")));
    chooserOpen_ = true;
    // The callback shares the reply through a pointer, so copying the callback does not copy the
    // reply.
    auto pendingReply = std::make_shared<DesktopMethodReply>(std::move(reply));
    chooser_.reset(ShowTeamFilesDialog(
        engine_, viewWindow_, allowMultiple, [this, pendingReply](const TeamFileChoice& choice) {
            chooserOpen_ = false;
            // The dialog is still running this callback, so it is deleted later from the event
            // loop, not here. The flag and the pointer are cleared before the reply goes out, so a
            // new request made in response finds no chooser open.
            chooser_.release()->deleteLater();
            if (!choice.error.isEmpty()) {
                pendingReply->error(QStringLiteral("picker_unavailable"), choice.error);
            } else {
                pendingReply->success(choice.paths);
            }
        }));
}

void DesktopServices::startRender(const QString& path, int page, int width, bool thumbnail,
                                  DesktopMethodReply reply) {
    // Killed renders in `stopping_` do not count towards the limit, so a render past its deadline
    // frees its place at once.
    if (pending_.size() >= maxRendersInFlight) {
        // Turned away at once, never queued.
        if (thumbnail) {
            reply.success();
        } else {
            reply.error(QStringLiteral("preview_busy"),
                        QStringLiteral("Other previews are still loading. Please try again."));
        }
        return;
    }
    const std::chrono::milliseconds limit = renderLimitForTesting_.count() > 0 ? renderLimitForTesting_
                                            : thumbnail                        ? thumbnailRenderLimit
                                                                               : pageRenderLimit;
    PendingPdfJob job;
    job.process = std::make_unique<QProcess>();
    QProcess* process = job.process.get();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // An answer larger than any page is not one; the process is killed before it is all read.
    connect(process, &QProcess::readyReadStandardOutput, process, [process] {
        if (process->bytesAvailable() > maxPdfRenderAnswerBytes) process->kill();
    });
    process->start(pdfRenderProgram(), {}, QIODevice::ReadWrite);
    // The request is written without waiting for the program to start, since QProcess buffers it
    // and the UI thread must not block. Closing the channel afterwards gives the program its end
    // of input once the buffer is sent.
    process->write(encodePdfRenderRequest({path, page, width}));
    process->closeWriteChannel();
    job.deadline = QDeadlineTimer(limit);
    job.reply = std::move(reply);
    job.thumbnail = thumbnail;
    pending_.push_back(std::move(job));
    pollTimer_.start();
}

void DesktopServices::answer(PendingPdfJob& job) {
    try {
        QProcess& process = *job.process;
        std::optional<VimraPdfPage> answered;
        // A render that crashed, was killed or failed to start leaves no answer.
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
            process.bytesAvailable() <= maxPdfRenderAnswerBytes)
            answered = decodePdfRenderAnswer(process.readAllStandardOutput());
        // A missing answer becomes a page without bytes that carries the general failure sentence.
        // A thumbnail then replies with a null value, while a page request replies with that
        // sentence as its error.
        const VimraPdfPage page = answered.value_or(VimraPdfPage{{}, 0, 0, pdfPreviewFailure()});
        if (job.thumbnail) {
            job.reply.success(page.bytes.isEmpty() ? QVariant() : QVariant(page.bytes));
        } else if (page.error.isEmpty() && !page.bytes.isEmpty()) {
            job.reply.success(QVariantMap{{QStringLiteral("bytes"), page.bytes},
                                          {QStringLiteral("pageCount"), page.pageCount},
                                          {QStringLiteral("pageIndex"), page.pageIndex}});
        } else {
            job.reply.error(previewUnavailable,
                            page.error.isEmpty() ? QStringLiteral("PDF preview unavailable.") : page.error);
        }
    } catch (...) {
        // Nothing may be thrown out into Qt's event loop. Here even a thumbnail gets an error,
        // unlike one whose render merely failed.
        job.reply.error(previewUnavailable, collectFailed);
    }
}

void DesktopServices::answerTooSlow(PendingPdfJob& job) {
    if (job.thumbnail)
        job.reply.success();
    else
        job.reply.error(previewUnavailable, tooSlow);
}

void DesktopServices::PollPreviews() {
    // Finished renders are answered in request order; one still running does not hold back
    // those behind it, and one past its limit is killed and answered at once.
    for (auto it = pending_.begin(); it != pending_.end();) {
        // The end of the process is tested before the deadline, so a render that finished late but
        // before this tick still delivers its page.
        if (it->process->state() == QProcess::NotRunning) {
            answer(*it);
            it = pending_.erase(it);
        } else if (it->deadline.hasExpired()) {
            it->process->kill();
            answerTooSlow(*it);
            // The process must leave the job before the erase, because destroying a running
            // QProcess would block the UI thread.
            stopping_.push_back(std::move(it->process));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(stopping_, [](const std::unique_ptr<QProcess>& process) {
        return process->state() == QProcess::NotRunning;
    });
    // Killed renders keep the timer going too, as these ticks are what removes them once they have
    // ended.
    if (pending_.empty() && stopping_.empty()) pollTimer_.stop();
}

bool DesktopServices::eventFilter(QObject* watched, QEvent* event) {
    if (watched != viewWindow_ || !fileDropEnabled_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (localPaths(drag->mimeData()).isEmpty()) return QObject::eventFilter(watched, event);
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = localPaths(drop->mimeData());
            // A drop without local files goes on to the window's normal handling; returning true
            // below would end it here.
            if (paths.isEmpty()) return QObject::eventFilter(watched, event);
            drop->acceptProposedAction();
            if (channel_) channel_->invokeMethod(QStringLiteral("filesDropped"), paths);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace host
