#pragma once

// The HTTP layer under every exchange with the online service: one client per request,
// explicit time-outs for opening the connection and for the reply's status, strict
// decoding, and failures sorted into the kinds that each caller turns into its sentence.

#include "service/http_error.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QProcessEnvironment>
#include <QStringList>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class QIODevice;
class QNetworkReply;

// How long a request may take to open its connection and then to receive the reply's
// status and headers. Reading the body has no limit of its own.
struct ServiceTimeouts {
    std::chrono::milliseconds open;
    std::chrono::milliseconds status;
};

// The time-outs of each transport. Tests shorten them; the application keeps these.
struct ServiceTimeoutSettings {
    ServiceTimeouts collaboration{std::chrono::seconds(15), std::chrono::seconds(20)};
    ServiceTimeouts upload{std::chrono::seconds(15), std::chrono::seconds(60)};
    ServiceTimeouts download{std::chrono::seconds(15), std::chrono::seconds(30)};
    ServiceTimeouts account{std::chrono::seconds(12), std::chrono::seconds(15)};
};

// The largest file the service keeps, and so the largest download accepted.
inline constexpr qint64 kMaxServiceFileBytes = 52'428'800;

// The largest reply read whole into memory. The service pages its lists far below this, so
// only a fault or a hostile peer reaches it, and it ends in a sentence, not in exhausted memory.
inline constexpr qint64 kMaxServiceReplyBytes = 64LL * 1024 * 1024;

inline const QString kDefaultServiceBaseUrl = QStringLiteral("http://127.0.0.1:8787");

// A failure before a reply could be handled. Callers map the kind to their own sentence;
// `Address` (a base address that may not be used), `Unreadable` (something answered, but
// not with an HTTP reply) and `Other` carry sentences of their own that pass unchanged
// unless a caller has its own sentence for an unreadable reply.
class ServiceTransportError : public HttpError {
public:
    enum class Kind { Socket, Timeout, Address, Unreadable, Other };
    ServiceTransportError(Kind kind, QString message) : HttpError(std::move(message)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Where the online service is: its base address and, for an https service whose certificate
// no public authority vouches for (the local service that scripts/run starts), the one
// certificate to trust for it. Read from the command line ("--service-url URL",
// "--service-certificate FILE", or "--name=value"), else from the environment
// (BRELT_SERVICE_URL, BRELT_SERVICE_CERTIFICATE); the address defaults to
// kDefaultServiceBaseUrl. `problem` is the sentence for a setting that cannot be used.
struct ServiceSetting {
    QString baseUrl;
    QString certificatePath;
    QString problem;
};
ServiceSetting serviceSettingFrom(const QStringList& arguments, const QProcessEnvironment& environment);

// Adds the setting's certificate, when it has one, to the certificates this program trusts
// for https. Returns the sentence when the file holds no certificate.
QString trustServiceCertificate(const ServiceSetting& setting);

// The base address without trailing slashes.
QString normaliseServiceBaseUrl(const QString& baseUrl);

// Empty when requests may go to `url`; otherwise the sentence to show. Plain http is
// accepted only for this computer, every other address needs https.
QString serviceAddressProblem(const QUrl& url);

// Strict UTF-8: malformed bytes fail with an HttpError.
QString decodeServiceText(const QByteArray& bytes);

struct ServiceRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;  // sent when `hasBody`
    bool hasBody = false;
    QIODevice* bodyDevice = nullptr;  // streamed instead of `body`; must stay open until the end
    ServiceTimeouts timeouts;
    qint64 maxReplyBytes = kMaxServiceReplyBytes;
};

struct ServiceReply {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The named header's value (names compare without regard to case); empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// One request's own client, from its creation to its end. `abort()` ends its connection at
// once; the request then fails as a lost connection.
class ServiceCall : public QObject {
    Q_OBJECT
public:
    explicit ServiceCall(QNetworkAccessManager& network, QObject* parent = nullptr);
    ~ServiceCall() override;

    void abort();

    // Sends the request and collects the whole reply body; a reply longer than the request's
    // `maxReplyBytes` is stopped and fails with a sentence.
    QCoro::Task<ServiceReply> run(ServiceRequest request);

    // Sends the request; a 2xx body is written to `sink` as it arrives, and the transfer
    // ends with `oversize` set once it passes `limit` bytes. Any other status ends the
    // transfer without reading the body. Returns the status.
    struct Download {
        int status = 0;
        qint64 bytes = 0;
        bool oversize = false;
    };
    QCoro::Task<Download> runDownload(ServiceRequest request, QIODevice& sink, qint64 limit);

private:
    QNetworkReply* start(const ServiceRequest& request);
    void opened();
    void headersArrived();
    void failIfUnfinished(ServiceTransportError::Kind kind);
    // Throws the sorted failure when the exchange did not produce a reply status.
    int finish();
    // Qt reports a reply that is not HTTP at all as a closed connection; when that is what
    // ended the exchange, a look at what the address answers tells the two apart.
    QCoro::Task<void> checkClosedConnection(QUrl url);

    QNetworkAccessManager& network_;
    QPointer<QNetworkReply> reply_;
    QTimer openTimer_;
    QTimer statusTimer_;
    ServiceTimeouts timeouts_{};
    bool openDone_ = false;
    bool headersDone_ = false;
    bool timedOut_ = false;
    bool abortedByOwner_ = false;
    bool stoppedByUs_ = false;  // the download ended the transfer on purpose
    bool oversizeReply_ = false;
};
