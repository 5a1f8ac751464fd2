// A 50 MB team file through the client's team document store and a local `brelt-service`,
// against one plain loopback HTTP request carrying the same bytes each way.
//
// The upload is `uploadTeamFile` (multipart body streamed from disk, the service storing the
// file), the download `readTeamDocument` (the service streaming the stored file back). The
// floor is the same network stack of the client sending the file as the body of one POST, and
// reading the same bytes from one GET, to a bare socket server in this process that discards
// what it reads and sends from memory. Best of three runs each, in one run. Goals: each ratio
// at most 2; the extra peak resident memory of the client and of the service at most 64 MB
// above the file (the download's result, which holds the file, is not counted as extra).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "state/app_state.h"
#include "support/coro.h"
#include "support/two_accounts.h"

using brelt::test::await;

namespace {

// 50 MiB, 50 * 1,048,576. The fixture is written in whole 1 MiB chunks, so this must stay a
// multiple of 1 MiB or the file would come out longer than the size checked later.
constexpr qint64 kFileBytes = 52428800;

// A server that answers one request per connection: a POST's body is read and dropped, a GET
// is answered with `payload`.
class PlainServer {
public:
    // The port is left at zero, so the system picks a free one and getsockname reads it back. The
    // thread starts last, when the socket is already listening and the fields it uses are set.
    explicit PlainServer(const QByteArray& payload) : payload_(payload) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0) {
            std::perror("plain server");
            std::exit(1);
        }
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        worker_ = std::thread([this] { serve(); });
    }
    // The order matters: the flag is set first, then the shutdown wakes a worker blocked in
    // accept, and only then can the join return.
    ~PlainServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        worker_.join();
    }
    int port() const { return port_; }

private:
    // Connections are answered one after another on the worker thread. A failed accept, as after
    // the destructor's shutdown, ends the loop.
    void serve() {
        while (!stop_) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            answer(client);
            ::close(client);
        }
    }
    // send may take only part of the data, so the loop advances by what was accepted. MSG_NOSIGNAL
    // turns a closed connection into an error return, where a SIGPIPE would end the whole
    // benchmark.
    static bool sendAll(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= std::size_t(sent);
        }
        return true;
    }
    // Reads up to the blank line that ends the headers, then drains the body, then replies. A
    // client that disconnects early gets no reply, and serve closes the socket.
    void answer(int client) {
        std::string head;
        std::vector<char> buffer(1 << 16);
        std::size_t end = std::string::npos;
        while ((end = head.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
            if (got <= 0) return;
            head.append(buffer.data(), std::size_t(got));
        }
        long long remaining = 0;
        // Header names are case-insensitive, so the search runs on a lower-case copy. A request
        // without a length, such as the GET, keeps 0.
        std::string lower = head.substr(0, end);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (const auto at = lower.find("content-length:"); at != std::string::npos)
            remaining = std::atoll(lower.c_str() + at + 15);
        // The last header read may already hold the start of the body. With the blank line at 200
        // and 65,536 bytes received, 65,332 of them are body, so 52,363,468 of the 52,428,800
        // remain to be read.
        remaining -= (long long)(head.size() - end - 4);
        while (remaining > 0) {
            const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
            if (got <= 0) return;
            remaining -= got;
        }
        if (head.rfind("GET", 0) == 0) {
            const std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                std::to_string(payload_.size()) + "\r\nConnection: close\r\n\r\n";
            if (sendAll(client, reply.data(), reply.size()))
                sendAll(client, payload_.constData(), payload_.size());
        } else {
            // Sent only after the whole body has arrived, so the client's POST time covers the
            // full transfer.
            const std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: "
                "close\r\n\r\n{}";
            sendAll(client, reply.data(), reply.size());
        }
    }

    // QByteArray shares its data between copies, so keeping the payload here does not take another
    // 50 MiB.
    QByteArray payload_;
    int fd_ = -1;
    int port_ = 0;
    // Atomic because the destructor sets it on one thread while the worker reads it on another.
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// Resident memory of a process: now, and the peak since the last reset.
long statusKb(const QString& pid, const char* field) {
    // The field name is passed with its colon, and the value is in kB. A process that has gone, or
    // a field that is absent, gives -1.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}
// Resets the peak to the current resident size.
void resetPeak(const QString& pid) {
    QFile refs(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    // If the file cannot be opened, the old peak stays and later readings include it.
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}
// Measures how far a process's memory rises above its size at construction. Build it just before
// the work and read extraMb just after, since the peak is read at the call and not stored.
struct Peak {
    explicit Peak(QString pid) : pid_(std::move(pid)) {
        resetPeak(pid_);
        base_ = statusKb(pid_, "VmRSS:");
    }
    // From a base of 80,000 kB, a peak of 100,480 kB gives 20.
    double extraMb() const { return double(statusKb(pid_, "VmHWM:") - base_) / 1024.0; }

private:
    QString pid_;
    long base_ = 0;
};

// Times only what happens before the callback returns, so asynchronous work has to be waited for
// inside it.
double timedMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void waitFor(QNetworkReply* reply) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not signal again, and entering the loop then would
    // wait forever.
    if (!reply->isFinished()) loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString self = QString::number(QCoreApplication::applicationPid());

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("site-survey.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        QByteArray chunk(1 << 20, '\0');
        for (qint64 written = 0; written < kFileBytes; written += chunk.size()) {
            // Each byte is derived from its offset, so lost or misplaced data shows in the final
            // comparison. Offsets 0, 1 and 2 give 0x00, 0x9E and 0x3C: the product is shifted down
            // by 24 bits and the cast keeps the low byte.
            for (int i = 0; i < chunk.size(); ++i) chunk[i] = char((written + i) * 2654435761u >> 24);
            file.write(chunk);
        }
    }

    brelt::test::TwoAccounts people;
    if (!people.start()) {
        std::cerr << "fixture: " << people.error().toStdString() << "\n";
        return 1;
    }
    PellivaneState& owner = people.first();
    // The call returns while writes may still be in flight, so events are processed until none are
    // left and the team's id can be read.
    owner.teamsState().createTeam(QStringLiteral("Survey crew"), QStringLiteral("Bench team"));
    while (owner.teamWritesInFlight() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QString teamId = owner.teams().value(0).id;
    const QString servicePid = QString::number(people.service().processId());

    // Loaded before any measurement, so its 50 MiB belongs to the client's base size and not to
    // its extra memory. It is both what the plain server sends and what the download is compared
    // with.
    QByteArray payload;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return 1;
        payload = file.readAll();
    }
    PlainServer plain(payload);
    const QUrl plainUrl(QStringLiteral("http://127.0.0.1:%1/plain").arg(plain.port()));
    QNetworkAccessManager network;

    constexpr int kRuns = 3;
    // Times keep the lowest of the runs, so they start huge; memory keeps the highest, so it
    // starts at zero.
    double plainUp = 1e300, plainDown = 1e300, storeUp = 1e300, storeDown = 1e300;
    double clientUpMb = 0, clientDownMb = 0, serviceUpMb = 0, serviceDownMb = 0;
    for (int run = 0; run < kRuns; ++run) {
        plainUp = std::min(plainUp, timedMs([&] {
                               // The reply reads from this file while sending, so it must stay
                               // open until waitFor returns.
                               QFile body(path);
                               body.open(QIODevice::ReadOnly);
                               QNetworkRequest request(plainUrl);
                               request.setHeader(QNetworkRequest::ContentTypeHeader,
                                                 QByteArrayLiteral("application/octet-stream"));
                               QNetworkReply* reply = network.post(request, &body);
                               waitFor(reply);
                               reply->deleteLater();
                           }));
        plainDown = std::min(plainDown, timedMs([&] {
                                 QNetworkReply* reply = network.get(QNetworkRequest(plainUrl));
                                 QByteArray bytes;
                                 // Data is collected as it arrives, and the readAll after the wait
                                 // picks up whatever is left.
                                 QObject::connect(reply, &QNetworkReply::readyRead,
                                                  [&] { bytes += reply->readAll(); });
                                 waitFor(reply);
                                 bytes += reply->readAll();
                                 if (bytes.size() != kFileBytes) std::cerr << "plain download was short\n";
                                 reply->deleteLater();
                             }));

        // Built after the plain transfers, so that their peak is reset and does not count against
        // the store.
        const Peak clientUp(self), serviceUp(servicePid);
        storeUp = std::min(storeUp, timedMs([&] {
                               await(owner.uploadTeamFile(teamId, QStringLiteral("site-survey.bin"), path));
                           }));
        clientUpMb = std::max(clientUpMb, clientUp.extraMb());
        serviceUpMb = std::max(serviceUpMb, serviceUp.extraMb());

        const TeamSpace* team = owner.teamsState().findTeam(teamId);
        // A missing team or an empty file list gives an empty id instead of a bad access.
        const QString fileId = team && !team->files.isEmpty() ? team->files.last().id : QString();
        // A second pair of resets keeps the upload's peak out of the download's figures.
        const Peak clientDown(self), serviceDown(servicePid);
        // Declared outside the timed call so that the bytes live on for the peak reading and the
        // comparison.
        QByteArray read;
        storeDown =
            std::min(storeDown,
                     timedMs([&] { read = await(owner.teamDocuments().readTeamDocument(teamId, fileId)); }));
        // The result itself takes 50 MiB of the client's memory, so a rise of 62 counts as 12. The
        // service's figure has nothing subtracted.
        clientDownMb = std::max(clientDownMb, clientDown.extraMb() - double(kFileBytes) / (1 << 20));
        serviceDownMb = std::max(serviceDownMb, serviceDown.extraMb());
        // A mismatch ends the program before any ratio is printed, so figures appear only for
        // files that came back intact.
        if (read != payload) {
            std::cerr << "the file read back differs from the one uploaded\n";
            return 1;
        }
    }

    std::printf("50 MB upload:   store %.0f ms vs plain %.0f ms: ratio %.2f (goal <= 2)\n", storeUp, plainUp,
                storeUp / plainUp);
    std::printf("50 MB download: store %.0f ms vs plain %.0f ms: ratio %.2f (goal <= 2)\n", storeDown,
                plainDown, storeDown / plainDown);
    std::printf(
        "extra peak MB (goal <= 64): client upload %.1f, client download %.1f beyond the file read, "
        "service upload %.1f, service download %.1f\n",
        clientUpMb, clientDownMb, serviceUpMb, serviceDownMb);
    return 0;
}
