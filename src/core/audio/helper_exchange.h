#pragma once
// The desktop's side of one exchange with its audio helper: write one request line on the
// helper's standard input, read one response line from its standard output. There is never
// more than one request in flight (the caller holds the Audio lock), so lines pair by position.
// Neither step has a time limit.

#include "core/audio/helper_protocol.h"
#include "core/util/result.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace vrel::audio {

inline constexpr char HELPER_DISCONNECTED_PREFIX[] = "Controle de áudio desconectado: ";
inline constexpr char HELPER_ENDED_UNEXPECTEDLY[] =
    "O processo de restauração de áudio encerrou inesperadamente. Confira o mixer do Windows.";

// Reads lines from the helper's standard output behind an 8192-byte buffer; bytes after a line
// stay for the next read. Does not own the descriptor.
class ResponseLineReader {
public:
    explicit ResponseLineReader(int fd) : m_fd(fd) {}

    // The bytes up to and including the next line feed, or up to the end of the stream; nullopt
    // when the stream has ended before any byte. Waits without a time limit.
    Result<std::optional<std::string>> read_line();

private:
    int m_fd;
    std::array<char, 8192> m_buffer{};
    std::size_t m_start = 0;
    std::size_t m_end = 0;
};

// One request and its response. Success when the helper answers "error": null; otherwise the
// helper's text, or the system's text for a request that cannot be written, "Controle de áudio
// desconectado: {e}" when the line feed cannot, HELPER_ENDED_UNEXPECTEDLY when its output ended,
// "stream did not contain valid UTF-8", or "Resposta de áudio inválida: {e}".
Result<void> audio_helper_request(int helper_stdin, ResponseLineReader& helper_stdout, Request const& request);

} // namespace vrel::audio
