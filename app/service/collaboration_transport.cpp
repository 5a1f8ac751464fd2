// The central state's requests to the online service: the guards before a request, the
// team-write count, the per-request clients registered with the state, and the check that
// a reply still belongs to the active workspace and account.

#include "state/app_state.h"

#include "records/errors.h"
#include "service/service_connection.h"

#include <QBuffer>
#include <QPointer>
#include <QSaveFile>
#include <QScopeGuard>

#include <QCoro/QCoroSignal>

namespace {

const QString kSignInFirst = QStringLiteral("Sign in and finish any workspace reset before connecting.");
const QString kSyncPaused = QStringLiteral(
    "Workspace sync is paused after a local reset. Resume it in Settings > Data & Storage > Sync & Backup.");
const QString kDiscarded = QStringLiteral("Discarded response because the active workspace changed.");
const QString kDownloadNotSaved = QStringLiteral("The downloaded file could not be saved.");

QString accountKeyOf(const QString& email) { return accountKey(email); }

}  // namespace

PellivaneState::PellivaneState(const QString& serviceBaseUrl) : PellivaneState() {
    serviceBaseUrl_ = normaliseServiceBaseUrl(serviceBaseUrl);
}

ServiceConnection& PellivaneState::service() {
    if (!serviceConnection_) serviceConnection_ = new ServiceConnection(serviceBaseUrl_, this);
    return *serviceConnection_;
}

int PellivaneState::httpClients() const {
    return serviceConnection_ ? serviceConnection_->openClientCount() : 0;
}

void PellivaneState::closeHttpClients() {
    if (serviceConnection_) serviceConnection_->abortAll();
}

namespace {

// Announces once that the last open client has gone. The awaiter of a signal must see it
// only once: a second emission queued behind the first would reach a finished wait.
class ClientsClosed : public QObject {
    Q_OBJECT
public:
    explicit ClientsClosed(ServiceConnection* connection) {
        connect(connection, &ServiceConnection::openClientsChanged, this, [this, connection] {
            if (connection->openClientCount() == 0 && !announced_) {
                announced_ = true;
                emit done();
            }
        });
        connect(connection, &QObject::destroyed, this, [this] {
            if (!announced_) {
                announced_ = true;
                emit done();
            }
        });
    }
signals:
    void done();

private:
    bool announced_ = false;
};

}  // namespace

QCoro::Task<void> PellivaneState::waitForHttpClientsClosed() {
    if (!serviceConnection_ || serviceConnection_->openClientCount() == 0) co_return;
    ClientsClosed closed(serviceConnection_);
    auto done = qCoro(&closed, &ClientsClosed::done);
    co_await done;
}

void PellivaneState::checkCollaborationGuards(const QString& path) const {
    if (localResetInProgress_ || localResetPending_ || !authenticated_) throw StateError(kSignInFirst);
    if (workspaceSyncPaused_ && path != QLatin1String("/api/user-codes")) throw StateError(kSyncPaused);
}

void PellivaneState::checkReplyStillCurrent(qint64 generation, const QString& accountKey) const {
    if (generation != workspaceGeneration_ || !authenticated_ || accountKeyOf(profile_.email) != accountKey)
        throw StateError(kDiscarded);
}

QCoro::Task<boost::json::object> PellivaneState::collaborationRequest(
    QString path, QString method, std::optional<boost::json::value> body) {
    checkCollaborationGuards(path);
    const bool teamWrite = path.startsWith(QLatin1String("/api/team-")) &&
                           path != QLatin1String("/api/team-avatar") && method != QLatin1String("GET");
    QPointer<PellivaneState> self(this);
    if (teamWrite) {
        ++teamChangeRevision_;
        ++teamWritesInFlight_;
    }
    const auto writeEnded = qScopeGuard([&] {
        if (teamWrite && self) {
            ++teamChangeRevision_;
            --teamWritesInFlight_;
        }
    });
    const qint64 generation = workspaceGeneration_;
    const QString accountKey = accountKeyOf(profile_.email);

    auto sent =
        service().sendCollaboration(method, path, std::move(body), {profile_.email, personalCodeToken_});
    boost::json::object reply = co_await sent;
    if (!self) throw StateError(kDiscarded);
    checkReplyStillCurrent(generation, accountKey);
    co_return reply;
}

QCoro::Task<boost::json::object> PellivaneState::uploadCollaborationFile(OrderedTextMap fields,
                                                                         QString filePath, QString fileName,
                                                                         QString path) {
    checkCollaborationGuards(path);
    QPointer<PellivaneState> self(this);
    const qint64 generation = workspaceGeneration_;
    const QString accountKey = accountKeyOf(profile_.email);
    const QByteArray boundary = "pellivane-" + collaborationToken().toLatin1();

    auto sent = service().sendUpload(fields, filePath, fileName, path, boundary,
                                     {profile_.email, personalCodeToken_});
    boost::json::object reply = co_await sent;
    if (!self) throw StateError(kDiscarded);
    checkReplyStillCurrent(generation, accountKey);
    co_return reply;
}

QCoro::Task<QByteArray> PellivaneState::downloadCollaborationFile(QString path) {
    checkCollaborationGuards(path);
    QPointer<PellivaneState> self(this);
    const qint64 generation = workspaceGeneration_;
    const QString accountKey = accountKeyOf(profile_.email);

    QByteArray bytes;
    QBuffer sink(&bytes);
    sink.open(QIODevice::WriteOnly);
    auto received = service().download(path, {profile_.email, personalCodeToken_}, sink);
    co_await received;
    if (!self) throw StateError(kDiscarded);
    checkReplyStillCurrent(generation, accountKey);
    sink.close();
    co_return bytes;
}

QCoro::Task<qint64> PellivaneState::downloadCollaborationFileTo(QString path, QString destination) {
    checkCollaborationGuards(path);
    QPointer<PellivaneState> self(this);
    const qint64 generation = workspaceGeneration_;
    const QString accountKey = accountKeyOf(profile_.email);

    // The bytes go to a temporary file beside the destination, which is dropped unless the
    // whole transfer succeeds, so a failed or refused download never leaves a partial file.
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly)) throw FileSystemError(kDownloadNotSaved, destination);
    auto received = service().download(path, {profile_.email, personalCodeToken_}, file);
    const qint64 size = co_await received;
    if (!self) throw StateError(kDiscarded);
    checkReplyStillCurrent(generation, accountKey);
    if (!file.commit()) throw FileSystemError(kDownloadNotSaved, destination);
    co_return size;
}

QCoro::Task<std::pair<int, boost::json::object>> PellivaneState::authRequest(
    QString method, QString path, std::optional<boost::json::value> body) {
    auto sent = service().sendAccount(method, path, std::move(body), sessionToken_);
    co_return co_await sent;
}

QCoro::Task<void> PellivaneState::registerNetworkProfile() {
    ensurePersonalCode();
    boost::json::object body;
    body["code"] = personalCode_.toStdString();
    body["token"] = personalCodeToken_.toStdString();
    if (!previousPersonalCodeToken_.isEmpty())
        body["previousToken"] = previousPersonalCodeToken_.toStdString();
    body["name"] = profile_.displayLabel().toStdString();
    body["email"] = profile_.email.toStdString();
    QPointer<PellivaneState> self(this);
    auto sent = collaborationRequest(QStringLiteral("/api/network-profile"), QStringLiteral("POST"),
                                     boost::json::value(std::move(body)));
    co_await sent;
    if (self) networkProfileRegistered_ = true;
}

#include "collaboration_transport.moc"
