#include "core/streamed_upload.h"

#include <fstream>
#include <stdexcept>

#include "core/http_core.h"
#include "core/multipart_reader.h"
#include "core/team_blobs.h"

namespace service {

namespace {

constexpr std::size_t kMaxFieldBytes = 64 * 1024;

class UploadSink final : public HttpServer::BodySink {
public:
    UploadSink(const std::filesystem::path& dataDir, std::string boundary, std::int64_t maxFileBytes,
               std::string tooLarge, UploadCompletion complete)
        : complete_(std::move(complete)),
          maxFileBytes_(maxFileBytes),
          tooLarge_(std::move(tooLarge)),
          reader_(std::move(boundary),
                  {[this](const MultipartReader::PartHeader& h) { return begin(h); },
                   [this](std::string_view data) { return data_(data); }, [this] { return end(); }}) {
        upload_.blobId = team_blobs::newId();
        partFile_ = team_blobs::folder(dataDir) / (upload_.blobId + ".part");
        upload_.blobFile = team_blobs::folder(dataDir) / upload_.blobId;
    }

    ~UploadSink() override {
        out_.close();
        std::error_code ec;
        std::filesystem::remove(partFile_, ec);
        if (!kept_) std::filesystem::remove(upload_.blobFile, ec);
    }

    bool write(const char* data, std::size_t size, httplib::Response& res) override {
        if (!reader_.feed(std::string_view(data, size))) {
            if (refusal_.status != 0) {
                res = std::move(refusal_);
            } else {
                sendError(res, 400, "The upload could not be read.");
            }
            res.set_header("Connection", "close");
            return false;
        }
        return true;
    }

    void finish(const httplib::Request& req, httplib::Response& res) override {
        if (!reader_.finished() || !sawFile_) return sendError(res, 400, "The upload carries no file.");
        out_.close();
        std::error_code ec;
        std::filesystem::rename(partFile_, upload_.blobFile, ec);
        if (ec) throw std::runtime_error("An uploaded file could not be moved into place.");
        try {
            complete_(req, upload_, res);
            kept_ = res.status == 200;
        } catch (const ApiError& error) {
            sendError(res, error.status(), error.what());
        }
    }

private:
    bool begin(const MultipartReader::PartHeader& header) {
        current_ = header.name;
        inFile_ = header.name == "file" && header.filename.has_value();
        if (!inFile_) return true;
        if (sawFile_) return false;  // one file per upload
        sawFile_ = true;
        upload_.fileName = *header.filename;
        upload_.contentType = header.contentType;
        out_.open(partFile_, std::ios::binary | std::ios::trunc);
        if (!out_) return failWith(500, "The file could not be stored. Please try again.");
        return true;
    }

    bool data_(std::string_view data) {
        if (inFile_) {
            upload_.size += static_cast<std::int64_t>(data.size());
            if (upload_.size > maxFileBytes_) return failWith(413, tooLarge_.c_str());
            out_.write(data.data(), static_cast<std::streamsize>(data.size()));
            if (!out_) return failWith(500, "The file could not be stored. Please try again.");
            return true;
        }
        fieldBytes_ += data.size();
        if (fieldBytes_ > kMaxFieldBytes) return failWith(413, "The upload's form fields are too large.");
        upload_.fields[current_].append(data);
        return true;
    }

    bool end() {
        if (inFile_) {
            out_.flush();
            if (!out_) return failWith(500, "The file could not be stored. Please try again.");
        }
        inFile_ = false;
        return true;
    }

    bool failWith(int status, const char* sentence) {
        sendError(refusal_, status, sentence);
        return false;
    }

    UploadCompletion complete_;
    std::int64_t maxFileBytes_;
    std::string tooLarge_;
    MultipartReader reader_;
    StreamedUpload upload_;
    std::filesystem::path partFile_;
    std::ofstream out_;
    std::string current_;
    bool inFile_ = false;
    bool sawFile_ = false;
    bool kept_ = false;
    std::size_t fieldBytes_ = 0;
    httplib::Response refusal_;
};

}  // namespace

std::unique_ptr<HttpServer::BodySink> openStreamedUpload(const std::filesystem::path& dataDir,
                                                         std::string boundary, std::int64_t maxFileBytes,
                                                         std::string tooLarge, UploadCompletion complete) {
    return std::make_unique<UploadSink>(dataDir, std::move(boundary), maxFileBytes, std::move(tooLarge),
                                        std::move(complete));
}

}  // namespace service
