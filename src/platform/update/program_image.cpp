#include "platform/update/program_image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vrel::update {

namespace {

using Header = ElfW(Ehdr);
using SegmentHeader = ElfW(Phdr);
using SectionHeader = ElfW(Shdr);

constexpr unsigned char NATIVE_CLASS = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char NATIVE_BYTE_ORDER = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// The processor this program was built for, as ELF names it.
constexpr std::uint16_t NATIVE_MACHINE =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__i386__)
    EM_386;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__powerpc64__)
    EM_PPC64;
#elif defined(__powerpc__)
    EM_PPC;
#elif defined(__s390x__) || defined(__s390__)
    EM_S390;
#elif defined(__mips__)
    EM_MIPS;
#elif defined(__loongarch__)
    EM_LOONGARCH;
#else
#error "the ELF machine of this processor is not known here"
#endif

Result<void> check_header(Header const& header) {
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return fail("not an ELF file");
    if (header.e_ident[EI_CLASS] != NATIVE_CLASS || header.e_ident[EI_DATA] != NATIVE_BYTE_ORDER)
        return fail("an ELF file of another class or byte order");
    if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT)
        return fail("an ELF file of another version");
    if (header.e_type != ET_EXEC && header.e_type != ET_DYN)
        return fail("an ELF file that is no executable");
    if (header.e_machine != NATIVE_MACHINE)
        return fail("a program for another processor");
    if (header.e_phentsize != sizeof(SegmentHeader) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return fail("an ELF file without a usable program header table");
    return {};
}

// Whether `length` bytes from `offset` lie inside a file of `size` bytes, without overflow.
bool inside(std::size_t size, std::uint64_t offset, std::uint64_t length) {
    return offset <= size && length <= size - offset;
}

std::vector<SegmentHeader> segment_headers(std::span<std::uint8_t const> bytes, Header const& header) {
    std::vector<SegmentHeader> segments(header.e_phnum);
    std::memcpy(segments.data(), bytes.data() + header.e_phoff, segments.size() * sizeof(SegmentHeader));
    return segments;
}

// The loader maps each segment's bytes from the file: a range past the end is a file cut short.
Result<void> check_segment_ranges(std::span<std::uint8_t const> bytes, std::vector<SegmentHeader> const& segments) {
    for (auto const& segment : segments)
        if (!inside(bytes.size(), segment.p_offset, segment.p_filesz))
            return fail("a segment lies outside the file");
    return {};
}

// The loader never reads the section header table, but a table named past the end shows that the
// file was cut after it was made. A count too large for the header's field is kept in the first
// entry's size.
Result<void> check_section_table(std::span<std::uint8_t const> bytes, Header const& header) {
    if (header.e_shoff == 0)
        return {};
    std::uint64_t count = header.e_shnum;
    if (count == 0) {
        if (header.e_shentsize < sizeof(SectionHeader) || !inside(bytes.size(), header.e_shoff, sizeof(SectionHeader)))
            return fail("the section header table lies outside the file");
        SectionHeader first;
        std::memcpy(&first, bytes.data() + header.e_shoff, sizeof first);
        count = first.sh_size;
    }
    // Once the count is at most the file's size in entries, its product cannot overflow.
    if ((header.e_shentsize != 0 && count > bytes.size() / header.e_shentsize) ||
        !inside(bytes.size(), header.e_shoff, count * header.e_shentsize))
        return fail("the section header table lies outside the file");
    return {};
}

// The program loader is the first PT_INTERP entry, as the kernel reads it: a name ended by a NUL,
// of a regular file here that may be executed. A program whose loader is missing passes every
// other check and cannot start.
Result<void> check_loader(std::span<std::uint8_t const> bytes, std::vector<SegmentHeader> const& segments) {
    auto loader = std::ranges::find(segments, PT_INTERP, &SegmentHeader::p_type);
    if (loader == segments.end())
        return {};
    if (loader->p_filesz == 0 || bytes[loader->p_offset + loader->p_filesz - 1] != 0)
        return fail("the program loader's name is not ended");
    auto const* name = reinterpret_cast<char const*>(bytes.data() + loader->p_offset);
    struct stat info {};
    if (::stat(name, &info) != 0 || !S_ISREG(info.st_mode) || ::faccessat(AT_FDCWD, name, X_OK, AT_EACCESS) != 0)
        return fail(std::string("the program loader is not on this machine: ") + name);
    return {};
}

// The first instruction comes from the file, in a segment that is mapped executable.
Result<void> check_entry_point(Header const& header, std::vector<SegmentHeader> const& segments) {
    bool found = std::ranges::any_of(segments, [&](SegmentHeader const& segment) {
        return segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0 && header.e_entry >= segment.p_vaddr &&
               header.e_entry - segment.p_vaddr < segment.p_filesz;
    });
    if (!found)
        return fail("the entry point lies in no executable segment");
    return {};
}

} // namespace

Result<void> check_native_program(std::span<std::uint8_t const> bytes) {
    Header header;
    if (bytes.size() < sizeof header)
        return fail("too short for an ELF file");
    std::memcpy(&header, bytes.data(), sizeof header);
    TRY(check_header(header));
    // e_phnum is below 0xffff and the entry size is fixed: the table's size cannot overflow.
    if (!inside(bytes.size(), header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(SegmentHeader)))
        return fail("the program header table lies outside the file");
    auto segments = segment_headers(bytes, header);
    if (std::ranges::none_of(segments, [](SegmentHeader const& s) { return s.p_type == PT_LOAD; }))
        return fail("an ELF file without a loadable segment");
    TRY(check_segment_ranges(bytes, segments));
    TRY(check_section_table(bytes, header));
    TRY(check_loader(bytes, segments));
    TRY(check_entry_point(header, segments));
    return {};
}

} // namespace vrel::update
