#pragma once
// The desktop process's audio control state: one mutex over the whole record, the connection to
// the audio helper included.

#include "core/app/guarded.h"

#include <filesystem>
#include <utility>

namespace vrel {

struct AudioRecord {
    // Where the helper keeps its restore journals; set at start-up, never changed.
    std::filesystem::path journal_directory;
    // FIXME: the helper connection, open calls, per-view monitors, processes, pages and the call
    // counter arrive with the audio commands.
};

struct Audio {
    explicit Audio(std::filesystem::path journal_directory)
        : record(AudioRecord{std::move(journal_directory)}) {}
    // Held for a whole helper exchange.
    Guarded<AudioRecord> record;
};

} // namespace vrel
