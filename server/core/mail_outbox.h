#pragma once

// Outgoing e-mail. This service cannot send mail, so each message becomes one JSON file
// {to, subject, text, code, sentAt} in the outbox folder, readable by its owner only.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace service {

class MailOutbox {
public:
    explicit MailOutbox(std::filesystem::path folder);

    // Writes the message whole (a reader never sees half a file) and gives its path. Throws
    // std::runtime_error naming the cause (never the message) when the file cannot be written;
    // then nothing is left behind.
    std::filesystem::path send(const std::string& to, const std::string& subject, const std::string& text,
                               const std::string& code);

    // Removes the half-written files a crash may have left; gives how many there were.
    std::size_t removeUnfinished();

private:
    std::filesystem::path folder_;
    std::mutex mutex_;
    std::uint64_t sent_ = 0;
};

}  // namespace service
