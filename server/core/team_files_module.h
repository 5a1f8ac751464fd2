#pragma once

// A team's documents on the service: uploads streamed to disk, folders, rename, move and
// lock, deleting a whole branch, and downloads streamed back.

#include <filesystem>
#include <map>
#include <memory>

#include "core/http_core.h"
#include "core/http_server.h"
#include "core/service_context.h"
#include "core/streamed_upload.h"

namespace service {

class TeamFilesModule {
public:
    TeamFilesModule(ServiceContext& context, ApiRouter::Authenticator authenticate);
    void registerRoutes(ApiRouter& router);

    // The sink for a multipart upload to /api/team-files; null for any other request.
    std::unique_ptr<HttpServer::BodySink> openUpload(const httplib::Request& req);

    using Upload = StreamedUpload;
    // Files a finished upload as a record; the caller removes the blob when this throws.
    void completeUpload(const httplib::Request& req, const Upload& upload, httplib::Response& res);

private:
    void createFolder(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void changeFile(const httplib::Request& req, httplib::Response& res, const Caller& caller,
                    const std::string& id);
    void deleteFile(const httplib::Request& req, httplib::Response& res, const Caller& caller,
                    const std::string& id);
    void download(const httplib::Request& req, httplib::Response& res, const Caller& caller,
                  const std::string& id);

    ServiceContext& context_;
    ApiRouter::Authenticator authenticate_;
};

}  // namespace service
