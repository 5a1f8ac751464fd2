#pragma once

// Jobs handed from one contact to the other: the sender offers a job to a connected contact,
// the recipient answers the offer and pushes their work on it, the sender reviews what the
// recipient submitted, and either of them adds evidence files. Each reads the shared jobs of
// their own account, with the other person named as the counterparty.

#include <memory>

#include "core/http_core.h"
#include "core/http_server.h"
#include "core/service_context.h"
#include "core/streamed_upload.h"

namespace service {

class SharedJobModule {
public:
    // The largest evidence file, in bytes ("50 MB" in its sentence).
    static constexpr std::int64_t kMaxEvidenceBytes = 52428800;

    SharedJobModule(ServiceContext& context, ApiRouter::Authenticator authenticate)
        : context_(context), authenticate_(std::move(authenticate)) {}
    void registerRoutes(ApiRouter& router);

    // The sink for a multipart evidence upload; null for any other request.
    std::unique_ptr<HttpServer::BodySink> openUpload(const httplib::Request& req);

private:
    void send(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void list(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void update(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void completeEvidence(const httplib::Request& req, const StreamedUpload& upload, httplib::Response& res);

    ServiceContext& context_;
    ApiRouter::Authenticator authenticate_;
};

}  // namespace service
