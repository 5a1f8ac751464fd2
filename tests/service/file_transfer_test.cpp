/*
 * Sends files through the service client in both directions and checks the exact bytes, the
 * failure sentences and what remains afterwards. The upload format is compared against a raw
 * listener that records the request; the other tests run on a live service, with a signed-in state
 * and a temporary folder prepared by the fixture. Several tests start a transfer, change the
 * session before awaiting it, and expect the result to be discarded. Where a test stops the
 * service, that step comes last, because nothing starts it again.
 */
#include <gtest/gtest.h>

#include "raw_http_server.h"
#include "service_fixture.h"
#include "support/test_helpers.h"
#include "support/state_seed.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace brelt::test;
namespace json = boost::json;

namespace {

// The byte pattern of the service's test download: byte i is i % 251.
QByteArray pattern(int size) {
    // The buffer may start uninitialised because the loop writes each byte before it is read.
    QByteArray bytes(size, Qt::Uninitialized);
    // 251 is just under 256 and does not divide a power of two, so a lost or repeated block shows
    // up as a shift. Byte 4096, for example, is 4096 - 16 * 251 = 80, while byte 0 is 0.
    for (int i = 0; i < size; ++i) bytes[i] = char(i % 251);
    return bytes;
}

class FileTransfer : public LiveService {
protected:
    void SetUp() override {
        LiveService::SetUp();
        // The service has to be running by now: signedInState creates, verifies and signs in an
        // account on it.
        state = signedInState(service);
        ASSERT_TRUE(dir.isValid());
    }
    // Members of this class are destroyed before those of the base, so the state goes away while
    // the service object still exists.
    std::unique_ptr<PellivaneState> state;
    QTemporaryDir dir;
};

TEST(FileUpload, SendsTheFieldsThenTheFileWithAFreshBoundary) {
    // The service parses a multipart body as it arrives, so the bytes are taken off the wire.
    RawHttpServer raw;
    // The same reply serves both uploads. It closes the connection, so the second upload opens a
    // new one, and the listener clears its recorded bytes for each connection.
    raw.setReply(201, R"({"file":{"id":"f1"}})");
    PellivaneState state(raw.baseUrl());
    // The session is seeded rather than signed in, since this listener has one fixed reply and
    // could not answer a sign-in.
    StateSeed::setAuthenticated(state, true);
    StateSeed::setProfile(state, "Ada", "Ada@Example.com");
    StateSeed::setIdentity(state, "QDU-ADA-ABCDEFGH", QString(64, 'e'));
    QTemporaryDir dir;
    const QByteArray content = pattern(70000);
    QFile file(dir.filePath("evidence.bin"));
    file.open(QIODevice::WriteOnly);
    file.write(content);
    // Closing flushes the buffered bytes to disk before the upload opens the file by its name.
    file.close();
    // The order matters: the expected body lists jobId, token, fieldKey. A map sorted by key would
    // put fieldKey first and fail the comparison.
    const OrderedTextMap fields = {{"jobId", "job 1"}, {"token", "tök"}, {"fieldKey", "photo"}};

    QByteArray boundaries[2];
    for (QByteArray& boundary : boundaries) {
        const json::object reply = await(state.serviceClient().uploadCollaborationFile(
            fields, file.fileName(), QString::fromUtf8("Ré\"port\r\n.pdf"), "/api/shared-job-files"));
        EXPECT_EQ(reply.at("file").at("id").as_string(), "f1");
        EXPECT_TRUE(raw.received().startsWith("POST /api/shared-job-files HTTP/1.1\r\n"));
        const QByteArray type = raw.receivedHeader("content-type");
        ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.toStdString();
        // The boundary is random, so it is read from the header and then used to build the
        // expected body. The assertion before it stops the test if there is no prefix to cut off.
        boundary = type.mid(int(qstrlen("multipart/form-data; boundary=")));
        EXPECT_TRUE(
            QRegularExpression("^pellivane-[0-9a-f]{48}$").match(QString::fromLatin1(boundary)).hasMatch());
        EXPECT_EQ(raw.receivedHeader("x-brelt-email"), "Ada@Example.com");
        EXPECT_EQ(raw.receivedHeader("x-brelt-token"), QByteArray(64, 'e'));
        EXPECT_TRUE(raw.receivedHeader("accept").isEmpty());

        // Each delimiter is "--" plus the boundary, and the last one has a further "--". In the
        // file name the quote, CR and LF each become "_", since a raw quote would end the filename
        // parameter and a line break would start a new header. Non-ASCII text travels as UTF-8. A
        // hex escape takes in all hex digits that follow it, so "k" and "_" are what end the
        // escapes here.
        const QByteArray expected =
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"jobId\"\r\n\r\njob 1\r\n" + "--" +
            boundary + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nt\xc3\xb6k\r\n" + "--" +
            boundary + "\r\nContent-Disposition: form-data; name=\"fieldKey\"\r\n\r\nphoto\r\n" + "--" +
            boundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"R\xc3\xa9_port__.pdf\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
            content + "\r\n--" + boundary + "--\r\n";
        EXPECT_EQ(raw.receivedBody(), expected);
    }
    EXPECT_NE(boundaries[0], boundaries[1]);
    EXPECT_EQ(state.serviceClient().httpClients(), 0);
}

TEST_F(FileTransfer, UploadFailuresEndInTheirSentences) {
    const QString path = brelt::test::writeFile(dir.filePath("a.txt"), "abc");
    const auto upload = [&](const QString& target) {
        return failureOf(state->serviceClient().uploadCollaborationFile({}, path, "a.txt", target));
    };
    // Error text sent by the service is shown as it stands; the next check has none, so the
    // client's own sentence is used.
    EXPECT_EQ(upload("/api/test/status?code=413&error=That%20file%20is%20too%20large."),
              QStringLiteral("That file is too large."));
    EXPECT_EQ(upload("/api/test/status?code=413"), QStringLiteral("The file could not be uploaded."));

    // A team write it is not: uploads leave the team counters alone.
    EXPECT_EQ(state->teamChangeRevision(), 0);

    // Both operations are started before either is awaited, so the sign-out overtakes an upload
    // that began while signed in. Awaiting the upload first would let it succeed.
    auto pending = state->serviceClient().uploadCollaborationFile({}, path, "a.txt", "/api/test/echo");
    auto signOut = state->account().signOut();
    EXPECT_EQ(failureOf(std::move(pending)),
              QStringLiteral("Discarded response because the active workspace changed."));
    await(std::move(signOut));
    EXPECT_EQ(upload("/api/test/echo"),
              QStringLiteral("Sign in and finish any workspace reset before connecting."));

    service.stop();
    // Without this the upload would be refused as signed out, as just above, and never reach the
    // offline case.
    StateSeed::setAuthenticated(*state, true);
    EXPECT_EQ(upload("/api/test/echo"), QStringLiteral("Brelt is offline. The file was not uploaded."));
}

TEST_F(FileTransfer, DownloadKeepsTheBytesAndRefusesAnythingButSuccess) {
    EXPECT_EQ(await(state->serviceClient().downloadCollaborationFile("/api/test/download?bytes=300000")),
              pattern(300000));
    // Unlike an upload, a failed download does not pass on the service's own error text.
    EXPECT_EQ(failureOf(state->serviceClient().downloadCollaborationFile(
                  "/api/test/status?code=404&error=Gone%20for%20good.")),
              QStringLiteral("The shared file is no longer available."));
    // A body that arrives with an error status is not handed over as file content.
    EXPECT_EQ(
        failureOf(state->serviceClient().downloadCollaborationFile("/api/test/download?bytes=10&code=500")),
        QStringLiteral("The shared file is no longer available."));

    // Signed out while the body was arriving: read whole, then dropped.
    auto pending = state->serviceClient().downloadCollaborationFile("/api/test/download?bytes=4000000");
    auto signOut = state->account().signOut();
    EXPECT_EQ(failureOf(std::move(pending)),
              QStringLiteral("Discarded response because the active workspace changed."));
    await(std::move(signOut));
    EXPECT_EQ(state->serviceClient().httpClients(), 0);
}

TEST_F(FileTransfer, DownloadToDiskAppearsOnlyWhenWholeAndWithinTheLimit) {
    const QString target = dir.filePath("copy.bin");
    // 52428800 is 50 * 1024 * 1024, exactly the limit, and is accepted; one byte more is refused
    // below, both to disk and in memory. The result is the number of bytes written.
    EXPECT_EQ(await(state->serviceClient().downloadCollaborationFileTo("/api/test/download?bytes=52428800",
                                                                       target)),
              52428800);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.size(), 52428800);
    EXPECT_EQ(written.read(1000), pattern(1000));
    written.close();
    // The good copy is removed so that the later checks for an empty folder can only be met if the
    // failed downloads leave nothing.
    QFile::remove(target);

    const QString tooLarge =
        QStringLiteral("The shared file is larger than 50 MB, so it was not downloaded.");
    EXPECT_EQ(failureOf(state->serviceClient().downloadCollaborationFileTo(
                  "/api/test/download?bytes=52428801", target)),
              tooLarge);
    EXPECT_EQ(
        failureOf(state->serviceClient().downloadCollaborationFile("/api/test/download?bytes=52428801")),
        tooLarge);
    EXPECT_EQ(
        failureOf(state->serviceClient().downloadCollaborationFileTo("/api/test/status?code=404", target)),
        QStringLiteral("The shared file is no longer available."));
    auto pending =
        state->serviceClient().downloadCollaborationFileTo("/api/test/download?bytes=4000000", target);
    // Raising the generation is enough to discard the pending download without a sign-out, so the
    // offline check below needs no new session.
    StateSeed::raiseGeneration(*state);
    EXPECT_EQ(failureOf(std::move(pending)),
              QStringLiteral("Discarded response because the active workspace changed."));
    // Nothing is left behind: neither the file nor a partial copy of it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    service.stop();
    EXPECT_EQ(failureOf(state->serviceClient().downloadCollaborationFileTo("/api/test/download", target)),
              QStringLiteral("Brelt is offline. The file could not be downloaded."));
    EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
