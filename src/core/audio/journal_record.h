#pragma once
// The restore journal's content: which run wrote it and the mute state every session had before
// that run took control of it. One compact JSON object, members in a fixed order:
//   {"version":1,"owner":{"helper_pid":P,"helper_started":S,"parent_pid":Q},"originals":{ID:bool,...}}
// with the identities in byte order. helper_started is the helper's start time in clock ticks
// since boot, as the process table reports it.

#include "core/util/result.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vrel::audio {

inline constexpr std::uint8_t JOURNAL_VERSION = 1;

struct JournalOwner {
    std::uint32_t helper_pid = 0;
    std::uint64_t helper_started = 0;
    std::uint32_t parent_pid = 0; // written for people; no reader acts on it
    bool operator==(JournalOwner const&) const = default;
};

struct JournalRecord {
    std::uint8_t version = JOURNAL_VERSION;
    JournalOwner owner;
    // identity -> muted before the helper took control (the state to give back)
    std::map<std::string, bool> originals;
    bool operator==(JournalRecord const&) const = default;
};

std::string serialize_record(JournalRecord const& record);

// Reads a whole journal file: the object form above (members in any order) or the array form
// [version,[pid,started,parent],{...}]. Unknown, repeated and missing members are refused; a
// repeated identity keeps its last value. The error is the reader's text with its position.
Result<JournalRecord> deserialize_record(std::string_view content);

// "Diário de áudio inválido: {e}"
std::string journal_parse_error(std::string const& reader_text);

// "active-{pid}-{started}.json"
std::string journal_file_name(JournalOwner const& owner);

// Names that the scans take for journals: "active-" ... ".json". A temporary "json.pending"
// file does not match.
bool is_journal_name(std::string_view name);

} // namespace vrel::audio
