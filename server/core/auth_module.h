#pragma once

// Accounts: sign-up, e-mail verification codes, log-in sessions and beta admission.

#include <semaphore>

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

    // Makes a fresh code for the account (replacing any earlier one) and mails it.
    void issueCode(std::int64_t accountId, const std::string& email);

    ServiceContext& context_;
    RateLimiter loginsByEmail_;
    RateLimiter loginsByAddress_;
    RateLimiter signupsByAddress_;
    RateLimiter codeSendsByEmail_;
    RateLimiter verificationsByEmail_;
    // Each password hash takes tens of megabytes; a few at a time keeps a burst of log-ins
    // from exhausting memory.
    std::counting_semaphore<64> hashSlots_{4};
};

// Admits the account with this e-mail; false when no account uses it.
bool grantBeta(Store& store, const std::string& email);

}  // namespace service
