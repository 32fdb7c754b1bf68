#pragma once
// A small ELF image of the kind this machine runs, made from the test program's own file header
// (the test program is one): the header, one loadable segment header, the program loader's header
// when it asks for one, then a few bytes of text and the loader's name. The one loadable segment
// maps the whole image, readable and executable, and the entry point is the first byte of the
// text. It is never started; it is what an update may install. Tests change one field at a time
// to make what may not be installed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <link.h>
#include <optional>
#include <string>
#include <vector>

namespace vrel::update::test {

struct ElfImage {
    ElfW(Ehdr) header{};
    ElfW(Phdr) segment{};
    std::optional<ElfW(Phdr)> loader;
    std::string tail = "new program";

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(sizeof header + sizeof segment);
        std::memcpy(out.data(), &header, sizeof header);
        std::memcpy(out.data() + sizeof header, &segment, sizeof segment);
        if (loader) {
            auto const* first = reinterpret_cast<std::uint8_t const*>(&*loader);
            out.insert(out.end(), first, first + sizeof *loader);
        }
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
    image.header.e_entry = sizeof image.header + sizeof image.segment;
    image.segment.p_type = PT_LOAD;
    image.segment.p_flags = PF_R | PF_X;
    image.segment.p_offset = 0;
    image.segment.p_vaddr = 0;
    image.segment.p_paddr = 0;
    image.segment.p_filesz = sizeof image.header + sizeof image.segment + image.tail.size();
    image.segment.p_memsz = image.segment.p_filesz;
    image.segment.p_align = 0x1000;
    return image;
}

// The small image asking for `loader_name` as its program loader, the name ended by a NUL.
inline ElfImage native_elf_image_with_loader(std::string const& loader_name) {
    auto image = native_elf_image();
    ElfW(Phdr) loader{};
    auto const headers = sizeof image.header + 2 * sizeof loader;
    loader.p_type = PT_INTERP;
    loader.p_flags = PF_R;
    loader.p_offset = headers + image.tail.size();
    loader.p_vaddr = loader.p_offset;
    loader.p_paddr = loader.p_offset;
    loader.p_filesz = loader_name.size() + 1;
    loader.p_memsz = loader.p_filesz;
    loader.p_align = 1;
    image.loader = loader;
    image.header.e_phnum = 2;
    image.header.e_entry = headers;
    image.tail += loader_name;
    image.tail += '\0';
    image.segment.p_filesz = headers + image.tail.size();
    image.segment.p_memsz = image.segment.p_filesz;
    return image;
}

// The program loader that the test program itself was started with, read from its file.
inline std::string own_loader() {
    std::ifstream own("/proc/self/exe", std::ios::binary);
    ElfW(Ehdr) header{};
    own.read(reinterpret_cast<char*>(&header), sizeof header);
    for (std::size_t i = 0; own && i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        own.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
        own.read(reinterpret_cast<char*>(&segment), sizeof segment);
        if (own && segment.p_type == PT_INTERP) {
            std::string name(segment.p_filesz, '\0');
            own.seekg(static_cast<std::streamoff>(segment.p_offset));
            own.read(name.data(), static_cast<std::streamsize>(name.size()));
            return name.c_str();
        }
    }
    ADD_FAILURE() << "the test program names no program loader";
    return {};
}

} // namespace vrel::update::test
