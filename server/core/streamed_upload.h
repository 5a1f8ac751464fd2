#pragma once

// A multipart file upload streamed to disk as it arrives: the text fields are kept in memory
// (a few kilobytes), the one file part goes to a blob of its own under a random id, and one
// byte over the size limit ends the upload before anything more is read. Who may upload where
// is settled before the file's first byte is stored: the caller from the header, the place
// from the fields that come before the file.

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

// How much the file may still take when it is judged, and the sentence past it.
struct UploadAllowance {
    std::int64_t bytes = 0;
    int status = 507;
    std::string sentence;
};

struct UploadHooks {
    // Judges the request from its header before any of the body is read; throws ApiError.
    std::function<void(const httplib::Request&)> admit;
    // Judges the fields that came before the file, as its part begins; throws ApiError. An
    // upload that names nothing before its file is refused.
    std::function<UploadAllowance(const httplib::Request&, const std::map<std::string, std::string>&)> judge;
    // Files the finished upload; the blob is kept only when the reply is a 200. An ApiError it
    // throws becomes the reply.
    std::function<void(const httplib::Request&, const StreamedUpload&, httplib::Response&)> complete;
};

std::unique_ptr<HttpServer::BodySink> openStreamedUpload(const std::filesystem::path& dataDir,
                                                         std::string boundary, std::int64_t maxFileBytes,
                                                         std::string tooLarge, UploadHooks hooks);

}  // namespace service
