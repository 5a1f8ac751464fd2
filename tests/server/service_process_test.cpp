/*
 * The tests run the service as a separate program and judge it from outside, by its replies,
 * mails, exit codes and error output. Two of them drive it through ServiceProcess and send
 * requests with postJson(), which opens a fresh client for each call. The last one starts the
 * program directly with bad arguments and expects it to exit by itself.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <QProcess>

#include "support/service_process.h"

namespace {

// Returns 0 when no response came, which no HTTP status equals, so a lost connection fails a
// comparison with 200 or 403. replyBody is left unchanged in that case.
int postJson(int port, const std::string& path, const std::string& body, std::string* replyBody = nullptr) {
    httplib::Client client("127.0.0.1", port);
    auto result = client.Post(path, body, "application/json");
    if (!result) return 0;
    if (replyBody) *replyBody = result->body;
    return result->status;
}

}  // namespace

TEST(ServiceProgram, StartsOnAFreePortServesAccountsAndStopsCleanly) {
    brelt::test::ServiceProcess first;
    // Both run at the same time, which shows that they neither share a port nor see each other's
    // mails.
    brelt::test::ServiceProcess second;
    ASSERT_TRUE(first.start()) << first.errorString().toStdString();
    ASSERT_TRUE(second.start()) << second.errorString().toStdString();
    EXPECT_NE(first.port(), second.port());
    EXPECT_EQ(first.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(first.port()));

    ASSERT_EQ(postJson(first.port(), "/api/auth/signup",
                       R"({"name":"Ana Lopez","email":"Ana@Example.com","password":"correct horse"})"),
              200);
    const auto mails = first.mails(QStringLiteral(" ana@example.com"));
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.first().value(QStringLiteral("subject")).toString(),
              QStringLiteral("Your Brelt verification code"));
    const QString code = first.latestCode(QStringLiteral("ana@example.com"));
    ASSERT_EQ(code.size(), 6);
    EXPECT_TRUE(second.mails().isEmpty());
    EXPECT_EQ(postJson(first.port(), "/api/auth/verify-email",
                       R"({"email":"ana@example.com","code":")" + code.toStdString() + R"("})"),
              200);

    EXPECT_EQ(first.stop(), 0);
    EXPECT_FALSE(first.isRunning());
}

TEST(ServiceProgram, GrantBetaAdmitsAnAccountWaitingInManualMode) {
    brelt::test::ServiceProcess::Options options;
    options.manualBeta = true;
    brelt::test::ServiceProcess service(options);
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    const std::string login = R"({"email":"bo@example.com","password":"correct horse"})";

    postJson(service.port(), "/api/auth/signup",
             R"({"name":"Bo Chen","email":"bo@example.com","password":"correct horse"})");
    std::string verified;
    postJson(service.port(), "/api/auth/verify-email",
             R"({"email":"bo@example.com","code":")" + service.latestCode("bo@example.com").toStdString() +
                 R"("})",
             &verified);
    EXPECT_NE(verified.find("beta access has been approved"), std::string::npos) << verified;
    // The same log-in text is sent before and after the grant, so the change from 403 to 200 comes
    // from the grant and not from the password.
    EXPECT_EQ(postJson(service.port(), "/api/auth/login", login), 403);

    // An address without an account must be reported as a failure.
    EXPECT_FALSE(service.grantBeta(QStringLiteral("nobody@example.com")));
    // Granted from a second process while the service runs on the same database.
    EXPECT_TRUE(service.grantBeta(QStringLiteral("bo@example.com")));
    std::string reply;
    EXPECT_EQ(postJson(service.port(), "/api/auth/login", login, &reply), 200);
    EXPECT_NE(reply.find("\"betaAccess\":true"), std::string::npos) << reply;
}

TEST(ServiceProgram, RefusesUnusableArgumentsWithASentence) {
    for (const QStringList& arguments :
         {QStringList{"--listen", "localhost"}, QStringList{"--beta", "sometimes"},
          QStringList{"--tls-cert", "/nonexistent.pem", "--listen", "127.0.0.1:0"},
          QStringList{"--write-waiters", "60"}, QStringList{"--large-body-wait", "0"}}) {
        QProcess process;
        process.start(brelt::test::ServiceProcess::programPath(), arguments);
        // A program that accepted the arguments would keep serving, so this wait would run out and
        // fail the test.
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_NE(process.exitCode(), 0) << arguments.join(' ').toStdString();
        // The message must end in a full stop; trimming first removes the line break after it.
        EXPECT_TRUE(process.readAllStandardError().trimmed().endsWith('.'))
            << arguments.join(' ').toStdString();
    }
}
