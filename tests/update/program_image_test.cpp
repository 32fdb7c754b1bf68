/*
 * Tests check_native_program, which takes a byte image and answers whether this machine can start
 * it as a program. Accepted cases are the test binary itself, the smallest image the ELF fixture
 * builds (in both executable types) and that image naming this machine's loader. Each refusal case
 * applies one change to the smallest image, so that change alone must cause the refusal. A real
 * probe program is cut at two lengths, and non-ELF inputs are also checked, to show that a partial
 * or foreign file is never accepted.
 */
#include "platform/update/program_image.h"

#include "elf_fixture.h"
#include "signing_kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>

namespace vrel::update::test {
namespace {

TEST(ProgramImage, TakesARealProgramOfThisMachine) {
    // The running test binary is read through /proc/self/exe, so it is a real program of this
    // machine and must pass.
    auto own = bytes_of(read_file("/proc/self/exe"));
    auto checked = check_native_program(own);
    EXPECT_TRUE(checked.has_value()) << checked.error().text;
}

TEST(ProgramImage, TakesTheSmallestImageThatSaysItIsOne) {
    auto image = native_elf_image();
    auto checked = check_native_program(image.bytes());
    EXPECT_TRUE(checked.has_value()) << checked.error().text;
    // Switches between ET_DYN and ET_EXEC, so whichever type the fixture starts with, the other
    // one is checked as well.
    image.header.e_type = image.header.e_type == ET_DYN ? ET_EXEC : ET_DYN;
    checked = check_native_program(image.bytes());
    EXPECT_TRUE(checked.has_value()) << "both executable types: " << checked.error().text;
}

TEST(ProgramImage, TakesTheSmallestImageThatAsksForTheLoaderOfThisMachine) {
    // The image names own_loader() as its interpreter; the refusal cases below show that the named
    // file must exist on this machine and must not be a folder.
    auto checked = check_native_program(native_elf_image_with_loader(own_loader()).bytes());
    EXPECT_TRUE(checked.has_value()) << checked.error().text;
}

// The program that the update cases install, whole, and cut short as a broken download or a
// careless packager leaves it: after its program header table (where its loader's name begins),
// and at 2 KiB (its loader's name and first segment inside, its code and section headers not).
TEST(ProgramImage, RefusesTheInstalledTestProgramCutShort) {
    auto probe = bytes_of(read_file(VREL_UPDATE_PROBE));
    auto whole = check_native_program(probe);
    ASSERT_TRUE(whole.has_value()) << whole.error().text;
    ElfW(Ehdr) header;
    std::memcpy(&header, probe.data(), sizeof header);
    // The end of the program header table is e_phoff + e_phnum * e_phentsize. For example, 64 + 13
    // * 56 = 792 bytes. The count is widened to size_t first, so the product is never done in int.
    std::size_t const after_the_table = header.e_phoff + std::size_t{header.e_phnum} * header.e_phentsize;
    for (std::size_t length : {after_the_table, std::size_t{2048}}) {
        // A cut that is not shorter than the file would only test the whole file again.
        ASSERT_LT(length, probe.size());
        // first(length) gives a view of the leading bytes, so the cut needs no second buffer.
        EXPECT_FALSE(check_native_program(std::span(probe).first(length)).has_value()) << "cut at " << length;
    }
}

// The name becomes the test's name through the lambda at the end of the instantiation; change
// turns an accepted image into one with a single flaw.
struct RefusalCase {
    char const* name;
    void (*change)(ElfImage&);
};

class ProgramImageRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ProgramImageRefusal, IsRefused) {
    // This image is the one TakesTheSmallestImageThatSaysItIsOne accepts, so only the applied
    // change can explain a refusal.
    auto image = native_elf_image();
    GetParam().change(image);
    EXPECT_FALSE(check_native_program(image.bytes()).has_value());
}

// Any machine other than EM_AARCH64 maps to EM_AARCH64, and EM_AARCH64 maps to EM_X86_64, so the
// result always differs from the input.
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
        RefusalCase{"nothing_to_load", [](ElfImage& i) { i.segment.p_type = PT_NOTE; }},
        RefusalCase{"segment_one_byte_past_the_end", [](ElfImage& i) { i.segment.p_filesz += 1; }},
        RefusalCase{"segment_whose_range_wraps",
                    [](ElfImage& i) {
                        // The offset is 8 below the type's maximum and the size is 16, so offset +
                        // size wraps past zero to 7. A check that only compares that sum with the
                        // length would wrongly see a small, in-range end.
                        i.segment.p_offset = ~decltype(i.segment.p_offset){0} - 8;
                        i.segment.p_filesz = 16;
                    }},
        RefusalCase{"section_headers_past_the_end",
                    [](ElfImage& i) {
                        // Puts the section header table right after the ELF header and claims two
                        // entries of the native size, a range the case expects to run past the
                        // image's end.
                        i.header.e_shoff = sizeof i.header;
                        i.header.e_shentsize = sizeof(ElfW(Shdr));
                        i.header.e_shnum = 2;
                    }},
        RefusalCase{"section_header_offset_that_wraps",
                    [](ElfImage& i) {
                        // Same wrap as the segment case: offset max - 8 plus one entry of the
                        // native size passes zero.
                        i.header.e_shoff = ~decltype(i.header.e_shoff){0} - 8;
                        i.header.e_shentsize = sizeof(ElfW(Shdr));
                        i.header.e_shnum = 1;
                    }},
        RefusalCase{"loader_name_past_the_end",
                    [](ElfImage& i) {
                        // Loader cases rebuild the image with an interpreter header; one byte more
                        // in its file size reaches past the bytes the image holds.
                        i = native_elf_image_with_loader(own_loader());
                        i.loader->p_filesz += 1;
                    }},
        RefusalCase{"loader_name_without_its_end",
                    [](ElfImage& i) {
                        i = native_elf_image_with_loader(own_loader());
                        // tail ends with the loader name; overwriting its last byte leaves the
                        // name without its terminating NUL.
                        i.tail.back() = 'x';
                    }},
        RefusalCase{"loader_that_is_not_on_this_machine",
                    [](ElfImage& i) { i = native_elf_image_with_loader("/nonexistent/ld-linux.so.2"); }},
        RefusalCase{"loader_that_is_a_folder", [](ElfImage& i) { i = native_elf_image_with_loader("/"); }},
        RefusalCase{"entry_point_past_every_segment", [](ElfImage& i) { i.header.e_entry = i.segment.p_memsz; }},
        RefusalCase{"entry_point_in_a_segment_that_is_not_executable",
                    [](ElfImage& i) { i.segment.p_flags = PF_R; }}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(ProgramImage, RefusesWhatIsNoELFFileOrIsCut) {
    auto image = native_elf_image().bytes();
    // bytes_of converts text, so the first two entries are the characters of "/bin/sh" and of a
    // script, not the shell's file. On a 64-bit machine, 40 bytes end inside the 64-byte ELF
    // header, and 100 bytes end inside the first 56-byte program header.
    for (auto const& bytes : {std::vector<std::uint8_t>{}, bytes_of("/bin/sh"), bytes_of("#!/bin/sh\necho new\n"),
                              std::vector<std::uint8_t>(image.begin(), image.begin() + 40),
                              std::vector<std::uint8_t>(image.begin(), image.begin() + 100)})
        EXPECT_FALSE(check_native_program(bytes).has_value()) << bytes.size() << " bytes";
}

} // namespace
} // namespace vrel::update::test
