/*
 * Takes a multipart form apart while its body arrives and writes its file part straight to disk
 * under a temporary name. admit stores the request that begin later judges, so it has to run
 * before write; write feeds each piece to the reader, which calls back into begin, data_ and end.
 * A callback that returns false stops the upload, and failWith leaves the matching reply in
 * refusal_ for write to send. finish flushes and renames the file, then passes it to the complete
 * hook, and the destructor deletes what was not kept.
 */
#include "core/streamed_upload.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "core/http_core.h"
#include "core/multipart_reader.h"
#include "core/store.h"
#include "core/team_blobs.h"

namespace service {

namespace {

// Caps all text fields of one form together, not each field alone.
constexpr std::size_t kMaxFieldBytes = 64 * 1024;
// Room for the part headers and boundaries of a form beside its fields and file.
constexpr std::size_t kFormOverheadBytes = 64 * 1024;
const char* const kNotStored = "The file could not be stored. Please try again.";

// The least the file can be, by the declared length of the whole form: everything else in it
// (fields, part headers, boundaries) stays within the field and header caps. Zero when no
// length was declared.
std::int64_t declaredFileBytes(const httplib::Request& req) {
    // An absent header reads as empty text, which from_chars rejects, and trailing characters
    // leave ptr short of the end; both give 0, leaving data_ to count the real bytes. A declared
    // 1,200,000 gives 1,200,000 - 131,072 = 1,068,928.
    const std::string declared = req.get_header_value("Content-Length");
    std::int64_t length = 0;
    const auto [ptr, ec] = std::from_chars(declared.data(), declared.data() + declared.size(), length);
    if (ec != std::errc() || ptr != declared.data() + declared.size()) return 0;
    return std::max<std::int64_t>(0, length - std::int64_t(kMaxFieldBytes + kFormOverheadBytes));
}

class UploadSink final : public HttpServer::BodySink {
public:
    // The reader's callbacks capture this, so the sink must stay at one address for its whole
    // life.
    UploadSink(const std::filesystem::path& dataDir, std::string boundary, std::int64_t maxFileBytes,
               std::string tooLarge, UploadHooks hooks)
        : hooks_(std::move(hooks)),
          maxFileBytes_(maxFileBytes),
          tooLarge_(std::move(tooLarge)),
          reader_(std::move(boundary),
                  {[this](const MultipartReader::PartHeader& h) { return begin(h); },
                   [this](std::string_view data) { return data_(data); }, [this] { return end(); }}) {
        upload_.blobId = team_blobs::newId();
        partFile_ = team_blobs::folder(dataDir) / (upload_.blobId + ".part");
        upload_.blobFile = team_blobs::folder(dataDir) / upload_.blobId;
        // Without a judge hook the allowance stays equal to the size limit, and data_ reports the
        // limit first.
        allowance_.bytes = maxFileBytes_;
    }

    ~UploadSink() override {
        // After a successful rename the .part name is gone, and the error_code form of remove
        // keeps that from throwing. The blob itself goes too unless complete answered 200.
        closeFile();
        std::error_code ec;
        std::filesystem::remove(partFile_, ec);
        if (!kept_) std::filesystem::remove(upload_.blobFile, ec);
    }

    bool admit(const httplib::Request& req, httplib::Response& res) override {
        // Kept for begin, which has no request of its own, so the request must outlive the reading
        // of the body.
        request_ = &req;
        try {
            if (hooks_.admit) hooks_.admit(req);
        } catch (const ApiError& error) {
            sendError(res, error.status(), error.what());
            res.set_header("Connection", "close");
            return false;
        }
        return true;
    }

    bool write(const char* data, std::size_t size, httplib::Response& res) override {
        if (!reader_.feed(std::string_view(data, size))) {
            // A body the reader itself cannot follow leaves no refusal of ours behind.
            if (refusal_) {
                // This replaces the whole response, so the Connection header has to be set after
                // it.
                res = std::move(*refusal_);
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
        // The flush comes before the rename, so the final name is never given to a file whose
        // flush failed.
        if (!closeFile()) throw std::runtime_error("An uploaded file could not be flushed to disk.");
        std::error_code ec;
        std::filesystem::rename(partFile_, upload_.blobFile, ec);
        if (ec) throw std::runtime_error("An uploaded file could not be moved into place.");
        try {
            // Unlike admit and judge, this hook is called without a check and must be set. If it
            // throws, kept_ stays false and the destructor removes the blob.
            hooks_.complete(req, upload_, res);
            kept_ = res.status == 200;
        } catch (const ApiError& error) {
            sendError(res, error.status(), error.what());
        } catch (const StoreBusy& busy) {
            sendError(res, 503, busy.what());
        }
    }

private:
    bool begin(const MultipartReader::PartHeader& header) {
        current_ = header.name;
        // A part named "file" but without a filename is treated as a text field.
        inFile_ = header.name == "file" && header.filename.has_value();
        if (!inFile_) return true;
        // No refusal is recorded here, so write answers with its general 400.
        if (sawFile_) return false;  // one file per upload
        sawFile_ = true;
        upload_.fileName = *header.filename;
        upload_.contentType = header.contentType;
        // The judge sees only the fields that have arrived so far; a field sent after the file
        // comes too late for it.
        if (hooks_.judge) {
            if (!request_) return failWith(500, kNotStored);
            try {
                allowance_ = hooks_.judge(*request_, upload_.fields);
            } catch (const ApiError& error) {
                return failWith(error.status(), error.what());
            }
            // A file the declared length already shows to be past what is left is refused now,
            // not after its first bytes are on the disk.
            if (declaredFileBytes(*request_) > allowance_.bytes)
                return failWith(allowance_.status, allowance_.sentence.c_str());
        }
        fd_ = ::open(partFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0) return failWith(500, kNotStored);
        return true;
    }

    bool data_(std::string_view data) {
        if (inFile_) {
            // The piece is counted before it is written, so one that crosses a limit never reaches
            // the disk. A file of exactly the limit passes.
            upload_.size += static_cast<std::int64_t>(data.size());
            if (upload_.size > maxFileBytes_) return failWith(413, tooLarge_.c_str());
            if (upload_.size > allowance_.bytes)
                return failWith(allowance_.status, allowance_.sentence.c_str());
            while (!data.empty()) {
                // The system call may take only part of the data: if 10,000 of 16,384 bytes are
                // written, the loop goes on with the other 6,384. An interrupted call is repeated
                // with nothing removed.
                const auto written = ::write(fd_, data.data(), data.size());
                if (written < 0 && errno == EINTR) continue;
                if (written <= 0) return failWith(507, kNotStored);
                data.remove_prefix(static_cast<std::size_t>(written));
            }
            return true;
        }
        fieldBytes_ += data.size();
        if (fieldBytes_ > kMaxFieldBytes) return failWith(413, "The upload's form fields are too large.");
        // Appending joins a value that arrives in several pieces; it also joins the values of
        // fields that share a name.
        upload_.fields[current_].append(data);
        return true;
    }

    bool end() {
        inFile_ = false;
        return true;
    }

    // Flushes the file to the disk and closes it; false when either failed.
    bool closeFile() {
        // finish and the destructor both call this, so a second call must do nothing. fd_ is reset
        // even when close fails, so the same descriptor number is never closed twice.
        if (fd_ < 0) return true;
        const bool synced = ::fsync(fd_) == 0;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return synced && closed;
    }

    // The reader's callbacks have no response at hand, so the reply is built aside. Returning
    // false lets them refuse in one statement.
    bool failWith(int status, const char* sentence) {
        refusal_.emplace();
        sendError(*refusal_, status, sentence);
        return false;
    }

    UploadHooks hooks_;
    std::int64_t maxFileBytes_;
    std::string tooLarge_;
    MultipartReader reader_;
    StreamedUpload upload_;
    UploadAllowance allowance_;
    const httplib::Request* request_ = nullptr;
    std::filesystem::path partFile_;
    int fd_ = -1;
    std::string current_;
    bool inFile_ = false;
    bool sawFile_ = false;
    bool kept_ = false;
    std::size_t fieldBytes_ = 0;
    std::optional<httplib::Response> refusal_;
};

}  // namespace

std::unique_ptr<HttpServer::BodySink> openStreamedUpload(const std::filesystem::path& dataDir,
                                                         std::string boundary, std::int64_t maxFileBytes,
                                                         std::string tooLarge, UploadHooks hooks) {
    return std::make_unique<UploadSink>(dataDir, std::move(boundary), maxFileBytes, std::move(tooLarge),
                                        std::move(hooks));
}

}  // namespace service
