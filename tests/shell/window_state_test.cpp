// The window-state store without a display: its file format, damaged files, atomic writes and
// the placement of a window whose saved position lies on no monitor.

#include "shell/window_state.h"
#include "shell/window_state_writer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>

namespace vrel::shell {
namespace {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "window-state-test.XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { std::filesystem::remove_all(m_path); }
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

WindowState const SAVED{120, 80, 1200, 700, true, true, false};

TEST(WindowStateStore, WhatIsWrittenIsReadBack) {
    TemporaryFolder folder;
    auto file = folder.path() / "nested" / WINDOW_STATE_FILE_NAME;
    ASSERT_TRUE(write_window_states(file, {{"quivra", SAVED}}));
    EXPECT_EQ(read_window_states(file), (WindowStates{{"quivra", SAVED}}));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(WindowStateStore, ADamagedFileMeansDefaults) {
    for (auto const* text : {"", "{", "[]", "null", "{\"quivra\":", "\xff\xfe"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(parse_window_states(text).empty());
    }
}

TEST(WindowStateStore, EntriesWithMissingOrWrongFieldsAreDropped) {
    auto states = parse_window_states(R"({
        "quivra": {"x": 1, "y": 2, "width": 900, "height": 700, "maximized": false, "visible": true, "fullscreen": false},
        "broken": {"x": "1", "y": 2, "width": 900, "height": 700, "maximized": false, "visible": true, "fullscreen": false},
        "empty": {"x": 1, "y": 2, "width": 0, "height": 700, "maximized": false, "visible": true, "fullscreen": false},
        "short": {"x": 1, "y": 2}
    })");
    EXPECT_EQ(states, (WindowStates{{"quivra", {1, 2, 900, 700, false, true, false}}}));
}

TEST(WindowStateStore, AMissingFileIsAnEmptyStore) {
    TemporaryFolder folder;
    EXPECT_TRUE(read_window_states(folder.path() / "absent.json").empty());
}

TEST(WindowStateWriter, SavedStatesReachTheFileByTheFlushAndKeepOtherWindowsEntries) {
    TemporaryFolder folder;
    auto file = folder.path() / "config" / WINDOW_STATE_FILE_NAME;
    WindowState const other{5, 6, 900, 650, false, false, false};
    ASSERT_TRUE(write_window_states(file, {{"other", other}}));
    WindowStateWriter writer(file);
    // A burst: only the last state of a window counts.
    for (int x = 0; x <= 50; ++x)
        writer.save("quivra", {x, 80, 1200, 700, false, true, false});
    writer.flush();
    EXPECT_EQ(read_window_states(file), (WindowStates{{"other", other}, {"quivra", {50, 80, 1200, 700, false, true, false}}}));
}

TEST(WindowStateWriter, EndingTheWriterWritesWhatIsPending) {
    TemporaryFolder folder;
    auto file = folder.path() / WINDOW_STATE_FILE_NAME;
    {
        WindowStateWriter writer(file);
        writer.save("quivra", SAVED);
    }
    EXPECT_EQ(read_window_states(file), (WindowStates{{"quivra", SAVED}}));
}

TEST(WindowStateWriter, AStateThatCannotBeWrittenIsOneDiagnosticLine) {
    TemporaryFolder folder;
    // A regular file where the store's folder should be: no one, root included, can write there.
    std::ofstream(folder.path() / "config") << "not a folder";
    testing::internal::CaptureStderr();
    {
        WindowStateWriter writer(folder.path() / "config" / WINDOW_STATE_FILE_NAME);
        writer.save("quivra", SAVED);
        writer.flush();
    }
    std::string const written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(written.starts_with("[Vrel Quivra] ")) << written;
    EXPECT_GT(written.size(), std::string_view("[Vrel Quivra] \n").size()) << "the line says why";
    EXPECT_TRUE(written.ends_with('\n')) << written;
    EXPECT_EQ(std::ranges::count(written, '\n'), 1) << written;
}

TEST(WindowStateStore, TwoInstancesWritingAtOnceNeverLeaveADamagedStore) {
    // Each instance writes its own temporary file; with one fixed temporary name, one writer
    // truncated the other's file and renamed a partial store into place.
    TemporaryFolder folder;
    auto file = folder.path() / WINDOW_STATE_FILE_NAME;
    WindowStates big;
    for (int i = 0; i < 400; ++i)
        big.emplace("window-" + std::to_string(i), SAVED);
    std::atomic<bool> damaged = false;
    auto instance = [&] {
        for (int round = 0; round < 25; ++round) {
            EXPECT_TRUE(write_window_states(file, big));
            if (read_window_states(file).size() != big.size())
                damaged = true;
        }
    };
    std::thread first(instance), second(instance);
    first.join();
    second.join();
    EXPECT_FALSE(damaged);
    EXPECT_EQ(read_window_states(file), big);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(WindowPlacement, APositionOnNoMonitorMovesOntoTheFirstMonitor) {
    std::vector<Rectangle> monitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        int x, y;
        int want_x, want_y;
    } const cases[] = {
        {100, 100, 100, 100},     // on the first monitor
        {2000, 500, 2000, 500},   // on the second
        {-1100, 50, -1100, 50},   // partly on the first
        {5000, 200, 0, 0},        // right of every monitor
        {-3000, -3000, 0, 0},     // above and left of every monitor
    };
    for (auto const& test : cases) {
        auto placed = place_on_monitors({test.x, test.y, 1200, 700, false, true, false}, monitors);
        EXPECT_EQ(placed.x, test.want_x) << test.x << "," << test.y;
        EXPECT_EQ(placed.y, test.want_y) << test.x << "," << test.y;
        EXPECT_EQ(placed.width, 1200);
    }
}

} // namespace
} // namespace vrel::shell
