/*
 * Starts the service as a child process, learns its address from the line it prints, and reads its
 * mail files from the data folder. start() fills baseUrl_ and port_, and the temporary folder it
 * makes is then shared by later starts, the mail readers and the one-off commands. Those commands
 * run the same program a second time against that folder, so they need an earlier start().
 */
#include "support/service_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace brelt::test {

ServiceProcess::ServiceProcess() : ServiceProcess(Options{}) {}

ServiceProcess::ServiceProcess(Options options) : options_(std::move(options)) {}

ServiceProcess::~ServiceProcess() { stop(); }

QString ServiceProcess::programPath() { return QStringLiteral(BRELT_BIN_DIR "/brelt-service"); }

// The folder is first made by start(), so before that the path is empty.
QString ServiceProcess::dataDir() const {
    return dir_ ? dir_->filePath(QStringLiteral("service")) : QString();
}

QString ServiceProcess::mailDir() const { return dataDir() + QStringLiteral("/mail"); }

qint64 ServiceProcess::processId() const { return isRunning() ? process_->processId() : 0; }

bool ServiceProcess::isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }

// A second call while the program runs changes nothing. The folder is made once and kept, so a
// later start finds the data of the earlier one.
bool ServiceProcess::start() {
    if (isRunning()) return true;
    if (!dir_) {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid()) {
            error_ = QStringLiteral("The temporary data folder could not be made.");
            return false;
        }
    }
    QStringList arguments{QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:") + QString::number(keepPort_ ? port_ : 0),
                          QStringLiteral("--data"), dataDir()};
    if (options_.testRoutes) arguments << QStringLiteral("--test-routes");
    if (options_.manualBeta) arguments << QStringLiteral("--beta") << QStringLiteral("manual");
    arguments << options_.extraArguments;

    process_ = std::make_unique<QProcess>();
    // Separate channels keep error output away from the lines searched below and leave it to be
    // quoted when the start fails.
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(programPath(), arguments);
    if (!process_->waitForStarted(10000)) {
        error_ = QStringLiteral("brelt-service did not start: ") + process_->errorString();
        return false;
    }
    static const QRegularExpression ready(
        QStringLiteral("brelt-service listening on (https?://\\S+:(\\d+))"));
    QByteArray output;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // Lines already buffered are taken first, because waitForReadyRead() returns only for new
        // data. The wait is at least 1 ms even if the deadline passes in between.
        if (process_->canReadLine() ||
            process_->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            while (process_->canReadLine()) {
                const QString line = QString::fromUtf8(process_->readLine()).trimmed();
                const auto match = ready.match(line);
                if (match.hasMatch()) {
                    baseUrl_ = match.captured(1);
                    port_ = match.captured(2).toInt();
                    return true;
                }
            }
        }
        // A program that exits early ends the wait at once instead of using up the 15 s.
        if (process_->state() == QProcess::NotRunning) break;
    }
    // The error output must be read before stop(), which destroys the process object.
    error_ = QStringLiteral("brelt-service did not report that it listens: ") +
             QString::fromUtf8(process_->readAllStandardError()).trimmed();
    stop();
    return false;
}

// An exit code counts only after a normal exit, so a crash gives -1 like a kill does. A program
// that ended by itself still gives its code, because process_ is kept until this call; a second
// call then gives -1.
int ServiceProcess::stop() {
    if (!process_) return -1;
    int code = -1;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(15000)) {
            process_->kill();
            process_->waitForFinished(5000);
        } else if (process_->exitStatus() == QProcess::NormalExit) {
            code = process_->exitCode();
        }
    } else if (process_->exitStatus() == QProcess::NormalExit) {
        code = process_->exitCode();
    }
    process_.reset();
    return code;
}

QList<QJsonObject> ServiceProcess::mails(const QString& to) const {
    QList<QJsonObject> result;
    const QString wanted = to.trimmed().toLower();
    QDir folder(mailDir());
    // File names begin with the sending time, so name order is sending order.
    const auto names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // A file that cannot be opened is skipped. One that is not a JSON object reads as an empty
    // object, which an address filter drops because it has no matching "to".
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QJsonObject message = QJsonDocument::fromJson(file.readAll()).object();
        if (!wanted.isEmpty() && message.value(QStringLiteral("to")).toString().trimmed().toLower() != wanted)
            continue;
        result.append(message);
    }
    return result;
}

QString ServiceProcess::latestCode(const QString& email) const {
    const auto messages = mails(email);
    return messages.isEmpty() ? QString() : messages.last().value(QStringLiteral("code")).toString();
}

// The exit status is tested before the code, which means nothing after a crash. A program that
// cannot start or takes over 15 s also gives false.
bool ServiceProcess::grantBeta(const QString& email) const {
    if (!dir_) return false;
    QProcess grant;
    grant.start(programPath(), {QStringLiteral("--data"), dataDir(), QStringLiteral("grant-beta"), email});
    return grant.waitForFinished(15000) && grant.exitStatus() == QProcess::NormalExit &&
           grant.exitCode() == 0;
}

QString ServiceProcess::teamCode(const QString& workspaceId) const {
    if (!dir_) return {};
    QProcess mint;
    mint.start(programPath(),
               {QStringLiteral("--data"), dataDir(), QStringLiteral("team-code"), workspaceId});
    if (!mint.waitForFinished(15000) || mint.exitStatus() != QProcess::NormalExit || mint.exitCode() != 0)
        return {};
    return QString::fromUtf8(mint.readAllStandardOutput()).trimmed();
}

// The port is kept only for this one start, so a later plain start() asks for a free port again.
bool ServiceProcess::restart() {
    stop();
    keepPort_ = true;
    const bool started = start();
    keepPort_ = false;
    return started;
}

}  // namespace brelt::test
