#pragma once
// The helper's reader: turns its input into items of the request channel, one per line.

#include "core/audio/request_channel.h"
#include "core/util/unique_fd.h"

#include <memory>

namespace vrel::audio {

// Reads lines from `input` until it ends (then closes the sending side) or the loop has gone.
// Each line ends at a line feed, or at the end of input; the line feed and a carriage return
// just before it are removed. A line that is not UTF-8 or not a request becomes a failure text.
// A read error other than an interruption becomes one failure text and ends the input.
void read_requests(int input, RequestChannel& channel);

// Starts the reader thread (2 MiB stack) on a duplicate of `input_fd` that the thread owns.
// A failure to start the thread is fatal.
Result<void> start_request_reader(int input_fd, std::shared_ptr<RequestChannel> channel);

} // namespace vrel::audio
