#pragma once
// Replacing a file so that a crash or a power cut leaves the old content or the new one whole,
// never a mix or nothing: the vault document and the audio restore journal are written so.
//
// Blocking calls; any thread. The callers word the failures in their own texts.

#include <expected>
#include <string>
#include <string_view>

namespace vrel {

enum class DurableWriteStep {
    Open,        // the temporary file could not be opened
    Write,       // writing it failed
    Flush,       // flushing or closing it failed
    Move,        // renaming it over the target failed
    FlushFolder, // the rename is done, but flushing the folder failed
};

struct DurableWriteFailure {
    DurableWriteStep step;
    int error_number;
};

// Writes `bytes` to `temporary` (created or truncated; new files get mode 0600; never opened
// through a link nor waited on when it is a FIFO), flushes and closes it, renames it over
// `target`, then flushes the folder of `target` so that the rename itself survives a power cut.
// `temporary` must be in the folder of `target`. Before the Move step fails `target` is unchanged.
std::expected<void, DurableWriteFailure> replace_file_durably(std::string const& temporary, std::string const& target,
                                                              std::string_view bytes);

// Flushes a folder's entries (a new, moved or removed name) to the disk: 0, or the errno.
int flush_folder(std::string const& folder);

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string parent_folder(std::string const& path);

} // namespace vrel
