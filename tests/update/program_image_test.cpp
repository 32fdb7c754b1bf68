#include "platform/update/program_image.h"

#include "elf_fixture.h"
#include "signing_kit.h"

#include <gtest/gtest.h>

namespace vrel::update::test {
namespace {

TEST(ProgramImage, TakesARealProgramOfThisMachine) {
    auto own = bytes_of(read_file("/proc/self/exe"));
    auto checked = check_native_program(own);
    EXPECT_TRUE(checked.has_value()) << checked.error().text;
}

TEST(ProgramImage, TakesTheSmallestImageThatSaysItIsOne) {
    auto image = native_elf_image();
    auto checked = check_native_program(image.bytes());
    EXPECT_TRUE(checked.has_value()) << checked.error().text;
    image.header.e_type = image.header.e_type == ET_DYN ? ET_EXEC : ET_DYN;
    checked = check_native_program(image.bytes());
    EXPECT_TRUE(checked.has_value()) << "both executable types: " << checked.error().text;
}

struct RefusalCase {
    char const* name;
    void (*change)(ElfImage&);
};

class ProgramImageRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ProgramImageRefusal, IsRefused) {
    auto image = native_elf_image();
    GetParam().change(image);
    EXPECT_FALSE(check_native_program(image.bytes()).has_value());
}

std::uint16_t another_machine(std::uint16_t machine) { return machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64; }

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramImageRefusal,
    ::testing::Values(
        RefusalCase{"another_magic", [](ElfImage& i) { i.header.e_ident[EI_MAG1] = 'L'; }},
        RefusalCase{"another_class",
                    [](ElfImage& i) { i.header.e_ident[EI_CLASS] = i.header.e_ident[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64; }},
        RefusalCase{"another_byte_order",
                    [](ElfImage& i) { i.header.e_ident[EI_DATA] = i.header.e_ident[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB; }},
        RefusalCase{"another_version", [](ElfImage& i) { i.header.e_version = EV_NONE; }},
        RefusalCase{"another_processor", [](ElfImage& i) { i.header.e_machine = another_machine(i.header.e_machine); }},
        RefusalCase{"an_object_file", [](ElfImage& i) { i.header.e_type = ET_REL; }},
        RefusalCase{"a_core_dump", [](ElfImage& i) { i.header.e_type = ET_CORE; }},
        RefusalCase{"no_program_headers", [](ElfImage& i) { i.header.e_phnum = 0; }},
        RefusalCase{"program_headers_of_another_size", [](ElfImage& i) { i.header.e_phentsize -= 8; }},
        RefusalCase{"program_headers_past_the_end", [](ElfImage& i) { i.header.e_phoff = 4096; }},
        RefusalCase{"program_headers_cut_short", [](ElfImage& i) { i.header.e_phnum = 2; i.tail = "x"; }},
        RefusalCase{"program_header_offset_that_wraps",
                    [](ElfImage& i) { i.header.e_phoff = ~decltype(i.header.e_phoff){0} - 8; }},
        RefusalCase{"nothing_to_load", [](ElfImage& i) { i.segment.p_type = PT_NOTE; }}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(ProgramImage, RefusesWhatIsNoELFFileOrIsCut) {
    auto image = native_elf_image().bytes();
    for (auto const& bytes : {std::vector<std::uint8_t>{}, bytes_of("/bin/sh"), bytes_of("#!/bin/sh\necho new\n"),
                              std::vector<std::uint8_t>(image.begin(), image.begin() + 40),
                              std::vector<std::uint8_t>(image.begin(), image.begin() + 100)})
        EXPECT_FALSE(check_native_program(bytes).has_value()) << bytes.size() << " bytes";
}

} // namespace
} // namespace vrel::update::test
