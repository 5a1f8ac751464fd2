// The central state's requests to the online service: the guards before a request, the
// team-write count, the per-request clients registered with the state, and the check that
// a reply still belongs to the active workspace and account.

#include "service/service_client.h"

#include "service/personal_identity.h"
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

}  // namespace

void ServiceClient::setServiceBaseUrl(const QString& url) { serviceBaseUrl_ = normaliseServiceBaseUrl(url); }

ServiceConnection& ServiceClient::connection() {
    // Built on first use. The counting, closing and waiting methods test the pointer instead of
    // calling this, so asking about clients does not create a connection.
    if (!serviceConnection_) serviceConnection_ = new ServiceConnection(serviceBaseUrl_, core_.context());
    return *serviceConnection_;
}

int ServiceClient::httpClients() const {
    return serviceConnection_ ? serviceConnection_->openClientCount() : 0;
}

void ServiceClient::closeHttpClients() {
    // Asks for the ending without waiting for it; waitForHttpClientsClosed() is the counterpart
    // that waits until the count is zero.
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
            // The count can reach zero, rise with a new request and reach zero again, and
            // announced_ keeps the later ones silent.
            if (connection->openClientCount() == 0 && !announced_) {
                announced_ = true;
                emit done();
            }
        });
        // If the connection is destroyed with clients still open, no further count change will
        // come, and this ends the wait. The connection is already being torn down at this point,
        // so the handler must not call it.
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

QCoro::Task<void> ServiceClient::waitForHttpClientsClosed() {
    // The signal reports changes, so with the count already at zero there might be none to wake
    // the wait. There is no suspension between this test and the subscription below, so a change
    // cannot slip by in between.
    if (!serviceConnection_ || serviceConnection_->openClientCount() == 0) co_return;
    ClientsClosed closed(serviceConnection_);
    auto done = qCoro(&closed, &ClientsClosed::done);
    co_await done;
}

// Runs before a request is built and throws instead of returning a result. An unfinished reset or
// missing sign-in is reported ahead of the pause, since resuming sync would not help then. The one
// path that passes while sync is paused must match exactly.
void ServiceClient::checkCollaborationGuards(const QString& path) const {
    const AccountSession& account = core_.state().account();
    if (core_.resetBlocksWrites() || !account.authenticated()) throw StateError(kSignInFirst);
    if (account.workspaceSyncPaused() && path != QLatin1String("/api/user-codes"))
        throw StateError(kSyncPaused);
}

// Refuses a reply when the workspace was replaced, the person signed out, or another account
// signed in during the request. The account is compared separately because a sign-out followed by
// another sign-in leaves the authenticated flag true again.
void ServiceClient::checkReplyStillCurrent(qint64 generation, const QString& account) const {
    if (generation != core_.workspaceGeneration() || !core_.state().authenticated() ||
        accountKey(core_.accountEmail()) != account)
        throw StateError(kDiscarded);
}

QCoro::Task<boost::json::object> ServiceClient::collaborationRequest(QString path, QString method,
                                                                     std::optional<boost::json::value> body) {
    checkCollaborationGuards(path);
    // A POST to a path beginning "/api/team-" is counted, whereas a GET, the avatar path or
    // "/api/teams", which lacks the hyphen, is not.
    const bool teamWrite = path.startsWith(QLatin1String("/api/team-")) &&
                           path != QLatin1String("/api/team-avatar") && method != QLatin1String("GET");
    QPointer<QObject> self(core_.context());
    if (teamWrite) {
        core_.state().teamsState().beginTeamWrite();
    }
    // The guard runs on each way out, including a failed request or a discarded reply, so every
    // begun team write is also ended. It reads self and teamWrite by reference and is declared
    // after them, so it runs before they are destroyed.
    const auto writeEnded = qScopeGuard([&] {
        if (teamWrite && self) {
            core_.state().teamsState().endTeamWrite();
        }
    });
    // Both are noted before sending. Read after the wait, they would be compared with themselves
    // and a change would go unseen.
    const qint64 generation = core_.workspaceGeneration();
    const QString account = accountKey(core_.accountEmail());

    auto sent = connection().sendCollaboration(method, path, std::move(body),
                                               {core_.accountEmail(), core_.state().personalCodeToken()});
    boost::json::object reply = co_await sent;
    // This test has to come first, because checkReplyStillCurrent() reads the state that may have
    // been destroyed.
    if (!self) throw StateError(kDiscarded);
    checkReplyStillCurrent(generation, account);
    co_return reply;
}

// Follows the same guard, send and check sequence as collaborationRequest() but passes on the
// ServiceReply itself. The method is fixed to GET, so no team write is counted.
QCoro::Task<ServiceReply> ServiceClient::collaborationRead(QString path) {
    checkCollaborationGuards(path);
    QPointer<QObject> self(core_.context());
    const qint64 generation = core_.workspaceGeneration();
    const QString account = accountKey(core_.accountEmail());
    auto sent = connection().sendCollaborationRaw(QStringLiteral("GET"), path,
                                                  {core_.accountEmail(), core_.state().personalCodeToken()});
    ServiceReply reply = co_await sent;
    if (!self) throw StateError(kDiscarded);
    checkReplyStillCurrent(generation, account);
    co_return reply;
}

QCoro::Task<boost::json::object> ServiceClient::uploadCollaborationFile(OrderedTextMap fields,
                                                                        QString filePath, QString fileName,
                                                                        QString path) {
    checkCollaborationGuards(path);
    QPointer<QObject> self(core_.context());
    const qint64 generation = core_.workspaceGeneration();
    const QString account = accountKey(core_.accountEmail());
    // A multipart body is divided wherever the boundary appears, so it must not occur inside the
    // file or a field; hence the token behind the fixed prefix.
    const QByteArray boundary = "pellivane-" + PersonalIdentity::collaborationToken().toLatin1();

    auto sent = connection().sendUpload(fields, filePath, fileName, path, boundary,
                                        {core_.accountEmail(), core_.state().personalCodeToken()});
    boost::json::object reply = co_await sent;
    if (!self) throw StateError(kDiscarded);
    checkReplyStillCurrent(generation, account);
    co_return reply;
}

QCoro::Task<QByteArray> ServiceClient::downloadCollaborationFile(QString path) {
    checkCollaborationGuards(path);
    QPointer<QObject> self(core_.context());
    const qint64 generation = core_.workspaceGeneration();
    const QString account = accountKey(core_.accountEmail());

    QByteArray bytes;
    // The buffer writes into bytes through a pointer, so bytes is declared first and outlives it.
    // Both stay in the coroutine's frame for the whole transfer.
    QBuffer sink(&bytes);
    sink.open(QIODevice::WriteOnly);
    auto received =
        connection().download(path, {core_.accountEmail(), core_.state().personalCodeToken()}, sink);
    co_await received;
    if (!self) throw StateError(kDiscarded);
    // If the workspace changed meanwhile, this throws and the received bytes are released with the
    // frame, so they do not reach the caller.
    checkReplyStillCurrent(generation, account);
    sink.close();
    co_return bytes;
}

QCoro::Task<qint64> ServiceClient::downloadCollaborationFileTo(QString path, QString destination) {
    checkCollaborationGuards(path);
    QPointer<QObject> self(core_.context());
    const qint64 generation = core_.workspaceGeneration();
    const QString account = accountKey(core_.accountEmail());

    // The bytes go to a temporary file beside the destination, which is dropped unless the
    // whole transfer succeeds, so a failed or refused download never leaves a partial file.
    QSaveFile file(destination);
    // Opening comes before the request, so a destination that cannot be written fails without any
    // transfer.
    if (!file.open(QIODevice::WriteOnly)) throw FileSystemError(kDownloadNotSaved, destination);
    auto received =
        connection().download(path, {core_.accountEmail(), core_.state().personalCodeToken()}, file);
    const qint64 size = co_await received;
    if (!self) throw StateError(kDiscarded);
    checkReplyStillCurrent(generation, account);
    // The commit is what puts the file in place, so it follows both checks. A reply that arrives
    // for a workspace no longer active is dropped with the temporary file, and an existing
    // destination file stays untouched.
    if (!file.commit()) throw FileSystemError(kDownloadNotSaved, destination);
    co_return size;
}

// Skips the collaboration guards, because sign-in and account creation must work before anyone is
// authenticated. The state's current session token goes along, empty or not. The status is
// returned beside the reply, and callers judge it themselves.
QCoro::Task<std::pair<int, boost::json::object>> ServiceClient::authRequest(
    QString method, QString path, std::optional<boost::json::value> body) {
    auto sent = connection().sendAccount(method, path, std::move(body), core_.state().sessionToken());
    co_return co_await sent;
}

QCoro::Task<void> ServiceClient::registerNetworkProfile() {
    PersonalIdentity& identity = core_.state().identity();
    // Comes first because the code and token put into the body below must already exist.
    identity.ensurePersonalCode();
    const AccountProfile& profile = core_.state().profile();
    boost::json::object body;
    body["code"] = identity.personalCode().toStdString();
    body["token"] = identity.personalCodeToken().toStdString();
    // The field is left out when there is no earlier token, rather than sent as an empty text.
    if (!identity.previousPersonalCodeToken().isEmpty())
        body["previousToken"] = identity.previousPersonalCodeToken().toStdString();
    body["name"] = profile.displayLabel().toStdString();
    body["email"] = profile.email.toStdString();
    QPointer<QObject> self(core_.context());
    // Going through collaborationRequest() means registration needs a confirmed sign-in and is
    // refused while sync is paused.
    auto sent = collaborationRequest(QStringLiteral("/api/network-profile"), QStringLiteral("POST"),
                                     boost::json::value(std::move(body)));
    co_await sent;
    // Set after the reply has passed its checks. A failed or discarded request throws at the wait
    // and leaves the flag as it was.
    if (self) networkProfileRegistered_ = true;
}

#include "collaboration_transport.moc"
