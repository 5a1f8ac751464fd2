/*
 * Drives a ServiceConnection against small local servers that send scripted bytes, and checks both
 * the exact bytes it sends and the sentence a user sees when a request fails. A test sets the
 * server's reply or mode first, then starts a request through await, for a reply it expects, or
 * failureOf, for the error text. Collaboration, upload, download and account requests have their
 * own wording for a failure, so several tests send the same fault through all four. Tests share
 * only the constant identity and the helpers, and many end by checking that no client is left
 * open.
 */
#include <gtest/gtest.h>

#include "service/http_error.h"
#include "service/multipart_body.h"
#include "service/service_connection.h"
#include "support/coro.h"
#include "support/test_helpers.h"
#include "raw_http_server.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace std::chrono_literals;
using brelt::test::RawHttpServer;

namespace {

// The mixed case matters: the upload test expects the email header to carry these letters
// unchanged, so lowercasing on the way out would fail there.
const ServiceIdentity kIdentity{QStringLiteral("Ada@Example.COM"), QStringLiteral("tok")};

using brelt::test::failureOf;

// Call this before the request it should affect. It writes through the reference that timeouts()
// returns, giving all four entries the same pair of 300 ms limits, so a silent server is given up
// on quickly.
void shortenTimeouts(ServiceConnection& connection) {
    const ServiceTimeouts fast{300ms, 300ms};
    connection.timeouts() = {fast, fast, fast, fast};
}

using brelt::test::writeFile;

TEST(ServiceAddress, PlainHttpOnlyForThisComputer) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8787/api/inbox", true},
        {"http://127.8.9.1/api/inbox", true},
        {"http://localhost:99/api/inbox", true},
        {"http://[::1]:99/api/inbox", true},
        {"https://service.example/api/inbox", true},
        {"http://service.example/api/inbox", false},
        {"http://10.0.0.2/api/inbox", false},
        {"ftp://127.0.0.1/api/inbox", false},
        {"/api/inbox", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serviceAddressProblem(QUrl(QString::fromUtf8(c.url))).isEmpty(), c.allowed) << c.url;
}

TEST(ServiceAddress, RemotePlainHttpFailsBeforeAnyConnection) {
    ServiceConnection connection(QStringLiteral("http://service.example/"));
    // The trailing slash is dropped, so adding a path that starts with a slash does not give two
    // in a row.
    EXPECT_EQ(connection.baseUrl(), QStringLiteral("http://service.example"));
    const QString expected = QStringLiteral(
        "Brelt connects to its service only over https; plain http is allowed only on this computer.");
    // The address is checked when a request is made, not in the constructor, which accepts this
    // one. The account request below must give the same sentence.
    EXPECT_EQ(failureOf(connection.sendCollaboration("GET", "/api/inbox", std::nullopt, kIdentity)),
              expected);
    EXPECT_EQ(failureOf(connection.sendAccount("GET", "/api/auth/me", std::nullopt, {})), expected);
    EXPECT_EQ(connection.openClientCount(), 0);
}

TEST(MultipartFileBody, LaysOutFieldsThenTheStreamedFileThenTheClosing) {
    QTemporaryDir dir;
    const QByteArray content("\x00\x01 binary\r\n--not-a-boundary", 30);
    const QString path = writeFile(dir.filePath("evidence.bin"), content);
    // Field order is part of the expected bytes. The quote, the carriage return and the line feed
    // in the file name each become an underscore, since any of them could end the quoted name or
    // the header line early; the accented letter stays as UTF-8.
    MultipartFileBody body("pellivane-abc", {{"jobId", "job-1"}, {"token", "t é"}, {"fieldKey", "photo"}},
                           path, QString::fromUtf8("Ré\"po\rrt\n.pdf"));
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    const QByteArray expected =
        "--pellivane-abc\r\nContent-Disposition: form-data; name=\"jobId\"\r\n\r\njob-1\r\n"
        "--pellivane-abc\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nt \xc3\xa9\r\n"
        "--pellivane-abc\r\nContent-Disposition: form-data; name=\"fieldKey\"\r\n\r\nphoto\r\n"
        "--pellivane-abc\r\nContent-Disposition: form-data; name=\"file\"; "
        "filename=\"R\xc3\xa9_po_rt_.pdf\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
        content + "\r\n--pellivane-abc--\r\n";
    // The size is asked for before anything is read, so it must be worked out from the text parts
    // and the file length, not counted during reading.
    EXPECT_EQ(body.size(), expected.size());
    // Read in small pieces, as the network layer does, and again after a rewind.
    QByteArray read;
    while (!body.atEnd()) read += body.read(7);
    EXPECT_EQ(read, expected);
    // A rewind must reset the place in the streamed file as well as in the text around it, or the
    // second read would lack the file's bytes.
    ASSERT_TRUE(body.seek(0));
    EXPECT_EQ(body.readAll(), expected);
    EXPECT_EQ(body.contentType(), QByteArray("multipart/form-data; boundary=pellivane-abc"));
}

TEST(ServiceTransport, UploadSendsTheExactMultipartBytesAndIdentityHeaders) {
    RawHttpServer server;
    server.setReply(201, R"({"file":{"id":"f1"}})");
    ServiceConnection connection(server.baseUrl());
    QTemporaryDir dir;
    // An empty file still needs its own part: the blank line after the part headers is followed
    // directly by the line break that opens the closing boundary.
    const QString path = writeFile(dir.filePath("empty.txt"), {});
    // That makes 10 + 48 = 58 characters, within the 70 that multipart allows for a boundary.
    const QByteArray boundary = "pellivane-" + QByteArray(48, 'a');

    // The 201 status counts as success just as 200 does, and the parsed JSON object comes back.
    const boost::json::object reply = brelt::test::await(connection.sendUpload(
        {{"workspaceId", "w 1"}}, path, "notes.txt", "/api/team-files", boundary, kIdentity));
    EXPECT_EQ(reply.at("file").at("id").as_string(), "f1");

    EXPECT_TRUE(server.received().startsWith("POST /api/team-files HTTP/1.1\r\n"));
    EXPECT_EQ(server.receivedHeader("content-type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(server.receivedHeader("x-brelt-email"), QByteArray("Ada@Example.COM"));
    EXPECT_EQ(server.receivedHeader("x-brelt-token"), QByteArray("tok"));
    // Uploads send no Accept header, unlike the JSON request tested further down.
    EXPECT_TRUE(server.receivedHeader("accept").isEmpty());
    EXPECT_EQ(server.receivedBody(),
              "--" + boundary + "\r\nContent-Disposition: form-data; name=\"workspaceId\"\r\n\r\nw 1\r\n" +
                  "--" + boundary +
                  "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"notes.txt\"\r\n"
                  "Content-Type: application/octet-stream\r\n\r\n\r\n--" +
                  boundary + "--\r\n");
    EXPECT_EQ(connection.openClientCount(), 0);
}

TEST(ServiceTransport, UploadOfAMissingFileFailsWithoutConnecting) {
    RawHttpServer server;
    ServiceConnection connection(server.baseUrl());
    // The server is listening, so the zero connections below show that the file is opened before
    // the network is used.
    EXPECT_EQ(failureOf(connection.sendUpload({}, "/no/such/file", "x", "/api/team-files", "pellivane-x",
                                              kIdentity)),
              QStringLiteral("The file could not be read, so it was not uploaded."));
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(connection.openClientCount(), 0);
}

TEST(ServiceTransport, JsonRequestCarriesHeadersAndBody) {
    RawHttpServer server;
    server.setReply(200, R"({"ok":true})");
    ServiceConnection connection(server.baseUrl());
    boost::json::object body{{"name", "Ünit 7"}};
    // The %20 in the query must arrive as written, neither decoded to a space nor escaped again to
    // %2520.
    const boost::json::object reply = brelt::test::await(connection.sendCollaboration(
        "PATCH", "/api/team-members?workspaceId=a%20b", boost::json::value(body), kIdentity));
    EXPECT_TRUE(reply.at("ok").as_bool());
    EXPECT_TRUE(server.received().startsWith("PATCH /api/team-members?workspaceId=a%20b HTTP/1.1\r\n"));
    EXPECT_EQ(server.receivedHeader("accept"), "application/json");
    EXPECT_EQ(server.receivedHeader("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(server.receivedBody(), QByteArray("{\"name\":\"\xc3\x9cnit 7\"}"));
}

TEST(ServiceTransport, RepliesNoServiceShouldSendStillEndInSentences) {
    RawHttpServer server;
    // This server exists only to count connections: following the redirect would raise its count
    // to 1.
    RawHttpServer elsewhere;
    ServiceConnection connection(server.baseUrl());
    // Broken UTF-8 fails as a decoding error, before the status is looked at.
    server.setReply(200, "{\"a\":\"\xff\"}");
    EXPECT_EQ(failureOf(connection.sendCollaboration("GET", "/api/inbox", std::nullopt, kIdentity)),
              QStringLiteral("The Brelt service sent a reply that is not valid UTF-8 text."));
    // A redirect is not followed: the identity headers stay with the configured service.
    server.setReply("HTTP/1.1 302 Found\r\nLocation: " + elsewhere.baseUrl().toUtf8() +
                    "/api/inbox\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(failureOf(connection.sendCollaboration("GET", "/api/inbox", std::nullopt, kIdentity)),
              QStringLiteral("Brelt could not connect."));
    EXPECT_EQ(elsewhere.connections(), 0);
}

TEST(ServiceTransport, AReplyPastTheReadLimitEndsInASentenceNotInMemory) {
    const QString sentence =
        QStringLiteral("The Brelt service sent a reply larger than 64 MB, which Brelt does not read.");
    RawHttpServer server;
    ServiceConnection connection(server.baseUrl());
    // Announced: refused from the headers, before the body is read.
    server.setReply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(kMaxServiceReplyBytes + 1) + "\r\nConnection: close\r\n\r\n[");
    // Only one byte of body is sent, so the refusal can come only from the announced length, which
    // is one byte over the limit.
    EXPECT_EQ(failureOf(connection.sendCollaboration("GET", "/api/inbox", std::nullopt, kIdentity)),
              sentence);
    // Unannounced: a body that runs on until the connection closes is stopped as it passes the limit.
    server.setReply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" +
                    QByteArray(kMaxServiceReplyBytes + 4096, ' '));
    EXPECT_EQ(failureOf(connection.sendCollaboration("GET", "/api/inbox", std::nullopt, kIdentity)),
              sentence);
    // Just under the limit is still read.
    server.setReply(200, QByteArray("{") + QByteArray(1024 * 1024, ' ') + "}");
    // The body is an empty object padded with 1,048,576 spaces, which JSON permits, 1,048,578
    // bytes in all. An empty text from failureOf means that the request succeeded.
    EXPECT_EQ(failureOf(connection.sendCollaboration("GET", "/api/inbox", std::nullopt, kIdentity)),
              QString());
}

TEST(ServiceTransport, SilenceEndsInEachTransportsTimeoutSentence) {
    RawHttpServer server;
    server.setMode(RawHttpServer::Mode::Silent);
    ServiceConnection connection(server.baseUrl());
    shortenTimeouts(connection);
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.txt"), "abc");
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(connection.sendCollaboration("GET", "/api/inbox", std::nullopt, kIdentity)),
              QStringLiteral("Brelt took too long to respond. Please try again."));
    // Only the first request is timed. The bound is ten times the 300 ms limit, which leaves room
    // for a slow machine yet still shows that the shortened limits are in use.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(
        failureOf(connection.sendUpload({}, path, "a.txt", "/api/team-files", "pellivane-b", kIdentity)),
        QStringLiteral("The upload took too long. Please try again."));
    EXPECT_EQ(failureOf(connection.download("/api/team-files/f/content", kIdentity, sink)),
              QStringLiteral("The Brelt service took too long to respond."));
    EXPECT_EQ(failureOf(connection.sendAccount("GET", "/api/auth/me", std::nullopt, "s")),
              QStringLiteral("The Brelt service took too long to respond."));
    EXPECT_EQ(connection.openClientCount(), 0);
}

TEST(ServiceTransport, ABodyThatStallsAfterTheStatusIsNotCutByTheTimeoutsButByAbortAll) {
    RawHttpServer server;
    server.setMode(RawHttpServer::Mode::HeadersThenSilent);
    ServiceConnection connection(server.baseUrl());
    shortenTimeouts(connection);
    // The value -1 can't be a real count, so it would show that the timer never fired before the
    // request ended.
    int countWhileOpen = -1;
    // At 1200 ms both 300 ms limits are long past. The request must still be open then, giving a
    // count of 1; abortAll ends it, and the waiting call reports being offline. Without that call
    // nothing here would end the wait.
    QTimer::singleShot(1200, &connection, [&] {
        countWhileOpen = connection.openClientCount();
        connection.abortAll();
    });
    EXPECT_EQ(failureOf(connection.sendCollaboration("GET", "/api/inbox", std::nullopt, kIdentity)),
              QStringLiteral("Brelt is offline. Check your internet connection and try again."));
    EXPECT_EQ(countWhileOpen, 1);
    EXPECT_EQ(connection.openClientCount(), 0);
}

TEST(ServiceTransport, NoListenerMeansOffline) {
    QString base;
    {
        // The server is started only to obtain a port and is destroyed at the end of this block,
        // so the saved address should have no listener.
        RawHttpServer gone;
        base = gone.baseUrl();
    }
    ServiceConnection connection(base);
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.txt"), "abc");
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    EXPECT_EQ(failureOf(connection.sendCollaboration("GET", "/api/inbox", std::nullopt, kIdentity)),
              QStringLiteral("Brelt is offline. Check your internet connection and try again."));
    EXPECT_EQ(
        failureOf(connection.sendUpload({}, path, "a.txt", "/api/team-files", "pellivane-c", kIdentity)),
        QStringLiteral("Brelt is offline. The file was not uploaded."));
    EXPECT_EQ(failureOf(connection.download("/api/team-files/f/content", kIdentity, sink)),
              QStringLiteral("Brelt is offline. The file could not be downloaded."));
    // Here the connection is accepted but closed with no reply, which must read as offline too,
    // not as an invalid response.
    RawHttpServer closing;
    closing.setMode(RawHttpServer::Mode::CloseAtOnce);
    ServiceConnection closed(closing.baseUrl());
    EXPECT_EQ(failureOf(closed.sendCollaboration("GET", "/api/inbox", std::nullopt, kIdentity)),
              QStringLiteral("Brelt is offline. Check your internet connection and try again."));
}

TEST(ServiceTransport, DownloadStopsAtTheSizeLimit) {
    const QString tooLarge =
        QStringLiteral("The shared file is larger than 50 MB, so it was not downloaded.");
    RawHttpServer server;
    ServiceConnection connection(server.baseUrl());

    // Announced over the limit: refused before any byte is kept.
    server.setReply("HTTP/1.1 200 OK\r\nContent-Length: 52428801\r\n\r\nabc");
    QBuffer announced;
    announced.open(QIODevice::WriteOnly);
    EXPECT_EQ(failureOf(connection.download("/api/f", kIdentity, announced)), tooLarge);
    EXPECT_EQ(announced.size(), 0);

    // No length given: counted as it arrives.
    server.setReply("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(5000, 'x'));
    QBuffer streamed;
    streamed.open(QIODevice::WriteOnly);
    // The last argument lowers the limit to 1000 for this call, while the sentence still speaks of
    // 50 MB. Bytes that arrived within the limit may already be in the buffer.
    EXPECT_EQ(failureOf(connection.download("/api/f", kIdentity, streamed, 1000)), tooLarge);
    EXPECT_LE(streamed.size(), 1000);

    // At the limit exactly: accepted whole.
    server.setReply("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(1000, 'y'));
    QBuffer exact;
    exact.open(QIODevice::WriteOnly);
    // The task returns the number of bytes written. Exactly 1000 passes, so only a count above the
    // limit is refused.
    EXPECT_EQ(brelt::test::await(connection.download("/api/f", kIdentity, exact, 1000)), 1000);
    EXPECT_EQ(exact.data(), QByteArray(1000, 'y'));
    EXPECT_EQ(connection.openClientCount(), 0);
}

}  // namespace

namespace {

// A listener that is no HTTP service at all (another program on the port) gives an
// unreadable reply, never "offline".
TEST(ServiceTransport, AReplyThatIsNotHttpIsAnUnreadableReply) {
    // The binary entry gives its length, 12, because it starts with a zero byte and would
    // otherwise be taken as empty.
    const QByteArray replies[] = {
        "SSH-2.0-OpenSSH_9.6\r\n",
        "garbage\r\n\r\n",
        QByteArray("\x00\x01\x02\x03\xff binary", 12),
        "HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n",
        "<html><body>hello</body></html>\n",
        "HTTP/9 200\r\n\r\n",
    };
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.txt"), "abc");
    for (const QByteArray& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        // Each reply gets a new server and connection, so no case depends on the one before it;
        // the trace names the reply that failed.
        RawHttpServer server;
        server.setReply(reply);
        ServiceConnection connection(server.baseUrl());
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        // Collaboration and upload requests share one sentence here, while download and account
        // requests share another.
        EXPECT_EQ(failureOf(connection.sendCollaboration("GET", "/api/inbox", std::nullopt, kIdentity)),
                  QStringLiteral(
                      "Brelt received an invalid server response. Your local data is safe; please retry."));
        EXPECT_EQ(
            failureOf(connection.sendUpload({}, path, "a.txt", "/api/team-files", "pellivane-d", kIdentity)),
            QStringLiteral(
                "Brelt received an invalid server response. Your local data is safe; please retry."));
        EXPECT_EQ(failureOf(connection.download("/api/team-files/f/content", kIdentity, sink)),
                  QStringLiteral("The Brelt service sent a reply that could not be read."));
        EXPECT_EQ(failureOf(connection.sendAccount("GET", "/api/auth/me", std::nullopt, "s")),
                  QStringLiteral("The Brelt service sent a reply that could not be read."));
    }
}

}  // namespace
