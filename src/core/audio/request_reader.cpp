#include "core/audio/request_reader.h"

#include "core/audio/io_error.h"
#include "core/util/thread.h"
#include "core/util/utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vrel::audio {

namespace {

RequestItem item_for_line(std::string_view line) {
    if (!is_valid_utf8(line))
        return fail(INVALID_UTF8);
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
    }
    return decode_request(line);
}

} // namespace

void read_requests(int input, RequestChannel& channel) {
    std::string pending;
    // Bytes of `pending` already searched for a line feed: a long line is scanned once, not
    // again on every read that adds to it.
    std::size_t scanned = 0;
    char buffer[65536];
    bool ended = false;
    while (!ended) {
        auto count = ::read(input, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // Any other read error (a folder, a descriptor that is not readable, EAGAIN on a
            // non-blocking one) would come back on every retry: it is answered once and ends
            // the input, so the helper restores and exits as at the end of input.
            if (channel.send(fail(last_io_error_text())))
                channel.close_sending();
            return;
        }
        if (count == 0) {
            ended = true;
        } else {
            pending.append(buffer, static_cast<std::size_t>(count));
        }
        std::size_t start = 0;
        for (auto feed = pending.find('\n', scanned); feed != std::string::npos; feed = pending.find('\n', start)) {
            if (!channel.send(item_for_line(std::string_view(pending).substr(start, feed + 1 - start))))
                return;
            start = feed + 1;
        }
        pending.erase(0, start);
        scanned = pending.size();
        // The last line before the end of input counts even without its line feed.
        if (ended && !pending.empty() && !channel.send(item_for_line(pending)))
            return;
    }
    channel.close_sending();
}

Result<void> start_request_reader(int input_fd, std::shared_ptr<RequestChannel> channel) {
    int own = ::fcntl(input_fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return fail(last_io_error_text());
    auto input = std::make_shared<UniqueFd>(own);
    spawn_detached(SHORT_THREAD_STACK, [input, channel = std::move(channel)] { read_requests(input->get(), *channel); });
    return {};
}

} // namespace vrel::audio
