#pragma once

// The central state's client of the online service: the account requests, the
// collaboration requests with the account's personal identity, streamed uploads and capped
// downloads, and the open connections that a reset or disposal closes at once.

#include "service/service_http.h"
#include "settings/settings_state.h"
#include "state/state_core.h"

#include <QByteArray>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <utility>

class ServiceConnection;

// The base address of the online service until a setting changes it.
inline const QString kDefaultStateServiceBaseUrl = QStringLiteral("http://127.0.0.1:8787");

class ServiceClient : public StateGroup {
public:
    explicit ServiceClient(StateCore& core) : StateGroup(core) {}

    const QString& serviceBaseUrl() const { return serviceBaseUrl_; }
    // Fixed for the state's life: set once, before the first request (trailing slashes
    // dropped; plain http only for this computer).
    void setServiceBaseUrl(const QString& url);
    ServiceConnection& connection();

    // One JSON request to the online service with the account's identity; the reply object.
    // Refuses while signed out, during a reset and while sync is paused; drops a 2xx reply
    // when the account or the workspace changed meanwhile.
    QCoro::Task<boost::json::object> collaborationRequest(
        QString path, QString method = QStringLiteral("GET"),
        std::optional<boost::json::value> body = std::nullopt);
    // A GET of the same kind whose reply is handed back undecoded, with the same guards and
    // discard rule; `collaborationReplyObject` decodes it on any thread.
    QCoro::Task<ServiceReply> collaborationRead(QString path);
    // One multipart upload, `filePath` streamed; the reply object. The caller must leave the
    // file alone until the task completes.
    QCoro::Task<boost::json::object> uploadCollaborationFile(OrderedTextMap fields, QString filePath,
                                                             QString fileName, QString path);
    // A file's bytes, at most 52,428,800 of them.
    QCoro::Task<QByteArray> downloadCollaborationFile(QString path);
    // The same, written to `destination`, which appears only once the whole file has arrived
    // and the reply still belongs to the active workspace; returns the number of bytes.
    QCoro::Task<qint64> downloadCollaborationFileTo(QString path, QString destination);
    // One account request: the status and the reply object, whatever the status.
    QCoro::Task<std::pair<int, boost::json::object>> authRequest(
        QString method, QString path, std::optional<boost::json::value> body = std::nullopt);
    // Registers the personal code and token with the service (the inbox refresh, the first
    // online assistant turn) and marks the network profile registered.
    QCoro::Task<void> registerNetworkProfile();
    bool networkProfileRegistered() const { return networkProfileRegistered_; }
    void forgetNetworkProfile() { networkProfileRegistered_ = false; }

    // The open collaboration clients, uploads and downloads included.
    int httpClients() const;
    // Drops every open connection at once (disposal, reset).
    void closeHttpClients();
    // Completes once no collaboration client is open any more.
    QCoro::Task<void> waitForHttpClientsClosed();

    void clearLocalData() override { networkProfileRegistered_ = false; }
    void dispose() override { closeHttpClients(); }

private:
    void checkCollaborationGuards(const QString& path) const;
    void checkReplyStillCurrent(qint64 generation, const QString& accountKey) const;

    QString serviceBaseUrl_ = kDefaultStateServiceBaseUrl;
    ServiceConnection* serviceConnection_ = nullptr;
    bool networkProfileRegistered_ = false;
};
