#pragma once
// The restore journal on disk. A write is durable before it returns: the record goes to a
// temporary sibling ("…json.pending", mode 0600, never followed through a link), is flushed,
// moved over the journal, and then the folder itself is flushed. Scans read only regular files,
// never block on a FIFO and refuse oversized files.
//
// Thread: the helper's loop thread.

#include "core/audio/journal_record.h"
#include "core/util/result.h"

#include <optional>
#include <string>
#include <vector>

namespace vrel::audio {

// A journal larger than this is refused when read; real ones hold a few kilobytes.
inline constexpr std::size_t MAX_JOURNAL_BYTES = 4 * 1024 * 1024;

inline constexpr char UNEXPECTED_ENTRY[] = "Entrada inesperada no diretório de recuperação de áudio";

// `directory` + "/" + `name`.
std::string join_path(std::string const& directory, std::string const& name);

// The temporary sibling of a journal path: its "json" extension becomes "json.pending".
std::string pending_path(std::string const& journal_path);

// Replaces the journal at `path` with `record` durably, or deletes it (durably too) when
// `originals` is empty; a missing file is then no error. Texts:
//   "Não foi possível concluir o diário de restauração: {e}"       (deleting)
//   "Não foi possível gravar a recuperação de áudio: {e}"          (opening the temporary file)
//   "{e}"                                                          (writing it)
//   "Não foi possível confirmar a recuperação de áudio no disco: {e}" (flushing it)
//   "Não foi possível confirmar o diário de restauração: {e}"      (moving it, flushing the folder)
// A failure leaves the previous journal in place.
Result<void> write_journal(std::string const& path, JournalRecord const& record);

// Creates the journal folder and its missing parents (mode 0700), each new folder flushed into
// its parent. The error is the system's text.
Result<void> create_journal_directory(std::string const& directory);

// The names in `directory` that look like journals, in listing order. nullopt when the folder
// does not exist; otherwise an error is the system's text (the callers add their prefixes).
enum class ListingStage { Open, Read };
struct ListingError {
    ListingStage stage;
    std::string text;
};
std::expected<std::optional<std::vector<std::string>>, ListingError> list_journal_names(std::string const& directory);

// The whole content of the journal `name` in `directory`. A folder, link, FIFO, socket or device
// under that name gives UNEXPECTED_ENTRY (without waiting); read failures and oversized files
// give the system's text.
Result<std::string> read_journal_file(std::string const& directory, std::string const& name);

} // namespace vrel::audio
