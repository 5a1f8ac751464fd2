/*
 * Runs the service over HTTPS with a certificate made on the spot, and checks that the client
 * refuses it until it is trusted. The certificate files must exist before the service starts, as
 * their paths are passed on its command line. The refusal is tested first, because trust is then
 * added to Qt's default TLS configuration, which the whole process shares and which is put back at
 * the end.
 */
#include <gtest/gtest.h>

#include "service_fixture.h"
#include "support/state_seed.h"

#include <QFile>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

using namespace brelt::test;

namespace {

// A self-signed certificate for the address 127.0.0.1, written as two PEM files.
bool writeCertificate(const QString& certPath, const QString& keyPath) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    // From here `ok` carries any failure forward: later steps are skipped, while the frees at the
    // end still run and accept null.
    bool ok = key && cert;
    if (ok) {
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name and the certificate is signed with its own key,
        // which makes it self-signed.
        X509_set_issuer_name(cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        // A client that connects to an IP address looks for it among the alternative names, so the
        // common name alone is not enough.
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        // The extension goes in before signing because the signature covers it. X509_add_ext
        // stores a copy, so `san` is still freed here.
        ok = san && X509_add_ext(cert, san, -1) && X509_sign(cert, key, EVP_sha256()) > 0;
        X509_EXTENSION_free(san);
    }
    // If the certificate cannot be written, `ok` is false and the key file is not opened at all.
    // The key is written without encryption.
    for (const auto& [path, isCert] : {std::pair{certPath, true}, std::pair{keyPath, false}}) {
        FILE* out = ok ? std::fopen(QFile::encodeName(path).constData(), "w") : nullptr;
        ok = out && (isCert ? PEM_write_X509(out, cert)
                            : PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr));
        if (out) std::fclose(out);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

TEST(Https, WorksWithATrustedCertificateAndRefusesAnUntrustedOne) {
    QTemporaryDir dir;
    const QString certPath = dir.filePath("cert.pem");
    const QString keyPath = dir.filePath("key.pem");
    ASSERT_TRUE(writeCertificate(certPath, keyPath));
    ServiceProcess::Options options;
    options.extraArguments = {"--tls-cert", certPath, "--tls-key", keyPath};
    ServiceProcess service(options);
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    ASSERT_TRUE(service.baseUrl().startsWith("https://127.0.0.1:"));

    {
        // Nobody vouches for the certificate: no request goes through.
        PellivaneState state(service.baseUrl());
        StateSeed::setAuthenticated(state, true);
        EXPECT_EQ(failureOf(state.serviceClient().collaborationRequest("/api/test/empty")),
                  QStringLiteral("Brelt could not make a secure connection to its service."));
        // Sign-in reports the same broken connection with its own general sentence.
        EXPECT_EQ(await(state.account().signIn("a@example.com", kPassword)),
                  QStringLiteral("We could not sign you in. Please try again."));
    }

    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificates(QSslCertificate::fromPath(certPath));
    QSslConfiguration::setDefaultConfiguration(trusting);
    // The guard runs after the block below has destroyed its state, and also on an early return,
    // so other tests in this process do not inherit the trust.
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(original); });
    {
        auto state = signedInState(service, QStringLiteral("secure@example.com"));
        EXPECT_TRUE(state->authenticated());
        EXPECT_TRUE(await(state->serviceClient().collaborationRequest("/api/test/empty")).empty());
    }
}

}  // namespace
