#pragma once

// Accounts: sign-up attempts, e-mail verification codes, log-in sessions and beta admission.

#include "core/hash_pool.h"
#include "core/http_core.h"
#include "core/service_context.h"

namespace service {

class AuthModule {
public:
    explicit AuthModule(ServiceContext& context);
    void registerRoutes(ApiRouter& router);

private:
    void signup(const httplib::Request& req, httplib::Response& res);
    void verifyEmail(const httplib::Request& req, httplib::Response& res);
    void resendCode(const httplib::Request& req, httplib::Response& res);
    void login(const httplib::Request& req, httplib::Response& res);
    void logout(const httplib::Request& req, httplib::Response& res);
    void me(const httplib::Request& req, httplib::Response& res);

    // Makes a fresh code for the sign-up attempt (replacing any earlier one), writes its mail
    // and extends the attempt to the code's lifetime; inside the caller's transaction, so a
    // mail that cannot be written leaves no code and no attempt behind. Throws ApiError 500.
    void issueCode(SqlConnection& db, std::int64_t accountId, const std::string& attempt,
                   const std::string& email, std::int64_t now);

    ServiceContext& context_;
    HashPool hashes_;
    RateLimiter loginsByAddress_;
    RateLimiter failuresByAddress_;
    RateLimiter failuresByAccount_;
    RateLimiter failuresByAccountAddress_;
    // Addresses that signed in to an account before (account and address together).
    RateLimiter trustedAddresses_;
    RateLimiter signupsByAddress_;
    RateLimiter codeSendsByEmail_;
    RateLimiter verificationsByEmail_;
};

// Admits the account with this e-mail; false when no account uses it.
bool grantBeta(Store& store, const std::string& email);

}  // namespace service
