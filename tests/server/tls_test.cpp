/*
 * Starts the service with a throw-away certificate and key, then checks that a login over HTTPS
 * gets the API's JSON error and that a plain HTTP client on the same port does not reach the API.
 * The two PEM files must exist before startService, because the config carries just their paths.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

#include "service_fixture.h"

namespace {

// A throw-away self-signed certificate for 127.0.0.1, written as two PEM files.
bool writeSelfSignedCertificate(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
    // If either allocation gives null, ok is false, both blocks below are skipped, and the frees
    // at the end accept null.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Using the subject as issuer is what makes the certificate self-signed; name points into
        // cert, so it is not freed separately.
        X509_set_issuer_name(cert, name);
        // X509_sign returns the signature size, or 0 on failure, hence the comparison.
        ok = X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        FILE* out = std::fopen(certFile.c_str(), "w");
        ok = out && PEM_write_X509(out, cert);
        if (out) std::fclose(out);
        out = std::fopen(keyFile.c_str(), "w");
        ok = ok && out && PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
        if (out) std::fclose(out);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

}  // namespace

using Https = ServiceTest;

TEST_F(Https, ServesTheSameApiOverTls) {
    const auto certFile = dataDir().parent_path() / "cert.pem";
    const auto keyFile = dataDir().parent_path() / "key.pem";
    ASSERT_TRUE(writeSelfSignedCertificate(certFile, keyFile));
    service::ServiceConfig config;
    config.tlsCert = certFile.string();
    config.tlsKey = keyFile.string();
    startService(config);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(service_->baseUrl().rfind("https://127.0.0.1:", 0), 0u);

    httplib::SSLClient client("127.0.0.1", service_->port());
    // No authority vouches for a self-signed certificate, so the handshake would fail with
    // verification on.
    client.enable_server_certificate_verification(false);
    auto reply = client.Post("/api/auth/login", R"({"email":"a@example.com","password":"wrong password"})",
                             "application/json");
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->status, 401);
    EXPECT_EQ(reply->body, R"({"error":"That email or password is incorrect."})");

    // Plain HTTP on the TLS port gets no API reply.
    httplib::Client plain("127.0.0.1", service_->port());
    plain.set_read_timeout(2, 0);
    auto refused = plain.Get("/api/auth/me");
    EXPECT_TRUE(!refused || refused->status != 401);
}
