#pragma once
// The App whole, as the assembly builds it: the handle of core/ground/app_handle.h with every
// managed state's type complete, and what the states are built from (AppSettings). Whoever makes an
// App (setup, the tests) includes this; a feature includes only the handle and its own states.

#include "core/desktop_audio/audio.h"
#include "core/ground/app_handle.h"
#include "core/tab/tab_list.h"
#include "core/tab/workspace.h"
#include "core/update/updater.h"
#include "core/vault/sessions.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace vrel {

// What the states are built from.
struct AppSettings {
    // Set only in a diagnostic run (see setup).
    std::optional<std::filesystem::path> diagnostic_dir;
    // Where the audio helper keeps its restore journals.
    std::filesystem::path audio_journal_directory;
    // The desktop's own process id, the first half of every audio call token.
    std::uint64_t process_id = 0;
    // Starts the audio helper; none in tests that never start one.
    std::shared_ptr<AudioHelperLauncher> audio_helper_launcher;
    // How the App reads page URLs and origins (the platform's GUriUrlReader); required.
    std::shared_ptr<UrlReader const> urls;
};

} // namespace vrel
