/*
 * Sends one request to the audio helper and reads its one response line. ResponseLineReader keeps
 * unread bytes between m_start and m_end across calls, so one read that returns several lines, or
 * one line split across reads, still yields one line per call. audio_helper_request writes, reads,
 * checks UTF-8, then decodes.
 */
#include "core/audio/helper_exchange.h"

#include "core/audio/io_error.h"
#include "core/util/utf8.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vrel::audio {

Result<std::optional<std::string>> ResponseLineReader::read_line() {
    std::string line;
    while (true) {
        if (m_start < m_end) {
            auto const* begin = m_buffer.data() + m_start;
            // A line feed is searched for only in the unread span. Example: the span "a\nb" gives
            // take 2, returns "a\n" and leaves m_start at 2 for the next call.
            auto const* feed = static_cast<char const*>(std::memchr(begin, '\n', m_end - m_start));
            std::size_t const take = feed ? static_cast<std::size_t>(feed - begin) + 1 : m_end - m_start;
            line.append(begin, take);
            m_start += take;
            if (feed)
                return line;
        }
        // This is reached only when the unread span is used up, so refilling from the buffer's
        // start loses nothing.
        auto count = ::read(m_fd, m_buffer.data(), m_buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(last_io_error_text());
        }
        m_start = 0;
        m_end = static_cast<std::size_t>(count);
        if (count == 0) {
            // At end of stream a last line without a line feed is still returned.
            if (line.empty())
                return std::nullopt;
            return line;
        }
    }
}

Result<void> audio_helper_request(int helper_stdin, ResponseLineReader& helper_stdout, Request const& request) {
    TRY(write_whole(helper_stdin, request_json(request)));
    // Only the line feed's write failure gets the disconnected prefix; the request's own write
    // failure is returned bare.
    if (auto fed = write_whole(helper_stdin, "\n"); !fed)
        return fail(HELPER_DISCONNECTED_PREFIX + fed.error().text);
    auto line = TRY(helper_stdout.read_line());
    if (!line)
        return fail(HELPER_ENDED_UNEXPECTEDLY);
    if (!is_valid_utf8(*line))
        return fail(INVALID_UTF8);
    return response_outcome(*line);
}

} // namespace vrel::audio
