// vrel_pagegen: turns files into static C++ tables while the program is built.
//
//   vrel_pagegen pages --root DIR --output FILE.cpp [--first-scripts /a.js,/b.js,...]
//     Every file below DIR, by its absolute path ("/index.html"), brotli-compressed; the hash
//     sources ("'sha256-<base64>'") of the ".js" files, the named ones first in the given order,
//     then the others by path; for each ".html" page the hash sources of its inline scripts.
//   vrel_pagegen icons --output FILE.cpp PNG...
//     The PNG files as they are, in the order given.
//
// Exits 1 with a message on standard error when anything fails.

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Bytes read_file(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_if_changed(fs::path const& path, std::string const& text) {
    // Leaving an unchanged output alone spares the compiler a rebuild.
    if (fs::exists(path)) {
        Bytes old = read_file(path);
        if (std::string(old.begin(), old.end()) == text)
            return;
    }
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw Failure("cannot write " + path.string());
}

Bytes brotli_compress(Bytes const& input) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    if (size == 0)
        size = input.size() + 1024;
    Bytes output(size);
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                               input.data(), &size, output.data()))
        throw Failure("brotli compression failed");
    output.resize(size);
    return output;
}

std::string sha256_source(std::span<unsigned char const> bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(base64) + "'";
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The contents of the page's <script> elements that have no "src" attribute.
std::vector<std::string> inline_scripts(std::string const& html) {
    std::vector<std::string> scripts;
    std::string const folded = lower(html);
    std::size_t at = 0;
    while ((at = folded.find("<script", at)) != std::string::npos) {
        std::size_t const tag_end = folded.find('>', at);
        if (tag_end == std::string::npos)
            throw Failure("unterminated <script> tag");
        std::string_view const tag(folded.data() + at, tag_end - at);
        std::size_t const close = folded.find("</script", tag_end);
        if (close == std::string::npos)
            throw Failure("<script> without </script>");
        bool const has_src = tag.find(" src=") != std::string_view::npos || tag.find("\tsrc=") != std::string_view::npos ||
                             tag.find("\nsrc=") != std::string_view::npos;
        if (!has_src)
            scripts.push_back(html.substr(tag_end + 1, close - tag_end - 1));
        at = close;
    }
    return scripts;
}

std::string byte_array(std::string_view name, Bytes const& bytes) {
    std::ostringstream out;
    out << "constexpr std::uint8_t " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 20 == 0)
            out << "\n    ";
        out << static_cast<unsigned>(bytes[i]) << ',';
    }
    if (bytes.empty())
        out << "0";
    out << "\n};\n";
    return out.str();
}

std::string c_string_literal(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            throw Failure("unsupported character in a path or hash: " + std::string(text));
        out += c;
    }
    return out + "\"";
}

std::string string_array(std::string_view name, std::vector<std::string> const& texts) {
    std::ostringstream out;
    out << "constexpr std::array<std::string_view, " << texts.size() << "> " << name << " = {";
    for (auto const& text : texts)
        out << "\n    " << c_string_literal(text) << ',';
    out << "\n};\n";
    return out.str();
}

std::vector<std::string> split_commas(std::string_view text) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        std::size_t const comma = text.find(',');
        parts.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return parts;
}

struct PageFile {
    std::string path; // "/assets/index-....js"
    Bytes bytes;
};

std::vector<PageFile> collect(fs::path const& root) {
    std::vector<PageFile> files;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::string path = "/" + fs::relative(entry.path(), root).generic_string();
        files.push_back({std::move(path), read_file(entry.path())});
    }
    std::ranges::sort(files, {}, &PageFile::path);
    if (files.empty())
        throw Failure("no files in " + root.string());
    return files;
}

std::vector<std::string> script_hashes(std::vector<PageFile> const& files, std::vector<std::string> const& first) {
    std::vector<std::string> order;
    for (auto const& name : first) {
        if (std::ranges::find(files, name, &PageFile::path) == files.end())
            throw Failure("missing script " + name);
        order.push_back(name);
    }
    for (auto const& file : files)
        if (file.path.ends_with(".js") && std::ranges::find(order, file.path) == order.end())
            order.push_back(file.path);
    std::vector<std::string> hashes;
    for (auto const& name : order)
        hashes.push_back(sha256_source(std::ranges::find(files, name, &PageFile::path)->bytes));
    return hashes;
}

std::string pages_source(std::vector<PageFile> const& files, std::vector<std::string> const& hashes) {
    std::ostringstream out;
    out << "// Generated by vrel_pagegen from dist-desktop/. Do not edit.\n"
           "#include \"platform/pages/page_server.h\"\n\n#include <array>\n#include <cstdint>\n#include <string_view>\n\n"
           "namespace vrel {\nnamespace {\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out << "// " << files[i].path << '\n';
        out << byte_array("PAGE_" + std::to_string(i), brotli_compress(files[i].bytes));
        std::vector<std::string> inline_hashes;
        if (files[i].path.ends_with(".html")) {
            std::string const html(files[i].bytes.begin(), files[i].bytes.end());
            for (auto const& script : inline_scripts(html))
                inline_hashes.push_back(sha256_source(
                    std::span(reinterpret_cast<unsigned char const*>(script.data()), script.size())));
        }
        out << string_array("INLINE_HASHES_" + std::to_string(i), inline_hashes) << '\n';
    }
    out << "constexpr std::array<PageEntry, " << files.size() << "> ENTRIES = {{\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        out << "    {" << c_string_literal(files[i].path) << ", PAGE_" << i << ", " << files[i].bytes.size() << ", INLINE_HASHES_"
            << i << "},\n";
    out << "}};\n\n" << string_array("SCRIPT_HASHES", hashes);
    out << "\n} // namespace\n\nPageTable page_table() { return {ENTRIES, SCRIPT_HASHES}; }\n\n} // namespace vrel\n";
    return out.str();
}

std::string icons_source(std::vector<std::string> const& paths) {
    std::ostringstream out;
    out << "// Generated by vrel_pagegen from icons/. Do not edit.\n"
           "#include \"core/config/default_icon.h\"\n\n#include <array>\n#include <cstdint>\n\n"
           "namespace vrel {\nnamespace {\n\n";
    for (std::size_t i = 0; i < paths.size(); ++i)
        out << "// " << fs::path(paths[i]).filename().string() << '\n'
            << byte_array("ICON_" + std::to_string(i), read_file(paths[i])) << '\n';
    out << "constexpr std::array<PngBytes, " << paths.size() << "> ICONS = {{\n";
    for (std::size_t i = 0; i < paths.size(); ++i)
        out << "    PngBytes(ICON_" << i << "),\n";
    out << "}};\n\n} // namespace\n\nstd::span<PngBytes const> default_icon_pngs() { return ICONS; }\n\n"
           "} // namespace vrel\n";
    return out.str();
}

struct Options {
    std::string mode;
    std::optional<std::string> root;
    std::optional<std::string> output;
    std::vector<std::string> first_scripts;
    std::vector<std::string> inputs;
};

Options parse(std::span<char* const> args) {
    if (args.size() < 2)
        throw Failure("usage: vrel_pagegen pages|icons ...");
    Options options;
    options.mode = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        std::string_view const arg = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw Failure("missing value after " + std::string(arg));
            return args[++i];
        };
        if (arg == "--root")
            options.root = value();
        else if (arg == "--output")
            options.output = value();
        else if (arg == "--first-scripts")
            options.first_scripts = split_commas(value());
        else
            options.inputs.emplace_back(arg);
    }
    if (!options.output)
        throw Failure("--output is required");
    return options;
}

void run(Options const& options) {
    if (options.mode == "pages") {
        if (!options.root)
            throw Failure("--root is required");
        auto const files = collect(*options.root);
        write_if_changed(*options.output, pages_source(files, script_hashes(files, options.first_scripts)));
    } else if (options.mode == "icons") {
        if (options.inputs.empty())
            throw Failure("no icon files");
        write_if_changed(*options.output, icons_source(options.inputs));
    } else {
        throw Failure("unknown mode " + options.mode);
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (sodium_init() < 0)
            throw Failure("libsodium failed to start");
        run(parse(std::span<char* const>(argv, static_cast<std::size_t>(argc))));
        return 0;
    } catch (std::exception const& error) {
        std::fprintf(stderr, "vrel_pagegen: %s\n", error.what());
        return 1;
    }
}
