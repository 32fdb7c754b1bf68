// The build-time packer run on small folders of its own.

#include "files.h"
#include "sha256_source.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using vrel::test::read_file;
using vrel::test::sha256_source;

// Creates any missing parent folders first, so a test can write into "pages/assets" of a fresh
// temporary folder.
void write_file(fs::path const& path, std::string const& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class Pagegen : public ::testing::Test {
protected:
    // Each test gets its own mkdtemp folder holding an HTML page that loads a.js as a module, plus
    // two scripts, a.js and b.js. TearDown removes the whole folder.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vrel-pagegen-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        write_file(m_dir / "pages/index.html", "<script type=\"module\" src=\"/assets/a.js\"></script>");
        write_file(m_dir / "pages/assets/a.js", "console.log('a');\n");
        write_file(m_dir / "pages/assets/b.js", "console.log('b');\n");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the packer; returns its exit status and leaves the source in `output()`.
    int run(std::string const& first_scripts) {
        // Paths are single-quoted for the shell. The packer's error output is discarded, so a
        // failure shows only in the returned status.
        std::string const command = std::string("'") + VREL_PAGEGEN + "' pages --root '" + (m_dir / "pages").string() +
                                    "' --output '" + output().string() + "' --first-scripts '" + first_scripts +
                                    "' 2>/dev/null";
        // std::system returns the shell's encoded status; the tests only compare it with zero.
        return std::system(command.c_str());
    }
    fs::path output() const { return m_dir / "out/table.cpp"; }
    std::string generated() const { return read_file(output()); }

    fs::path m_dir;
};

TEST_F(Pagegen, lists_the_named_scripts_first_then_the_others_by_path) {
    ASSERT_EQ(run("/assets/b.js"), 0);
    std::string const text = generated();
    // b.js is named in --first-scripts, so its hash must come before a.js's, even though a.js
    // sorts first by path.
    std::size_t const b = text.find(sha256_source("console.log('b');\n"));
    std::size_t const a = text.find(sha256_source("console.log('a');\n"));
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(b, a);
    EXPECT_NE(text.find("\"/assets/a.js\""), std::string::npos);
    EXPECT_NE(text.find("\"/index.html\""), std::string::npos);
}

TEST_F(Pagegen, changing_a_script_changes_its_hash) {
    ASSERT_EQ(run("/assets/a.js"), 0);
    std::string const before = generated();
    write_file(m_dir / "pages/assets/a.js", "console.log('changed');\n");
    ASSERT_EQ(run("/assets/a.js"), 0);
    std::string const after = generated();
    // The first output lacks the new hash, and the second output no longer holds the old one.
    EXPECT_EQ(before.find(sha256_source("console.log('changed');\n")), std::string::npos);
    EXPECT_NE(after.find(sha256_source("console.log('changed');\n")), std::string::npos);
    EXPECT_EQ(after.find(sha256_source("console.log('a');\n")), std::string::npos);
}

TEST_F(Pagegen, hashes_the_inline_scripts_of_a_page) {
    // The body of the uppercase SCRIPT tag must be hashed, so inline scripts are found whatever
    // the tag's case.
    write_file(m_dir / "pages/inline.html", "<p>x</p><SCRIPT>boot()</SCRIPT><script src=\"/assets/a.js\"></script>");
    ASSERT_EQ(run(""), 0);
    EXPECT_NE(generated().find(sha256_source("boot()")), std::string::npos);
}

// A missing named script makes the packer exit nonzero and leave no output file.
TEST_F(Pagegen, fails_when_a_named_script_is_missing) {
    EXPECT_NE(run("/assets/missing.js"), 0);
    EXPECT_FALSE(fs::exists(output()));
}

} // namespace
