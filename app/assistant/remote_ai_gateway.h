#pragma once

// The online assistant's exchange with the service: the files that go with one question,
// the reply read from the service, the failure that carries one sentence for the user, and
// the gateway that sends one request per turn with its own client and time limits.

#include "records/assistant_records.h"
#include "records/errors.h"
#include "service/service_http.h"

#include <QList>
#include <QString>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// A file prepared for one online request; never stored (the message keeps its name, path,
// type and size only).
struct PellivaneAiAttachment {
    QString name;
    QString path;
    QString mimeType;
    QString data;  // base64 of the whole file
    qint64 sizeBytes = 0;

    bool isImage() const { return mimeType.startsWith(QLatin1String("image/")); }
    // {name, mimeType, data}: the path and the size stay on this device.
    boost::json::object toRequestJson() const;
};

// One reply of the assistant endpoint.
struct PellivaneAiTurn {
    QString reply;
    std::optional<PellivaneAiAction> action;
    QString model;
    std::optional<qint64> attachmentsReceived;
    // The service passed on only one of the changes the model proposed; `reply` then says so.
    bool changesDropped = false;

    // Throws FormatError when `attachmentsReceived` is there but not a number.
    static PellivaneAiTurn fromJson(const boost::json::value& json);
};

// The online assistant could not answer; the message is the sentence for the user.
class PellivaneAiUnavailable : public BreltError {
public:
    using BreltError::BreltError;
};

// The largest request body the assistant endpoint takes, in UTF-8 bytes.
inline constexpr qint64 kMaxAssistantRequestBytes = 14'000'000;

class PellivaneRemoteAiGateway {
public:
    explicit PellivaneRemoteAiGateway(QString baseUrl = {}) : baseUrl_(std::move(baseUrl)) {}

    const QString& baseUrl() const { return baseUrl_; }
    void setBaseUrl(QString baseUrl) { baseUrl_ = std::move(baseUrl); }

    // Opening the connection, then the wait for the reply's status. Tests shorten them.
    ServiceTimeouts timeouts{std::chrono::seconds(12), std::chrono::seconds(150)};

    // Sends one question. `appData` is called on a worker thread (the workspace snapshot can
    // be megabytes), and the body is encoded and measured there too. Fails with
    // PellivaneAiUnavailable; the connection never outlives the request.
    QCoro::Task<PellivaneAiTurn> respond(std::function<boost::json::object()> appData,
                                         QList<PellivaneAiAttachment> attachments,
                                         boost::json::array conversation, QString email,
                                         QString modelPreference, QString code, QString token) const;

    // The request body, keys in the endpoint's order (any thread).
    static boost::json::object requestBody(boost::json::object appData,
                                           const QList<PellivaneAiAttachment>& attachments,
                                           boost::json::array conversation, const QString& email,
                                           const QString& modelPreference, const QString& code,
                                           const QString& token);

    // What a whole reply (status and body) means: the turn, or a PellivaneAiUnavailable.
    static PellivaneAiTurn readReply(int status, const QByteArray& body, qsizetype attachmentsSent);

private:
    QString baseUrl_;
};
