/*
 * Tests setup(), which builds the App from a SetupEnvironment of arguments, a temporary folder, a
 * local data directory result, a process id and a URL reader. The fixture makes a private
 * temporary folder per test and removes it afterwards; run_setup keeps the App only when setup
 * succeeds. An exact "--diagnostic" argument in any position creates a 0700 directory under the
 * temporary folder, named with the process id. An existing directory of the same user is reused. A
 * symbolic link, a regular file, another user's directory or a missing temporary folder fail
 * start-up.
 */
#include "core/app/app.h"
#include "core/app/diagnostic_directory.h"
#include "core/app/setup.h"
#include "core/ground/states.h"
#include "platform/fake/fake_host.h"
#include "platform/url/guri_url_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrel {
namespace {

namespace fs = std::filesystem;

// A private temporary folder per test, removed afterwards.
class SetupTest : public ::testing::Test {
protected:
    SetupTest() {
        std::string pattern = (fs::temp_directory_path() / "vrel-app-setup-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place and creates the folder with mode 0700.
        check(::mkdtemp(pattern.data()) != nullptr);
        root = pattern;
    }
    ~SetupTest() override {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing, even if the folder is
        // already gone.
        fs::remove_all(root, ignored);
    }

    // The default local path is never created; setup only derives paths from it, for example the
    // journal directory with audio-recovery appended. Taking a Result lets a test pass a failure
    // instead.
    Result<void> run_setup(std::vector<char const*> args, Result<fs::path> local = fs::path("/home/u/.local/share/x")) {
        SetupEnvironment environment{args, root, std::move(local), 4242, nullptr, urls};
        // TRY returns the error before the assignment, so app stays null on failure.
        app = TRY(setup(host, environment, std::make_unique<Runtime>(1, 1)));
        return {};
    }

    fs::path root;
    FakeHost host;
    std::shared_ptr<UrlReader const> urls = std::make_shared<platform::GUriUrlReader>();
    std::unique_ptr<App> app;
};

mode_t mode_of(fs::path const& path) {
    struct stat status {};
    check(::lstat(path.c_str(), &status) == 0);
    // lstat reports a link's own mode rather than its target's. The 07777 mask drops the file-type
    // bits.
    return status.st_mode & 07777;
}

TEST_F(SetupTest, without_the_flag_there_is_no_diagnostic_directory_and_all_five_states_exist) {
    ASSERT_TRUE(run_setup({"/usr/bin/vrel-quivra"}));
    EXPECT_FALSE(desktop_state(*app).diagnostic_dir.has_value());
    EXPECT_EQ(audio_state(*app).journal_directory, fs::path("/home/u/.local/share/x/audio-recovery"));
    EXPECT_EQ(audio_state(*app).process_id, 4242u);
    EXPECT_EQ(snapshot_tabs(*app)->revision, 0u);
    EXPECT_FALSE(workspace_owner(*app).has_value());
    EXPECT_EQ(workspace_state(*app).lease, 0u);
    // No session slot holds a last-seen value yet.
    EXPECT_TRUE(std::ranges::none_of(*sessions_state(*app).last_seen.lock(), [](auto const& entry) { return entry.has_value(); }));
    EXPECT_EQ(app->updates().factory.load(), nullptr);
    EXPECT_EQ(&app->urls(), urls.get());
    // Without the flag, nothing is created under the temporary folder.
    EXPECT_FALSE(fs::exists(root / "vrel-quivra-diagnostic-4242"));
}

TEST_F(SetupTest, the_flag_anywhere_makes_a_private_diagnostic_directory_named_for_the_process) {
    for (auto args : std::vector<std::vector<char const*>>{
             {"/usr/bin/vrel-quivra", "--diagnostic"},
             {"/usr/bin/vrel-quivra", "--diagnostic", "x"},
             {"/usr/bin/vrel-quivra", "a", "--diagnostic", "b"},
             {"--diagnostic"},
         }) {
        // Each case gets its own host and App. The process id is always 4242, so every case after
        // the first finds the directory already there and must accept it.
        FakeHost other_host;
        SetupEnvironment environment{args, root, fs::path("/data"), 4242, nullptr, urls};
        auto other = setup(other_host, environment, std::make_unique<Runtime>(1, 1));
        ASSERT_TRUE(other);
        EXPECT_EQ(desktop_state(**other).diagnostic_dir, root / "vrel-quivra-diagnostic-4242");
        EXPECT_TRUE(fs::is_directory(root / "vrel-quivra-diagnostic-4242"));
        EXPECT_EQ(mode_of(root / "vrel-quivra-diagnostic-4242"), 0700u);
    }
}

// Matching is exact and case-sensitive: no prefix, suffix, "=value", trailing space or single dash
// counts.
TEST_F(SetupTest, arguments_that_only_resemble_the_flag_do_not_start_diagnostic_mode) {
    for (auto argument : {"--Diagnostic", "--diagnostic=1", "x--diagnostic", "--diagnostic ", "-diagnostic"}) {
        FakeHost other_host;
        std::vector<char const*> args{"/bin/vrel", argument};
        SetupEnvironment environment{args, root, fs::path("/data"), 7, nullptr, urls};
        auto other = setup(other_host, environment, std::make_unique<Runtime>(1, 1));
        ASSERT_TRUE(other);
        EXPECT_FALSE(desktop_state(**other).diagnostic_dir.has_value()) << argument;
    }
}

TEST_F(SetupTest, a_missing_local_data_directory_fails_start_up) {
    // The local directory's error text reaches the caller unchanged.
    auto result = run_setup({"/bin/vrel"}, fail("sem pasta"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "sem pasta");
    EXPECT_EQ(app, nullptr);
}

TEST_F(SetupTest, an_existing_directory_of_ours_is_accepted) {
    auto path = root / "vrel-quivra-diagnostic-4242";
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    ASSERT_TRUE(run_setup({"/bin/vrel", "--diagnostic"}));
    EXPECT_EQ(desktop_state(*app).diagnostic_dir, path);
}

TEST_F(SetupTest, a_symbolic_link_in_place_of_the_directory_fails_start_up) {
    auto target = root / "elsewhere";
    fs::create_directory(target);
    // The link points to a real directory, yet setup still refuses it.
    fs::create_directory_symlink(target, root / "vrel-quivra-diagnostic-4242");
    EXPECT_FALSE(run_setup({"/bin/vrel", "--diagnostic"}));
    // A dangling link too: mkdir must not follow it.
    fs::remove(root / "vrel-quivra-diagnostic-4242");
    fs::create_directory_symlink(root / "missing", root / "vrel-quivra-diagnostic-4242");
    // claim_private_directory is called directly. The check on missing shows that mkdir did not
    // create the link's target.
    EXPECT_FALSE(claim_private_directory(root / "vrel-quivra-diagnostic-4242"));
    EXPECT_FALSE(fs::exists(root / "missing"));
}

TEST_F(SetupTest, a_file_in_place_of_the_directory_fails_start_up) {
    std::FILE* file = std::fopen((root / "vrel-quivra-diagnostic-4242").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_FALSE(run_setup({"/bin/vrel", "--diagnostic"}));
}

TEST_F(SetupTest, a_directory_of_another_user_fails_start_up) {
    // Only root can hand the folder to another uid. The error is matched by a phrase in its text.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to another user";
    struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    auto path = root / "vrel-quivra-diagnostic-4242";
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    auto result = run_setup({"/bin/vrel", "--diagnostic"});
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().text.find("outro usuário"), std::string::npos);
}

// setup does not create the temporary folder itself; the diagnostic directory then cannot be made.
TEST_F(SetupTest, a_temporary_folder_that_does_not_exist_fails_start_up) {
    std::vector<char const*> args{"/bin/vrel", "--diagnostic"};
    SetupEnvironment environment{args, root / "absent", fs::path("/data"), 1, nullptr, urls};
    EXPECT_FALSE(setup(host, environment, std::make_unique<Runtime>(1, 1)));
}

} // namespace
} // namespace vrel
