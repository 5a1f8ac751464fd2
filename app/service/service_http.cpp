/*
 * Decides which address the service may have, then carries single HTTP exchanges with it. run()
 * and runDownload() both go through start(), which checks the address, sends the request and
 * starts the opening timer; opened() and headersArrived() then move the call from the opening
 * phase to the status phase and on to the body, which has no timer. When the reply ends, the
 * coroutine wakes from the event loop, checkClosedConnection() may look at what holds the port,
 * and finish() turns the recorded flags and the reply's error into an exception or a status. The
 * flags tell who ended a transfer, so they are set before the reply is aborted.
 */
#include "service/service_http.h"

#include <QHostAddress>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTcpSocket>

#include <QCoro/QCoroSignal>

namespace {

const QString kAddressNotAllowed = QStringLiteral(
    "Brelt connects to its service only over https; plain http is allowed only on this computer.");
const QString kNotUtf8 = QStringLiteral("The Brelt service sent a reply that is not valid UTF-8 text.");
const QString kSecureConnectionFailed =
    QStringLiteral("Brelt could not make a secure connection to its service.");
const QString kUnreadableExchange = QStringLiteral("The Brelt service sent a reply that could not be read.");
const QString kSocket = QStringLiteral("Brelt could not reach its service.");
const QString kTimeout = QStringLiteral("The Brelt service took too long to respond.");

bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// Qt numbers connection and proxy errors below 200 and errors that come with an HTTP status from
// there on. A refused connection (1) counts as a network failure; a 404 (203) does not, so
// finish() can still return its status.
bool isNetworkFailure(QNetworkReply::NetworkError error) {
    const int code = int(error);
    return code >= 1 && code < 200;
}

// Connects to an address, sends a minimal request and collects the start of the answer,
// for at most two seconds. `done` is emitted once, from the event loop.
class ReplyStartProbe : public QObject {
    Q_OBJECT
public:
    explicit ReplyStartProbe(const QUrl& url) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &ReplyStartProbe::finish);
        connect(&socket_, &QTcpSocket::connected, this, [this, url] {
            socket_.write("HEAD / HTTP/1.1\r\nHost: " + url.host(QUrl::FullyEncoded).toLatin1() +
                          "\r\nConnection: close\r\n\r\n");
        });
        connect(&socket_, &QTcpSocket::readyRead, this, [this] {
            received_ += socket_.readAll();
            // Sixteen bytes are enough for the status-line pattern in answersWithoutHttp():
            // "HTTP/1.1 200 " takes thirteen. A line feed ends the wait earlier when the greeting
            // is shorter.
            if (received_.size() >= 16 || received_.contains('\n')) finish();
        });
        connect(&socket_, &QTcpSocket::disconnected, this, &ReplyStartProbe::finish);
        connect(&socket_, &QTcpSocket::errorOccurred, this, &ReplyStartProbe::finish);
        timer_.start(std::chrono::seconds(2));
        socket_.connectToHost(url.host(), quint16(url.port(80)));
    }
    const QByteArray& received() const { return received_; }

signals:
    void done();

private:
    // The timer, the data and both socket endings lead here, and one probe can meet several of
    // them, for example an error followed by a disconnect; only the first counts.
    void finish() {
        if (finished_) return;
        finished_ = true;
        // Picks up bytes that came together with the disconnect and were not yet collected by the
        // readyRead handler.
        received_ += socket_.readAll();
        timer_.stop();
        // Queued, so that a connection failing while the constructor still runs cannot emit `done`
        // before the coroutine has begun to wait for it.
        QMetaObject::invokeMethod(this, &ReplyStartProbe::done, Qt::QueuedConnection);
    }

    QTcpSocket socket_;
    QTimer timer_;
    QByteArray received_;
    bool finished_ = false;
};

// Whether the listener at a plain-http address answers a minimal request with something
// that does not begin with an HTTP status line (another program holds the port). Silence,
// a refused connection or a proper status line all say no.
QCoro::Task<bool> answersWithoutHttp(QUrl url) {
    // An https address is not probed: its listener expects a TLS handshake, so its answer to plain
    // text would prove nothing.
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) co_return false;
    ReplyStartProbe probe(url);
    auto waiting = qCoro(&probe, &ReplyStartProbe::done);
    co_await waiting;
    if (probe.received().isEmpty()) co_return false;
    // "HTTP/1.1 200 OK" matches and gives false; a greeting such as "SSH-2.0-x" does not match and
    // gives true.
    static const QRegularExpression statusLine(QStringLiteral(R"(^HTTP/\d\.\d \d{3}[ \r\n])"));
    co_return !statusLine.match(QString::fromLatin1(probe.received())).hasMatch();
}

}  // namespace

QString normaliseServiceBaseUrl(const QString& baseUrl) {
    QString url = baseUrl.trimmed();
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url;
}

QString serviceAddressProblem(const QUrl& url) {
    // An address without a host is refused before the scheme is looked at, so "https:" alone does
    // not pass.
    if (!url.isValid() || url.host().isEmpty()) return kAddressNotAllowed;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return {};
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host())) return {};
    return kAddressNotAllowed;
}

ServiceSetting serviceSettingFrom(const QStringList& arguments, const QProcessEnvironment& environment) {
    ServiceSetting setting;
    // The environment fills the fields first and the arguments then overwrite them, so the command
    // line wins, and of a repeated option the last one counts.
    setting.baseUrl = environment.value(QStringLiteral("BRELT_SERVICE_URL"));
    setting.certificatePath = environment.value(QStringLiteral("BRELT_SERVICE_CERTIFICATE"));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        for (const auto& [name, field] :
             {std::pair{QStringLiteral("--service-url"), &setting.baseUrl},
              std::pair{QStringLiteral("--service-certificate"), &setting.certificatePath}}) {
            if (arguments[i] == name) {
                // A value that begins with "--" is taken as the next option, so the given one has
                // no value. This also keeps the inner loop right: after `++i` it compares the
                // remaining name with the consumed value, which cannot match an option name.
                if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--"))) {
                    setting.problem = QStringLiteral("Give %1 a value, for example %1 %2.")
                                          .arg(name, name == QLatin1String("--service-url")
                                                         ? QStringLiteral("https://service.example.com")
                                                         : QStringLiteral("service-cert.pem"));
                    return setting;
                }
                *field = arguments[++i];
            } else if (arguments[i].startsWith(name + QLatin1Char('='))) {
                *field = arguments[i].mid(name.size() + 1);
            }
        }
    }
    // Normalising comes before the test for empty, so blank text, a lone slash or "--service-url="
    // all lead to the default address.
    setting.baseUrl = normaliseServiceBaseUrl(setting.baseUrl);
    if (setting.baseUrl.isEmpty()) setting.baseUrl = kDefaultServiceBaseUrl;
    // Strict parsing makes a malformed address invalid instead of repairing it, and an invalid one
    // gets the sentence. The fields stay filled in, so a caller has to look at `problem` before
    // using them.
    setting.problem = serviceAddressProblem(QUrl(setting.baseUrl, QUrl::StrictMode));
    return setting;
}

QString trustServiceCertificate(const ServiceSetting& setting) {
    if (setting.certificatePath.isEmpty()) return {};
    // FixedString takes the path literally; with a wildcard syntax, brackets or an asterisk in a
    // folder name would be read as a pattern.
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(
        setting.certificatePath, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (certificates.isEmpty())
        return QStringLiteral("The service certificate %1 could not be read.").arg(setting.certificatePath);
    // The certificate is added to the default configuration, beside the authorities already there.
    // start() sets no TLS configuration of its own, so requests take this default, and the call
    // has to come before the first https request.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return {};
}

QString decodeServiceText(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error; otherwise the decoder
    // would hold it back for a next piece that does not come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // decode() only describes the conversion; storing it in a QString carries it out. With `auto`
    // here, hasError() would be asked before any byte had been decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw HttpError(kNotUtf8);
    return text;
}

ServiceCall::ServiceCall(QNetworkAccessManager& network, QObject* parent)
    : QObject(parent), network_(network) {
    openTimer_.setSingleShot(true);
    statusTimer_.setSingleShot(true);
    connect(&openTimer_, &QTimer::timeout, this,
            [this] { failIfUnfinished(ServiceTransportError::Kind::Timeout); });
    connect(&statusTimer_, &QTimer::timeout, this,
            [this] { failIfUnfinished(ServiceTransportError::Kind::Timeout); });
}

ServiceCall::~ServiceCall() {
    if (reply_) {
        // Disconnecting comes first because abort() emits the reply's signals at once, and they
        // would run slots of an object that is being destroyed.
        reply_->disconnect(this);
        if (reply_->isRunning()) reply_->abort();
        reply_->deleteLater();
    }
}

void ServiceCall::abort() {
    // A finished reply keeps its outcome, so an abort that comes late does not turn a complete
    // reply into a lost connection.
    if (!reply_ || reply_->isFinished()) return;
    // Set before the reply is aborted, so that finish() and runDownload() can tell this ending
    // from a time-out or a deliberate stop.
    abortedByOwner_ = true;
    openTimer_.stop();
    statusTimer_.stop();
    reply_->abort();
}

// Both timers end here. Aborting only ends the reply; the sentence comes from finish(), which
// looks at `timedOut_` before the cancel error that the abort leaves behind.
void ServiceCall::failIfUnfinished(ServiceTransportError::Kind kind) {
    if (!reply_ || reply_->isFinished()) return;
    if (kind == ServiceTransportError::Kind::Timeout) timedOut_ = true;
    reply_->abort();
}

// Ends the opening phase once, whichever signal reports it first, and starts the status phase.
// With the collaboration time-outs a silent service is given up after at most 15 + 20 = 35
// seconds.
void ServiceCall::opened() {
    if (openDone_) return;
    openDone_ = true;
    openTimer_.stop();
    if (!headersDone_) statusTimer_.start(timeouts_.status);
}

void ServiceCall::headersArrived() {
    if (headersDone_ || !reply_) return;
    // Metadata can change before a status line has been read; only a valid status ends the status
    // phase.
    if (!reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
    // Covers a reply whose headers are the first sign that the connection opened. opened() may
    // start the status timer here, so the stop below has to come after it.
    opened();
    headersDone_ = true;
    statusTimer_.stop();
}

QNetworkReply* ServiceCall::start(const ServiceRequest& request) {
    // Every request is checked again here, whatever the settings said, so that identity headers do
    // not leave over plain http to another computer. Both callers are coroutines, so the exception
    // reaches whoever awaits them.
    if (const QString problem = serviceAddressProblem(request.url); !problem.isEmpty())
        throw ServiceTransportError(ServiceTransportError::Kind::Address, problem);

    QNetworkRequest networkRequest(request.url);
    // Redirects would carry the identity headers to an address nobody checked; the service
    // never redirects, so one shows as a failed status instead.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 reports when the request has gone out, which ends the opening phase.
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Replies are neither taken from a cache nor stored in one, and the cookie attributes below
    // keep cookies out of both directions: what a request says is only what its `headers` hold.
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);

    // A device takes precedence over `body`, and `hasBody` keeps an empty body apart from none.
    // The device is read while the request runs, so it has to outlive the reply.
    QNetworkReply* reply = nullptr;
    if (request.bodyDevice)
        reply = network_.sendCustomRequest(networkRequest, request.method, request.bodyDevice);
    else if (request.hasBody)
        reply = network_.sendCustomRequest(networkRequest, request.method, request.body);
    else
        reply = network_.sendCustomRequest(networkRequest, request.method);
    // A QPointer, because the network access owns the reply as well and may delete it first; hence
    // the null checks in the later steps.
    reply_ = reply;
    timeouts_ = request.timeouts;

    // On a new https connection the finished handshake ends the opening phase, so the status
    // time-out then also covers sending the body. Plain http relies on the sent request or the
    // first uploaded bytes.
    connect(reply, &QNetworkReply::encrypted, this, &ServiceCall::opened);
    connect(reply, &QNetworkReply::requestSent, this, &ServiceCall::opened);
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
        if (sent > 0) opened();
    });
    // These two connections have to be made before those of run() and runDownload(): Qt calls
    // slots in the order of connecting, and the download's status check relies on `headersDone_`
    // being set already.
    connect(reply, &QNetworkReply::metaDataChanged, this, &ServiceCall::headersArrived);
    connect(reply, &QNetworkReply::readyRead, this, &ServiceCall::headersArrived);
    openTimer_.start(timeouts_.open);
    return reply;
}

// Sorts the outcome from the most specific cause to the least. A time-out, a cancel and a failed
// handshake also have codes below 200, so testing isNetworkFailure() earlier would turn them all
// into "could not reach".
int ServiceCall::finish() {
    openTimer_.stop();
    statusTimer_.stop();
    // The network access itself went away (the connection's owner ended) under the request.
    if (!reply_) throw ServiceTransportError(ServiceTransportError::Kind::Socket, kSocket);
    if (timedOut_) throw ServiceTransportError(ServiceTransportError::Kind::Timeout, kTimeout);
    const QNetworkReply::NetworkError error = reply_->error();
    if (abortedByOwner_ || error == QNetworkReply::OperationCanceledError)
        throw ServiceTransportError(ServiceTransportError::Kind::Socket, kSocket);
    if (error == QNetworkReply::TimeoutError)
        throw ServiceTransportError(ServiceTransportError::Kind::Timeout, kTimeout);
    if (error == QNetworkReply::SslHandshakeFailedError)
        throw ServiceTransportError(ServiceTransportError::Kind::Other, kSecureConnectionFailed);
    if (isNetworkFailure(error)) throw ServiceTransportError(ServiceTransportError::Kind::Socket, kSocket);
    // What remains is a reply with a status, whatever its value: a 404 or a 500 is returned, not
    // thrown. A connection lost in mid-body does not get this far, even when its status had been
    // 200.
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw ServiceTransportError(ServiceTransportError::Kind::Unreadable, kUnreadableExchange);
    return status.toInt();
}

QCoro::Task<void> ServiceCall::checkClosedConnection(QUrl url) {
    // Only a connection closed by the other side before any status is worth a second look; endings
    // caused on this side are already explained by their flags.
    if (!reply_ || timedOut_ || abortedByOwner_ || stoppedByUs_ ||
        reply_->error() != QNetworkReply::RemoteHostClosedError ||
        reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_return;
    const QPointer<ServiceCall> self(this);
    // Opens a second connection and can add up to two seconds to the failure. When the probe
    // learns nothing, this returns quietly and finish() reports the lost connection.
    auto probing = answersWithoutHttp(url);
    const bool notHttp = co_await probing;
    if (notHttp && self && !abortedByOwner_)
        throw ServiceTransportError(ServiceTransportError::Kind::Unreadable, kUnreadableExchange);
}

namespace {

// Resumes the waiting coroutine from the event loop, never from inside abort(), so the
// call that aborted a request (a reset, a time-out) finishes before the request's owner
// runs on and perhaps destroys the client.
class FinishSignal : public QObject {
    Q_OBJECT
public:
    explicit FinishSignal(QNetworkReply* reply) {
        connect(reply, &QNetworkReply::finished, this, &FinishSignal::done, Qt::QueuedConnection);
    }
signals:
    void done();
};

}  // namespace

QByteArray ServiceReply::header(const QByteArray& name) const {
    // When a header occurs more than once, the first one counts.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QCoro::Task<ServiceReply> ServiceCall::run(ServiceRequest request) {
    QNetworkReply* reply = start(request);
    const qint64 limit = request.maxReplyBytes;
    // A reply of exactly `limit` bytes passes. With the default of 67,108,864 the next byte stops
    // it, and the sentence then says 64 MB.
    const auto tooLong = [this, limit](qint64 bytes) {
        if (bytes <= limit || oversizeReply_ || !reply_) return;
        oversizeReply_ = true;
        stoppedByUs_ = true;
        // Not from inside the reply's own signal: the network layer may not be re-entered there.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (reply_ && reply_->isRunning()) reply_->abort();
            },
            Qt::QueuedConnection);
    };
    // An announced length over the limit ends the exchange before the body is collected.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, tooLong] {
        bool known = false;
        const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known) tooLong(announced);
    });
    // Counts what really arrives, for replies that announce no length.
    connect(reply, &QNetworkReply::downloadProgress, this,
            [tooLong](qint64 received, qint64) { tooLong(received); });
    FinishSignal finished(reply);
    auto done = qCoro(&finished, &FinishSignal::done);
    co_await done;
    // Has to come before finish(), which would see the cancelled reply and report a lost
    // connection. The flag also holds when the reply ended before the queued abort ran.
    if (oversizeReply_)
        throw ServiceTransportError(
            ServiceTransportError::Kind::Other,
            QStringLiteral("The Brelt service sent a reply larger than %1 MB, which Brelt does not read.")
                .arg(limit / (1024 * 1024)));
    auto checking = checkClosedConnection(request.url);
    co_await checking;
    ServiceReply result;
    // Throws when there is no status or the reply is gone, so `reply_` can be used below without
    // another check.
    result.status = finish();
    result.body = reply_->readAll();
    for (const auto& pair : reply_->rawHeaderPairs()) result.headers.append({pair.first, pair.second});
    co_return result;
}

QCoro::Task<ServiceCall::Download> ServiceCall::runDownload(ServiceRequest request, QIODevice& sink,
                                                            qint64 limit) {
    QNetworkReply* reply = start(request);
    // The body is pulled in bounded pieces and written out as it arrives.
    reply->setReadBufferSize(256 * 1024);
    // The lambdas below hold `download`, `sinkFailed` and `sink` by reference. They stay valid
    // because the coroutine's frame lives until the reply has ended and its connections are cut.
    Download download;
    bool sinkFailed = false;
    const auto accepted = [&download] { return download.status >= 200 && download.status <= 299; };
    // The flag marks a stop that has its result in `download` or `sinkFailed`; without it the
    // cancelled reply would be reported as a lost connection.
    const auto stop = [this] {
        stoppedByUs_ = true;
        if (reply_ && reply_->isRunning()) reply_->abort();
    };
    // False once the transfer has been stopped.
    const auto checkStatus = [&, this] {
        if (stoppedByUs_) return false;
        // A status of 0 means not judged yet. Once a 2xx status is stored, later calls return here
        // and each readyRead goes straight to drain().
        if (download.status != 0) return true;
        if (!headersDone_) return false;
        download.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The status is kept and the body left unread, so a 404 comes back as status 404 with 0
        // bytes and no exception.
        if (!accepted()) {
            stop();
            return false;
        }
        bool known = false;
        const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // A file announced as too large is refused before anything is written to the sink.
        if (known && announced > limit) {
            download.oversize = true;
            stop();
            return false;
        }
        return true;
    };
    const auto drain = [&, this] {
        while (reply_->bytesAvailable() > 0) {
            const QByteArray chunk = reply_->read(64 * 1024);
            // Tested before writing, so the sink does not receive more than `limit` bytes. With a
            // limit of 100 and 80 bytes written, a chunk of 30 gives 110: it is dropped whole and
            // `bytes` stays 80.
            if (download.bytes + chunk.size() > limit) {
                download.oversize = true;
                return false;
            }
            // A short write counts as a failure too, since going on would leave a gap in the file.
            if (sink.write(chunk) != chunk.size()) {
                sinkFailed = true;
                return false;
            }
            download.bytes += chunk.size();
        }
        return true;
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [&] { checkStatus(); });
    connect(reply, &QNetworkReply::readyRead, this, [&] {
        if (checkStatus() && !drain()) stop();
    });
    FinishSignal finished(reply);
    auto done = qCoro(&finished, &FinishSignal::done);
    co_await done;
    // Cuts the lambdas that refer to this frame's locals before any path below can end the frame.
    if (reply_) reply_->disconnect(this);
    // A deliberate stop returns what was gathered. An abort by the owner or a time-out goes on to
    // finish(), even if the transfer had been stopped as well, and becomes an exception.
    if (stoppedByUs_ && !abortedByOwner_ && !timedOut_) {
        if (sinkFailed) throw FileSystemError(QStringLiteral("The downloaded file could not be written."));
        co_return download;
    }
    auto checking = checkClosedConnection(request.url);
    co_await checking;
    // A short reply may end before a readyRead was handled, so the status is taken anew and the
    // remaining bytes are drained. Passing the limit there sets `oversize` and returns normally;
    // only a failed write throws.
    download.status = finish();
    // Bytes that arrived together with the end of the reply.
    if (accepted() && !drain() && sinkFailed)
        throw FileSystemError(QStringLiteral("The downloaded file could not be written."));
    co_return download;
}

#include "service_http.moc"
