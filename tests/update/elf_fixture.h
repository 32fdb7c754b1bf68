#pragma once
// A small ELF image of the kind this machine runs, made from the test program's own file header
// (the test program is one): the header, one loadable segment header, then a few bytes of text.
// It is never started; it is what an update may install. Tests change one field at a time to
// make what may not be installed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <link.h>
#include <string>
#include <vector>

namespace vrel::update::test {

struct ElfImage {
    ElfW(Ehdr) header{};
    ElfW(Phdr) segment{};
    std::string tail = "new program";

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(sizeof header + sizeof segment);
        std::memcpy(out.data(), &header, sizeof header);
        std::memcpy(out.data() + sizeof header, &segment, sizeof segment);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    }
    std::string text() const {
        auto all = bytes();
        return {all.begin(), all.end()};
    }
};

inline ElfImage native_elf_image() {
    ElfImage image;
    std::ifstream own("/proc/self/exe", std::ios::binary);
    own.read(reinterpret_cast<char*>(&image.header), sizeof image.header);
    EXPECT_TRUE(own.good()) << "the test program's own ELF header could not be read";
    image.header.e_phoff = sizeof image.header;
    image.header.e_phentsize = sizeof image.segment;
    image.header.e_phnum = 1;
    image.header.e_shoff = 0;
    image.header.e_shentsize = 0;
    image.header.e_shnum = 0;
    image.header.e_shstrndx = SHN_UNDEF;
    image.segment.p_type = PT_LOAD;
    image.segment.p_flags = PF_R | PF_X;
    image.segment.p_offset = 0;
    image.segment.p_filesz = sizeof image.header + sizeof image.segment + image.tail.size();
    image.segment.p_memsz = image.segment.p_filesz;
    image.segment.p_align = 0x1000;
    return image;
}

} // namespace vrel::update::test
