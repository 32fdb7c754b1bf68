#include "platform/update/program_image.h"

#include <bit>
#include <cstring>
#include <elf.h>
#include <link.h>

namespace vrel::update {

namespace {

using Header = ElfW(Ehdr);
using SegmentHeader = ElfW(Phdr);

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

bool has_loadable_segment(std::span<std::uint8_t const> bytes, Header const& header) {
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        SegmentHeader segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD)
            return true;
    }
    return false;
}

} // namespace

Result<void> check_native_program(std::span<std::uint8_t const> bytes) {
    Header header;
    if (bytes.size() < sizeof header)
        return fail("too short for an ELF file");
    std::memcpy(&header, bytes.data(), sizeof header);
    TRY(check_header(header));
    // Within the bytes, without overflow: e_phnum is below 0xffff and the entry size is fixed.
    auto table_size = std::size_t{header.e_phnum} * sizeof(SegmentHeader);
    if (header.e_phoff > bytes.size() || table_size > bytes.size() - header.e_phoff)
        return fail("the program header table lies outside the file");
    if (!has_loadable_segment(bytes, header))
        return fail("an ELF file without a loadable segment");
    return {};
}

} // namespace vrel::update
