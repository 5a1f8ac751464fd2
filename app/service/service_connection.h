#pragma once

// The app's link to the online service: the base address, the time-outs, the network
// access of the collaboration transports and of the account transport, and the set of
// open collaboration clients that a reset or the end of the application cuts at once.
// It sends and decodes; the guards and the discard rule belong to the central state.

#include "service/service_http.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <boost/json.hpp>

#include <optional>
#include <utility>

class QIODevice;

// Who the collaboration requests speak for: the profile e-mail as stored and the personal token.
struct ServiceIdentity {
    QString email;
    QString token;
};

// The reply object of a collaboration exchange (any thread): the body is decoded before the
// status is looked at, so an error page that is not JSON fails with the decoding sentences;
// a status outside 2xx fails with the reply's "error" text.
boost::json::object collaborationReplyObject(const ServiceReply& reply);

class ServiceConnection : public QObject {
    Q_OBJECT
public:
    explicit ServiceConnection(const QString& baseUrl = kDefaultServiceBaseUrl, QObject* parent = nullptr);
    ~ServiceConnection() override;

    // The base address without trailing slashes; fixed for the connection's life.
    const QString& baseUrl() const { return baseUrl_; }

    ServiceTimeoutSettings& timeouts() { return timeouts_; }
    const ServiceTimeoutSettings& timeouts() const { return timeouts_; }

    // Sends one JSON request and returns the reply object of a 2xx status. Fails with an
    // HttpError carrying the reply's "error" text or one of the transport's sentences.
    QCoro::Task<boost::json::object> sendCollaboration(QString method, QString path,
                                                       std::optional<boost::json::value> body,
                                                       ServiceIdentity identity);
    // The same request's status and body as they arrived, left undecoded so a caller can
    // compare them with an earlier reply and decode them away from the UI thread
    // (`collaborationReplyObject`). Fails only with the transport's sentences.
    QCoro::Task<ServiceReply> sendCollaborationRaw(QString method, QString path, ServiceIdentity identity);

    // Sends one multipart upload, the file streamed from `filePath`, and returns the reply
    // object of a 2xx status.
    QCoro::Task<boost::json::object> sendUpload(QList<QPair<QString, QString>> fields, QString filePath,
                                                QString fileName, QString path, QByteArray boundary,
                                                ServiceIdentity identity);

    // Downloads into `sink`, at most `limit` bytes; returns the number of bytes written.
    QCoro::Task<qint64> download(QString path, ServiceIdentity identity, QIODevice& sink,
                                 qint64 limit = kMaxServiceFileBytes);

    // One account request; the status and the reply object whatever the status. Fails only
    // with ServiceTransportError (no network, time-out) or HttpError (unreadable body).
    QCoro::Task<std::pair<int, boost::json::object>> sendAccount(QString method, QString path,
                                                                 std::optional<boost::json::value> body,
                                                                 QString sessionToken);

    // The open collaboration clients (uploads and downloads included).
    int openClientCount() const { return int(openCalls_.size()); }
    // Ends every open collaboration connection at once; each request then fails as a lost
    // connection. Account requests are not touched.
    void abortAll();

signals:
    void openClientsChanged();

private:
    // One collaboration exchange: its status and body as they arrived.
    QCoro::Task<ServiceReply> sendCollaborationReply(QString method, QString path,
                                                     std::optional<boost::json::value> body,
                                                     ServiceIdentity identity);
    QUrl urlFor(const QString& path) const;
    void registerCall(ServiceCall* call);
    void unregisterCall(ServiceCall* call);

    QString baseUrl_;
    ServiceTimeoutSettings timeouts_;
    QNetworkAccessManager collaborationNetwork_;
    QNetworkAccessManager accountNetwork_;
    QSet<ServiceCall*> openCalls_;
};
