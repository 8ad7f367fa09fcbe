#include "sim/LineOutput.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::sim {

LineOutput::LineOutput(int fd) : fd_(fd) {
    struct stat status {};
    waits_ = ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode);
}

void LineOutput::Write(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (unsaid_ > 0) {
            const std::string note = "velmora-sim: " + std::to_string(unsaid_) +
                                     " line(s) of output were dropped: the output was not read";
            if (WriteLine(note)) {
                unsaid_ = 0;
            }
        }
        if (!WriteLine(line)) {
            ++dropped_;
            ++unsaid_;
        }
    }
}

bool LineOutput::WriteLine(std::string_view line) {
    std::string whole(line);
    whole += '\n';
    return WriteAll(whole);
}

bool LineOutput::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        // A pipe that has room takes up to PIPE_BUF bytes in one write without waiting; a
        // terminal or socket that reports room takes a line.
        std::size_t piece = bytes.size();
        if (waits_) {
            pollfd ready{fd_, POLLOUT, 0};
            if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0 ||
                (ready.revents & (POLLERR | POLLHUP)) != 0) {
                return false;
            }
            piece = std::min<std::size_t>(piece, PIPE_BUF);
        }
        const ssize_t written = ::write(fd_, bytes.data(), piece);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false; // EPIPE (nobody will read) or another failure: the line is lost
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace velmora::sim
