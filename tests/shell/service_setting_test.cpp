// Where the app finds its online service: the command line, the environment, or the
// default address, and only the service whose certificate it was given.

#include <gtest/gtest.h>

#include "support/view_test.h"

#include <QProcess>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include "service/service_http.h"
#include "shell/app_entry.h"
#include "shell/pellivane_app_model.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/service_process.h"

using brelt::test::await;

namespace {

// The whole sentence is compared, so a change of wording in the app must be made here too.
const QString kUnreachable =
    QStringLiteral("Brelt could not reach the account service. Check your connection and try again.");
// Also the answer to text that is no address at all, as a row of the table below shows.
const QString kHttpsOnly = QStringLiteral(
    "Brelt connects to its service only over https; plain http is allowed only on this computer.");

// Starts from an empty environment, so the rows that use it do not depend on the variables of the
// process running the tests.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> values) {
    QProcessEnvironment env;
    for (const auto& [name, value] : values) env.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return env;
}

TEST(ServiceSetting, CommandLineThenEnvironmentThenTheDefault) {
    // The command line wins over the environment, and the two settings are looked up separately,
    // so the address may come from one and the certificate from the other. All trailing slashes
    // are removed, as in the row that ends in two. An unknown option such as --other is passed
    // over. Plain http is accepted for localhost and refused for another host.
    const struct {
        const char* name;
        QStringList arguments;
        QProcessEnvironment env;
        QString baseUrl, certificate, problem;
    } cases[] = {
        {"nothing set", {}, {}, "http://127.0.0.1:8787", "", ""},
        {"environment",
         {},
         environment({{"BRELT_SERVICE_URL", "https://svc.example.com/"}}),
         "https://svc.example.com",
         "",
         ""},
        {"command line wins",
         {"--service-url", "http://localhost:9000", "--other"},
         environment({{"BRELT_SERVICE_URL", "https://svc.example.com"}}),
         "http://localhost:9000",
         "",
         ""},
        {"name=value forms",
         {"--service-url=https://127.0.0.1:7000//", "--service-certificate=/tmp/c.pem"},
         {},
         "https://127.0.0.1:7000",
         "/tmp/c.pem",
         ""},
        {"certificate from the environment",
         {"--service-url", "https://[::1]:443"},
         environment({{"BRELT_SERVICE_CERTIFICATE", "/etc/c.pem"}}),
         "https://[::1]:443",
         "/etc/c.pem",
         ""},
        {"plain http elsewhere",
         {"--service-url", "http://svc.example.com"},
         {},
         "http://svc.example.com",
         "",
         kHttpsOnly},
        {"no address at all", {"--service-url", "not a url"}, {}, "not a url", "", kHttpsOnly},
        {"a value is missing",
         {"--service-url"},
         {},
         "",
         "",
         "Give --service-url a value, for example --service-url https://service.example.com."},
        {"the next option is no value",
         {"--service-certificate", "--service-url", "https://a.example"},
         {},
         "",
         "",
         "Give --service-certificate a value, for example --service-certificate service-cert.pem."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ServiceSetting setting = serviceSettingFrom(c.arguments, c.env);
        EXPECT_EQ(setting.problem, c.problem);
        // For an option without its value only the message is compared. A refused address is still
        // compared in full, because the setting keeps it as it was given.
        if (c.problem.startsWith(QLatin1String("Give"))) continue;
        EXPECT_EQ(setting.baseUrl, c.baseUrl);
        EXPECT_EQ(setting.certificatePath, c.certificate);
    }
}

// Runs `body` with the service variables of the process environment set as given.
class ServiceEnvironment {
public:
    // Holds the two service variables at the given values for as long as the object lives. A null
    // pointer removes the variable, so the app finds it unset and not merely empty.
    ServiceEnvironment(const char* url, const char* certificate) {
        for (const char* name : {"BRELT_SERVICE_URL", "BRELT_SERVICE_CERTIFICATE"}) {
            // Both variables are saved before either is changed. Presence is kept apart from the
            // value, because qgetenv gives an empty array for an unset variable as well as for an
            // empty one.
            saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        }
        set("BRELT_SERVICE_URL", url);
        set("BRELT_SERVICE_CERTIFICATE", certificate);
    }
    ~ServiceEnvironment() {
        // A variable that was absent before is removed again instead of being left behind as
        // empty.
        for (const auto& [name, value, present] : saved_) set(name, present ? value.constData() : nullptr);
    }

private:
    static void set(const char* name, const char* value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // Name, value and whether it was set. The names are string literals, so keeping bare pointers
    // to them is enough.
    QList<std::tuple<const char*, QByteArray, bool>> saved_;
};

// Gives null when there is no root or the root has no app model, so one check covers the whole
// chain.
PellivaneState* stateOf(QQuickItem* root) {
    auto* model = root ? root->property("app").value<PellivaneAppModel*>() : nullptr;
    return model ? model->state() : nullptr;
}

// The one test that uses the default address as it is: it fails when a service listens on
// 127.0.0.1:8787 (a run of scripts/run, for example), since then the sign-in reaches it.
TEST(AppEntry, WithoutASettingTheAppUsesTheDefaultAddress) {
    // Removes variables that the surrounding shell may have set, since they would replace the
    // default address.
    ServiceEnvironment none(nullptr, nullptr);
    brelt::test::QmlHarness qml;
    QString error;
    QQuickItem* root = brelt_create_root(&qml.engine(), {}, &error);
    ASSERT_NE(root, nullptr) << error.toStdString();
    // Declared after the harness and so run before its destructor: the root goes while its engine
    // still exists. It also covers the early return of a failed ASSERT.
    const auto cleanup = qScopeGuard([&] { delete root; });
    PellivaneState* state = stateOf(root);
    ASSERT_NE(state, nullptr);
    auto* model = root->property("app").value<PellivaneAppModel*>();
    // Lets the start-up load finish first, so the sign-in below does not run alongside it.
    BRELT_WAIT_UNTIL_FOR((model->screen()) == (QStringLiteral("auth")), 10000);
    EXPECT_EQ(state->serviceBaseUrl(), QStringLiteral("http://127.0.0.1:8787"));
    // An empty optional would mean a successful sign-in. With nothing listening, the request fails
    // at the connection and the sentence says so.
    EXPECT_EQ(
        await(state->account().signIn(QStringLiteral("ada@example.com"), QStringLiteral("long enough"))),
        kUnreachable)
        << "Is a service listening on 127.0.0.1:8787?";
}

TEST(AppEntry, ASettingThatCannotBeUsedStopsTheStart) {
    ServiceEnvironment none(nullptr, nullptr);
    brelt::test::QmlHarness qml;
    QString error;
    // A refused setting gives no root, only the problem text, so there is nothing to delete.
    EXPECT_EQ(brelt_create_root(&qml.engine(), {"--service-url", "http://svc.example.com"}, &error), nullptr);
    EXPECT_EQ(error, kHttpsOnly);
    QTemporaryDir dir;
    const QString notACertificate = dir.filePath("cert.pem");
    QFile file(notACertificate);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists and can be opened, so it is its content that makes the certificate unusable.
    file.write("not a certificate");
    // Closed so that the text is in the file before the app reads it.
    file.close();
    // The address uses https and passes its own check, which leaves the certificate as the reason
    // for the refusal. Nothing needs to listen on that port.
    EXPECT_EQ(brelt_create_root(
                  &qml.engine(),
                  {"--service-url", "https://127.0.0.1:1", "--service-certificate", notACertificate}, &error),
              nullptr);
    EXPECT_EQ(error, QStringLiteral("The service certificate %1 could not be read.").arg(notACertificate));
}

// What scripts/run does: its own service over https with a certificate made for it, and the
// app told to trust that certificate only for the address given.
TEST(AppEntry, TheAppTalksToTheServiceItWasGivenAndTrustsItsCertificate) {
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem");
    const QString key = dir.filePath("key.pem");
    QProcess openssl;
    // Makes a self-signed certificate that lasts one day, with its key left unencrypted so that
    // the service can load it without a passphrase. The IP entry in subjectAltName names the
    // address the app will connect to, so that the host check can match it.
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                              "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    // A machine without openssl on its path stops here too, as waitForFinished returns false when
    // the process did not start.
    ASSERT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0)
        << openssl.readAllStandardError().toStdString();

    brelt::test::ServiceProcess::Options options;
    // The service needs both files, while the app is later given only the certificate and not the
    // key.
    options.extraArguments = {"--tls-cert", cert, "--tls-key", key};
    brelt::test::ServiceProcess service(options);
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    // The test fixes no port, so the address is read from the service once it is running.
    ASSERT_TRUE(service.baseUrl().startsWith("https://127.0.0.1:"));

    // The default configuration is shared by the whole process, so a change made during a start
    // would reach later tests. The guard sits outside both blocks and therefore runs after both
    // roots are gone.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(original); });
    {
        // Without the certificate nothing goes through.
        ServiceEnvironment env(service.baseUrl().toUtf8().constData(), nullptr);
        // This block comes before the one with the certificate, so trust given there cannot help
        // it.
        brelt::test::QmlHarness qml;
        QString error;
        QQuickItem* root = brelt_create_root(&qml.engine(), {}, &error);
        ASSERT_NE(root, nullptr) << error.toStdString();
        const auto cleanup = qScopeGuard([&] { delete root; });
        EXPECT_EQ(stateOf(root)->serviceBaseUrl(), service.baseUrl());
        // The start succeeds, as an https address alone is a valid setting. It is the request that
        // fails, and the user gets the general sentence without details of the certificate.
        EXPECT_EQ(await(stateOf(root)->account().createAccount("ada@example.com", "Ada", "long enough")),
                  QStringLiteral("We could not create your account. Please try again."));
    }
    {
        // The environment gives the address, the command line the certificate.
        ServiceEnvironment env(service.baseUrl().toUtf8().constData(), nullptr);
        brelt::test::QmlHarness qml;
        QString error;
        QQuickItem* root = brelt_create_root(&qml.engine(), {"--service-certificate", cert}, &error);
        ASSERT_NE(root, nullptr) << error.toStdString();
        const auto cleanup = qScopeGuard([&] { delete root; });
        const QString created =
            await(stateOf(root)->account().createAccount("ada@example.com", "Ada", "long enough"));
        EXPECT_TRUE(created.startsWith("Account created")) << created.toStdString();
        // The service itself holds a six-character code for this address, which shows that the
        // request arrived there and that the sentence was not made up by the app alone.
        EXPECT_EQ(service.latestCode("ada@example.com").size(), 6);
    }
}

}  // namespace
