#pragma once

// A multipart file upload streamed to disk as it arrives: the text fields are kept in memory
// (a few kilobytes), the one file part goes to a blob of its own under a random id, and one
// byte over the size limit ends the upload before anything more is read.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/http_server.h"

namespace service {

// What an upload brought: its text fields and the file part, already on disk.
struct StreamedUpload {
    std::map<std::string, std::string> fields;
    std::string fileName;
    std::string contentType;
    std::string blobId;
    std::filesystem::path blobFile;
    std::int64_t size = 0;
};

// Files a finished upload; the blob is kept only when the reply is a 200. An ApiError it
// throws becomes the reply.
using UploadCompletion =
    std::function<void(const httplib::Request&, const StreamedUpload&, httplib::Response&)>;

std::unique_ptr<HttpServer::BodySink> openStreamedUpload(const std::filesystem::path& dataDir,
                                                         std::string boundary, std::int64_t maxFileBytes,
                                                         std::string tooLarge, UploadCompletion complete);

}  // namespace service
