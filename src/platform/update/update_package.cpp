#include "platform/update/update_package.h"

#include <zip.h>

#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace vrel::update {

namespace {

struct ArchiveClose {
    void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveClose>;

struct FileClose {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};
using ArchiveFile = std::unique_ptr<zip_file_t, FileClose>;

Result<Archive> open_archive(std::span<std::uint8_t const> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The source does not own the buffer (freep 0), and the archive owns the source once opened.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return fail("cannot read the package");
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        return fail("package is not a ZIP archive");
    }
    return Archive(archive);
}

// Bits of the lower half of the external attributes that some system reads as "not a file": the
// MS-DOS volume label, folder and device bits, and the Windows reparse point (a link or junction).
constexpr zip_uint32_t NOT_A_FILE_BITS = 0x08 | 0x10 | 0x40 | 0x400;

// The entry must be plainly a regular file whatever system made it. Unix keeps the file's mode in
// the upper half, and it must say "regular"; other systems may leave it empty, but where they fill
// it in, extractors read it as a mode too, so it must say "regular" there as well. The lower half
// holds MS-DOS and Windows attributes on every system, and none of them may say folder, volume,
// device or link.
Result<void> check_regular(zip_t* archive) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, 0, 0, &system, &attributes) != 0)
        return fail("cannot read the entry's attributes");
    auto mode = static_cast<mode_t>(attributes >> 16);
    bool mode_given = mode != 0 || system == ZIP_OPSYS_UNIX;
    if (mode_given && !S_ISREG(mode))
        return fail("the entry is not a regular file");
    if ((attributes & NOT_A_FILE_BITS) != 0)
        return fail("the entry is not a regular file");
    return {};
}

} // namespace

Result<std::vector<std::uint8_t>> read_update_package(std::span<std::uint8_t const> bytes,
                                                      std::size_t max_program_bytes) {
    auto archive = TRY(open_archive(bytes));
    if (zip_get_num_entries(archive.get(), 0) != 1)
        return fail("the package must hold exactly one entry");
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), 0, 0, &stat) != 0)
        return fail("cannot read the entry");
    auto const needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_ENCRYPTION_METHOD;
    if ((stat.valid & needed) != needed)
        return fail("cannot read the entry");
    if (std::string_view(stat.name) != PACKAGE_PROGRAM_NAME)
        return fail("the entry is not the program file");
    if (stat.encryption_method != ZIP_EM_NONE)
        return fail("the entry is encrypted");
    if (stat.size == 0)
        return fail("the program file is empty");
    if (stat.size > max_program_bytes)
        return fail("the program file is too large");
    TRY(check_regular(archive.get()));

    ArchiveFile file(zip_fopen_index(archive.get(), 0, 0));
    if (!file)
        return fail("cannot open the entry");
    std::vector<std::uint8_t> program(static_cast<std::size_t>(stat.size));
    zip_int64_t read = zip_fread(file.get(), program.data(), program.size());
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        return fail("cannot read the entry");
    // One more read reaches the end, where libzip checks the CRC.
    std::uint8_t extra = 0;
    if (zip_fread(file.get(), &extra, 1) != 0)
        return fail("the entry is damaged");
    return program;
}

} // namespace vrel::update
