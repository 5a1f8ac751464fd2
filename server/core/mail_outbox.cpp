/*
 * Turns each outgoing message into one JSON file in a folder. send writes the content under a dot
 * name ending in ".part" and renames it to its ".json" name only once it is complete. A crash
 * between those two steps leaves the partial file, which removeUnfinished clears. Both take the
 * same mutex, so the clearing cannot delete a file this object is still writing.
 */
#include "core/mail_outbox.h"

#include <boost/json.hpp>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "core/http_core.h"
#include "core/secrets.h"

namespace service {

MailOutbox::MailOutbox(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) throw std::runtime_error("The mail folder " + folder_.string() + " could not be created.");
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
}

std::size_t MailOutbox::removeUnfinished() {
    std::lock_guard lock(mutex_);
    std::size_t removed = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder_, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The dot and ".part" take 6 characters, so a match needs something between them; finished
        // ".json" files are kept.
        if (name.size() > 6 && name.front() == '.' && name.ends_with(".part")) {
            std::error_code removeError;
            if (std::filesystem::remove(it->path(), removeError)) ++removed;
        }
    }
    return removed;
}

std::filesystem::path MailOutbox::send(const std::string& to, const std::string& subject,
                                       const std::string& text, const std::string& code) {
    std::lock_guard lock(mutex_);
    const std::int64_t sentAt = nowMs();
    const std::string content = boost::json::serialize(boost::json::object{
        {"to", to}, {"subject", subject}, {"text", text}, {"code", code}, {"sentAt", sentAt}});
    // Time and sequence first, so a listing by name is in sending order; the random part keeps
    // names unique across restarts.
    char sequence[16];
    // Zero padding makes text order match number order: 00000009 lists before 00000010 within the
    // same millisecond.
    std::snprintf(sequence, sizeof sequence, "%08llu", static_cast<unsigned long long>(++sent_));
    const std::string name = std::to_string(sentAt) + "-" + sequence + "-" + randomHex(4) + ".json";
    const auto target = folder_ / name;
    const auto partial = folder_ / ("." + name + ".part");

    const auto fail = [&](const char* step) {
        // Taken before unlink, which may overwrite errno.
        const std::string reason = std::strerror(errno);
        ::unlink(partial.c_str());
        return std::runtime_error("The verification message could not be " + std::string(step) + " in " +
                                  folder_.string() + ": " + reason + ".");
    };
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw fail("created");
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so without this the message would give a stale
            // reason.
            if (n == 0) errno = ENOSPC;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            throw fail("written");
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so the rename waits for its success.
    if (::close(fd) != 0) throw fail("written");
    if (::rename(partial.c_str(), target.c_str()) != 0) throw fail("stored");
    return target;
}

}  // namespace service
