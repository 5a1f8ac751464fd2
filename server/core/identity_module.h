#pragma once

// The collaboration identity: every collaboration request names its account by e-mail and
// proves it with the personal token bound at log-in; the network profile registers the
// account's personal code.

#include "core/http_core.h"
#include "core/service_context.h"

namespace service {

class IdentityModule {
public:
    explicit IdentityModule(ServiceContext& context) : context_(context) {}

    // The verified, admitted account whose bound token the request carries; otherwise a 401.
    Caller authenticate(const httplib::Request& req);

    void registerRoutes(ApiRouter& router);

    // Binds the token derived at log-in as the account's collaboration credential. A different
    // earlier token is remembered once as the previous one, so a registration can report the
    // rotation; it never authenticates anything.
    static void bindCollaborationToken(SqlConnection& db, std::int64_t accountId, const std::string& token);

private:
    void registerNetworkProfile(const httplib::Request& req, httplib::Response& res, const Caller& caller);

    ServiceContext& context_;
};

}  // namespace service
