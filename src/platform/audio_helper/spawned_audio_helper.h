#pragma once
// The audio helper as a child process of the desktop: the program itself (/proc/self/exe, which
// stays valid after an update replaced the program file) started in its helper mode, its standard
// input and output pipes whose desktop ends are close-on-exec, its standard error the desktop's
// own, and no other descriptor of the desktop reaching it. The environment is inherited (the
// helper needs XDG_RUNTIME_DIR). A GLib child watch on the default main context reaps the helper
// when it ends, so no zombie stays; the desktop never kills it: it ends when its input closes.
//
// Threads: as AudioHelperLauncher (core/desktop_audio/audio_helper_connection.h).

#include "core/desktop_audio/audio_helper_connection.h"

#include <cstdint>

namespace vrel::platform {

class SpawnedAudioHelperLauncher final : public AudioHelperLauncher {
public:
    // `desktop_pid` is passed to the helper, which watches it.
    explicit SpawnedAudioHelperLauncher(std::uint32_t desktop_pid) : m_desktop_pid(desktop_pid) {}
    Result<std::unique_ptr<AudioHelperConnection>> spawn(std::filesystem::path const& journal_directory) override;

private:
    std::uint32_t m_desktop_pid;
};

} // namespace vrel::platform
