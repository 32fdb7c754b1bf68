/*
 * Keeps the restore journals on disk. It builds paths, creates the journal folder, writes a
 * record, and lists and reads journal files. A record is written to a ".pending" sibling and moved
 * over the journal by replace_file_durably, while a record with no originals deletes the file
 * instead. Folder entries are flushed after creating and deleting, so names survive a crash. Reads
 * refuse links and non-regular entries and are bounded by MAX_JOURNAL_BYTES.
 */
#include "core/audio/journal_file.h"

#include "core/audio/io_error.h"
#include "core/util/durable_file.h"
#include "core/util/unique_fd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vrel::audio {

namespace {

// Flushes a folder's entries (a new, moved or removed name) to the disk.
Result<void> sync_directory(std::string const& directory) {
    // flush_folder returns an error number, 0 on success.
    if (int error = flush_folder(directory); error != 0)
        return fail(io_error_text(error));
    return {};
}

Result<void> delete_journal(std::string const& path) {
    constexpr char PREFIX[] = "Não foi possível concluir o diário de restauração: ";
    if (::unlink(path.c_str()) != 0) {
        // A journal that is already gone counts as deleted, so deleting twice succeeds and skips
        // the folder flush.
        if (errno == ENOENT)
            return {};
        return fail(PREFIX + last_io_error_text());
    }
    if (auto synced = sync_directory(parent_folder(path)); !synced)
        return fail(PREFIX + synced.error().text);
    return {};
}

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

} // namespace

std::string join_path(std::string const& directory, std::string const& name) {
    // Avoids a doubled slash. Example: "/a/" and "/a" both give "/a/x" for "x".
    if (directory.ends_with('/'))
        return directory + name;
    return directory + "/" + name;
}

std::string pending_path(std::string const& journal_path) { return journal_path + ".pending"; }

Result<void> write_journal(std::string const& path, JournalRecord const& record) {
    // With nothing left to restore, the file is removed rather than rewritten.
    if (record.originals.empty())
        return delete_journal(path);

    auto written = replace_file_durably(pending_path(path), path, serialize_record(record));
    if (written)
        return {};
    auto const error = io_error_text(written.error().error_number);
    // The Write step returns the system text bare; Move and FlushFolder share the message below.
    switch (written.error().step) {
    case DurableWriteStep::Open: return fail("Não foi possível gravar a recuperação de áudio: " + error);
    case DurableWriteStep::Write: return fail(error);
    case DurableWriteStep::Flush: return fail("Não foi possível confirmar a recuperação de áudio no disco: " + error);
    case DurableWriteStep::Move:
    case DurableWriteStep::FlushFolder: break;
    }
    return fail("Não foi possível confirmar o diário de restauração: " + error);
}

Result<void> create_journal_directory(std::string const& directory) {
    // Walk down from the root, creating what is missing; each new folder is flushed into its
    // parent so that the journal written inside it cannot be lost with the folder's own entry.
    std::size_t position = 0;
    while (position != std::string::npos) {
        // The search starts past the first character, so an absolute path never yields "/" alone.
        // Example: "/a/b" gives "/a", then "/a/b", after which position is npos and the loop ends.
        position = directory.find('/', position + 1);
        auto prefix = directory.substr(0, position);
        // A doubled slash gives a prefix ending in '/', which is skipped.
        if (prefix.empty() || prefix.ends_with('/'))
            continue;
        struct stat existing {};
        if (::stat(prefix.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
            continue;
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            TRY(sync_directory(parent_folder(prefix)));
            continue;
        }
        // EEXIST means the name appeared meanwhile; whether it is a folder is checked after the
        // loop.
        if (errno != EEXIST)
            return fail(last_io_error_text());
    }
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0)
        return fail(last_io_error_text());
    // A path that ends at a non-folder fails with the ENOTDIR text.
    if (!S_ISDIR(status.st_mode))
        return fail(io_error_text(ENOTDIR));
    return {};
}

std::expected<std::optional<std::vector<std::string>>, ListingError>
list_journal_names(std::string const& directory) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
    if (!dir) {
        // A missing folder gives nullopt, which differs from an empty list.
        if (errno == ENOENT)
            return std::nullopt;
        return std::unexpected(ListingError{ListingStage::Open, last_io_error_text()});
    }
    std::vector<std::string> names;
    while (true) {
        // readdir returns null both at the end and on error, so errno is reset to tell them apart.
        errno = 0;
        dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                return std::unexpected(ListingError{ListingStage::Read, last_io_error_text()});
            break;
        }
        std::string name = entry->d_name;
        if (is_journal_name(name))
            names.push_back(std::move(name));
    }
    return names;
}

Result<std::string> read_journal_file(std::string const& directory, std::string const& name) {
    auto path = join_path(directory, name);
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; O_NOFOLLOW: a link is
    // refused, not followed.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!file.valid()) {
        // Both are reported as an unexpected entry, like a non-regular file below.
        if (errno == ELOOP || errno == ENXIO)
            return fail(UNEXPECTED_ENTRY);
        return fail(last_io_error_text());
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return fail(last_io_error_text());
    if (!S_ISREG(status.st_mode))
        return fail(UNEXPECTED_ENTRY);
    // An oversized file is refused before reading, with the EFBIG text.
    if (static_cast<std::size_t>(status.st_size) > MAX_JOURNAL_BYTES)
        return fail(io_error_text(EFBIG));

    std::string content;
    char buffer[16384];
    while (true) {
        auto count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(last_io_error_text());
        }
        if (count == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(count));
        // The file may grow after the size check; the bound holds all the same.
        if (content.size() > MAX_JOURNAL_BYTES)
            return fail(io_error_text(EFBIG));
    }
    return content;
}

} // namespace vrel::audio
