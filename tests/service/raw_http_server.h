#pragma once

// A loopback listener that records the bytes of one request and answers with bytes given
// by the test: for checking the exact bytes a client sends and how it copes with replies
// that a well-behaved service never gives (broken text, endless bodies, silence).

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace brelt::test {

class RawHttpServer : public QObject {
public:
    enum class Mode { Reply, Silent, HeadersThenSilent, CloseAtOnce };

    RawHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

    void setMode(Mode mode) { mode_ = mode; }
    // The whole reply, status line included.
    void setReply(QByteArray reply) { reply_ = std::move(reply); }
    // A reply with the given status, a JSON content type and the body.
    void setReply(int status, const QByteArray& body, const QByteArray& extraHeaders = {}) {
        reply_ = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n" +
                 "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders +
                 "Connection: close\r\n\r\n" + body;
    }

    // Everything received on the last connection: request line, headers and body.
    const QByteArray& received() const { return received_; }
    QByteArray receivedBody() const { return received_.mid(received_.indexOf("\r\n\r\n") + 4); }
    QByteArray receivedHeader(const QByteArray& name) const {
        const QList<QByteArray> lines = received_.left(received_.indexOf("\r\n\r\n")).split('\n');
        for (const QByteArray& line : lines) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    int connections() const { return connections_; }

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            received_.clear();
            socket->setParent(this);
            if (mode_ == Mode::CloseAtOnce) {
                socket->abort();
                continue;
            }
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket* socket) {
        received_ += socket->readAll();
        const int end = received_.indexOf("\r\n\r\n");
        if (end < 0) return;
        qint64 length = 0;
        const QByteArray header = receivedHeader("content-length");
        if (!header.isEmpty()) length = header.toLongLong();
        if (received_.size() - (end + 4) < length) return;
        if (answered_.contains(socket)) return;
        answered_.append(socket);
        switch (mode_) {
            case Mode::Reply:
                socket->write(reply_);
                socket->disconnectFromHost();
                break;
            case Mode::HeadersThenSilent:
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{");
                break;
            case Mode::Silent:
            case Mode::CloseAtOnce:
                break;
        }
    }

    QTcpServer server_;
    Mode mode_ = Mode::Reply;
    QByteArray reply_;
    QByteArray received_;
    QList<QPointer<QTcpSocket>> answered_;
    int connections_ = 0;
};

}  // namespace brelt::test
